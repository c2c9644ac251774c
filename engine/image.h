// The constant DatabaseImage: decision-tree nodes, the ID index, the leaf pools and the side
// tables of the composite queries. The content compiler (tools/xrbc) generates one per library;
// the runtime only reads it. Every table is a pointer and a count, and either may be absent.
#pragma once

#include <stdint.h>

#include "common/model_constants.h"
#include "xrb/xrb.h"

namespace xrb {

enum NodeKind : uint8_t {
    NK_BYTES = 1,
    NK_INT32 = 2,
    NK_INT8 = 3,
    NK_INT16 = 4,
    NK_UINT8 = 5,
    NK_UINT16 = 6,
    NK_WIDE_TEXT = 7,
    NK_SEQUENCE = 8,
    NK_GUARDED_LIST = 9,
    NK_GUARD = 10,
    NK_SWITCH_VALUE = 11,
    NK_SWITCH_STRING = 12,
    NK_SWITCH_PRINTER_DATA = 13,
    NK_SWITCH_SYSTEM = 14,
    NK_CASE = 15,
    NK_CASE_STRING = 16,
    NK_CASE_DEFAULT = 17,
    NK_COMPUTED = 18,
    NK_SWITCH_MASKED = 19,
    NK_MASK = 20,
    NK_CASE_RANGE = 21,
};

// One node: word A is kind (bits 31-24) and operand (bits 23-0); word B is key (31-16) and
// count (15-0) for containers, switches and leaves, and one 32-bit value for cases and masks.
struct DbNode {
    uint32_t a;
    uint32_t b;

    constexpr uint8_t kind() const { return static_cast<uint8_t>(a >> 24); }
    constexpr uint32_t operand() const { return a & 0x00FFFFFFu; }
    constexpr uint16_t key() const { return static_cast<uint16_t>(b >> 16); }
    constexpr uint16_t count() const { return static_cast<uint16_t>(b & 0xFFFFu); }
};

constexpr DbNode MakeNode(uint8_t kind, uint32_t operand, uint32_t wordB) {
    return DbNode{(static_cast<uint32_t>(kind) << 24) | (operand & 0x00FFFFFFu), wordB};
}
constexpr uint32_t KeyCount(uint16_t key, uint16_t count) {
    return (static_cast<uint32_t>(key) << 16) | count;
}

// The side tables of the composite queries: only queries/ knows their layout.
struct SideTables;

// A direct way into a strictly ascending IdIndex, written by the content compiler. Each span
// covers the IDs firstId .. firstId + idCount - 1 of one database block; for each of them
// `offsets` holds (from firstOffset on) its IdIndex entry less firstEntry, or kNoIdEntry when the
// index lacks that ID. FindStartNode takes an entry from here only after checking it against the
// IdIndex, and searches the index for any ID the directory does not lead to.
struct IdSpan {
    uint16_t firstId;
    uint16_t idCount;
    uint16_t firstEntry;
    uint16_t firstOffset;
};

inline constexpr uint8_t kNoIdEntry = 0xFF;

struct IdDirectory {
    const IdSpan* spans;  // null: the image has no directory
    uint32_t spanCount;
    const uint8_t* offsets;
    uint32_t offsetCount;
};

struct DatabaseImage {
    const DbNode* nodes;
    uint32_t nodeCount;
    const uint16_t* ids;      // IdIndex: parallel arrays of IDs and start nodes
    const uint32_t* idNodes;
    uint32_t idCount;
    const uint8_t* textPool;
    uint32_t textPoolSize;
    const uint8_t* matchTextPool;
    uint32_t matchTextPoolSize;
    const uint16_t* int16Pool;
    uint32_t int16Count;
    const int32_t* int32Pool;
    uint32_t int32Count;
    const SideTables* sideTables;  // null: the image has none
    // Set by the content compiler when it found the IDs strictly ascending: FindItem may then
    // search the IdIndex by halves. Unset (a hand-made image), it scans every entry in order.
    bool idsAscending;
    // Read only when idsAscending is set.
    IdDirectory idDirectory;
};

// Produces the value of an NK_COMPUTED leaf; the same five arguments as an accessor, with the
// leaf's selector in place of the ID.
using ComputeValueFn = int32_t (*)(uint32_t selector, const QueryContext* context,
                                   uint32_t bufferSize, void* buffer, uint32_t* sizeOut);

// A walk fails after this many evaluations, so that an image that shares subtrees (node k leading
// to k+1 twice, k+1 to k+2 twice, ...) cannot run for an exponential time. The count is kept per
// query: the walks of one composite query (its pieces, its list items, their name lookups) draw on
// one budget, so that a table of many pieces cannot multiply it. A query on the shipped images
// makes about a hundred evaluations at most.
inline constexpr uint32_t kMaxEvaluationsPerQuery = 1u << 16;

// A query fails after reading this many entries of the image that it does not evaluate: guards
// whose key does not match, switch cases, IdIndex entries and directory spans, the candidates
// of the attribute lists, and the bytes of the string cases and printer-data names it compares
// or converts. The evaluations alone bound the nodes a query enters, not its time: one
// evaluation of a list of 65,535 guards or of a switch of 65,535 cases reads them all. Together
// the two bound a query to a few hundred thousand steps; a query on the shipped images reads a
// few hundred entries at most.
inline constexpr uint32_t kMaxEntriesReadPerQuery = 1u << 18;

// The evaluations a query may still make, and the entries it may still read.
struct WorkBudget {
    uint32_t evaluationsLeft = kMaxEvaluationsPerQuery;
    uint32_t entriesLeft = kMaxEntriesReadPerQuery;
};

// How many of `count` entries a scan may read: all of them, or what is left of the budget. A scan
// that stops at this limit without its answer fails the query.
inline uint32_t ReadableEntries(const WorkBudget& budget, uint32_t count) {
    return count < budget.entriesLeft ? count : budget.entriesLeft;
}

// Charges `count` entries read; false, and nothing left, when the budget holds fewer.
inline bool ChargeEntries(WorkBudget* budget, uint32_t count) {
    if (budget->entriesLeft < count) {
        budget->entriesLeft = 0;
        return false;
    }
    budget->entriesLeft -= count;
    return true;
}

// What a query runs against: the library's image, the producer of its computed values, and the
// budget its walks share. Without a budget every walk gets one of its own.
struct Database {
    const DatabaseImage* image;
    ComputeValueFn computeValue;
    WorkBudget* budget = nullptr;
};

// The image compiled into this library (generated by the content compiler).
const DatabaseImage& LibraryImage();

}  // namespace xrb
