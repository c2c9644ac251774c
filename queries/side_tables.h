// The side tables of the composite queries: the candidates of the attribute lists, the pieces of
// the command sets and the colour records. The content compiler generates them beside each
// library's DatabaseImage; only the composite queries read them. Every table is a pointer and a
// count, and either may be absent.
#pragma once

#include <stdint.h>

#include "engine/image.h"

namespace xrb {

// Candidates of the attribute lists: per list type a count and a start into two parallel pools.
struct ListTables {
    const uint16_t* types;
    const uint16_t* counts;
    const uint32_t* starts;
    uint32_t typeCount;
    const uint16_t* values;
    const uint32_t* attributes;
    uint32_t poolCount;
};

struct CommandSetRow {
    uint16_t id;
    uint16_t pieceCount;
    uint32_t firstPiece;
};

// Command sets: each row names consecutive entries of a list of start nodes.
struct CommandTables {
    const CommandSetRow* sets;
    uint32_t setCount;
    const uint32_t* pieceNodes;
    uint32_t pieceCount;
};

// One 18-byte key record of the colour tables: five setting keys and four row numbers.
struct ColourKeyRecord {
    int16_t slot4Key;
    int16_t slot9Key;
    int16_t slot5Key;
    int16_t slot8Key;
    int16_t slot6Key;
    uint16_t rowA;
    uint16_t rowB;
    uint16_t rowC;
    uint16_t rowD;
};
static_assert(sizeof(ColourKeyRecord) == 18, "key records are packed 18-byte records");

struct ColourRowTable {
    const uint8_t* rows;  // rowCount rows of the table's fixed row size, back to back
    uint32_t rowCount;
};

struct ColourTables {
    const ColourKeyRecord* keys;
    uint32_t keyCount;
    ColourRowTable a;  // 48-byte rows
    ColourRowTable b;  // 40-byte rows
    ColourRowTable c;  // 36-byte rows
    ColourRowTable d;  // 48-byte rows
};

inline constexpr uint32_t kColourRowSizeA = 48;
inline constexpr uint32_t kColourRowSizeB = 40;
inline constexpr uint32_t kColourRowSizeC = 36;
inline constexpr uint32_t kColourRowSizeD = 48;

// Per-item answers the content compiler precomputed for the leaf of a tree list (named by its two
// words): for each item of the leaf in order, the integer `askId` answers when the item is set into
// the list's item slot, and the evaluations the walk of that ask makes from the ID's start node.
// Written only where each such walk reads nothing but that slot and answers a one-integer leaf.
struct ItemAnswerRow {
    DbNode leaf;
    uint16_t askId;
    uint16_t itemCount;
    uint32_t firstAnswer;
};

struct ItemAnswer {
    int32_t item;
    int32_t value;
    uint32_t evaluations;
};

struct ItemAnswerTables {
    const ItemAnswerRow* rows;
    uint32_t rowCount;
    const ItemAnswer* answers;
    uint32_t answerCount;
};

struct SideTables {
    ListTables lists;
    CommandTables commands;
    ColourTables colours;
    ItemAnswerTables itemAnswers;  // absent in a hand-made image: every item is asked by a walk
};

// An image without side tables reads like one whose side tables are all absent.
inline constexpr SideTables kNoSideTables{};

inline const SideTables& SideTablesOf(const DatabaseImage& image) {
    return image.sideTables != nullptr ? *image.sideTables : kNoSideTables;
}

}  // namespace xrb
