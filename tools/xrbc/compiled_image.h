// The image as the compiler lays it out: the same tables the runtime reads, plus a note per node
// saying where in the source it came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xrbc/diagnostics.h"
#include "tools/xrbc/syntax_tree.h"

namespace xrbc {

struct CompiledNode {
    uint32_t a = 0;
    uint32_t b = 0;
    std::string note;  // what the node is and where it was written
};

struct CompiledCommandSet {
    uint16_t id = 0;
    uint16_t pieceCount = 0;
    uint32_t firstPiece = 0;
};

struct CompiledImage {
    std::vector<CompiledNode> nodes;
    std::vector<SourcePos> nodeOrigins;  // where each node was written, for tools that explain an answer
    std::vector<std::string> nodeItems;  // the name of the item each node was laid out in
    std::vector<UnreachedMark> unreachedMarks;  // the lines no setting is meant to reach
    std::vector<uint16_t> ids;
    std::vector<uint32_t> idNodes;
    std::vector<uint8_t> textPool;
    std::vector<uint8_t> matchTextPool;
    std::vector<uint16_t> int16Pool;
    std::vector<int32_t> int32Pool;

    std::vector<uint16_t> listTypes;
    std::vector<uint16_t> listCounts;
    std::vector<uint32_t> listStarts;
    std::vector<uint16_t> listValues;
    std::vector<uint32_t> listAttributes;

    std::vector<CompiledCommandSet> commandSets;
    std::vector<uint32_t> commandPieces;

    std::vector<int16_t> colourKeys;  // nine 16-bit fields per record
    std::vector<uint8_t> colourRows[4];
    uint32_t colourRowCounts[4] = {};

    int gapItems = 0;  // empty placeholders for missing positions (partial images only)
};

}  // namespace xrbc
