// The tree walker: finding an item, evaluating nodes under a QueryContext, delivering leaf
// values, and the scratch contexts that let a query ask the database a second question.
#pragma once

#include <stdint.h>

#include "engine/image.h"
#include "engine/value_filter.h"
#include "xrb/xrb.h"

namespace xrb {

// The deepest nesting that content the compiler accepts can reach: a path from node 0 to a leaf,
// plus, below a printer-data switch on it, the nested walk that looks up the value's name.
inline constexpr uint32_t kDeepestContentWalk = 2 * kMaxPathNodes;

// A malformed (cyclic or absurdly deep) image must not exhaust the stack: a walk that would nest
// deeper than this fails. The limit stays just above what the compiler admits, because each level
// costs a few hundred bytes of stack on i386 and the kernel-mode library's callers have 12 KB.
inline constexpr uint32_t kMaxNestedEvaluations = kDeepestContentWalk + 4;
static_assert(kMaxNestedEvaluations > kDeepestContentWalk, "the walk must reach every leaf the compiler admits");

// Finds the start node of `id` (low 16 bits) in the IdIndex and evaluates it. `leaf` receives the
// answering leaf and is written only with DBR_OK.
int32_t FindItem(const Database& db, uint32_t id, const QueryContext* context, DbNode* leaf);

// The start node of `id` (low 16 bits) from the IdIndex, without evaluating it: DBR_OK, DBR_NO_ENTRY
// or DBR_FAILED. A query that asks one ID many times looks it up once and evaluates the node. The
// entries and directory spans it scans are charged to `budget` (null: a budget of its own).
int32_t FindStartNode(const DatabaseImage& image, uint16_t id, WorkBudget* budget, DbNode* start);

// Whether the image's IdIndex directory leads to an entry that holds `id`; that entry in `entry`.
// The spans it reads are charged to `budget`, and it reads no more of them than that holds.
bool FindIdInDirectory(const DatabaseImage& image, uint16_t id, WorkBudget* budget, uint32_t* entry);

// Walks the tree at `node` for `id` under `context`; the first answer or error ends the walk.
int32_t EvaluateNode(const Database& db, uint32_t id, const QueryContext* context, DbNode node,
                     DbNode* leaf);

// A node of a tree and the number of evaluations between it and the start of the walk.
struct WalkPoint {
    DbNode node;
    uint32_t depth;
};

// Where the walks from `start` part ways when their contexts differ only in value slot `slot`.
// Down to the returned point each such walk takes the same way through one-child sequences and
// guards and through switches on other slots, without reading the slot or asking the platform;
// so a query that asks one ID under many values of the slot finds the point once and starts
// every walk there (EvaluateItemWalk). `context` is any of those contexts.
WalkPoint FindPartingPoint(const Database& db, const QueryContext* context, DbNode start, uint16_t slot);

// The walks of one ID under contexts that differ only in one value slot, as an attribute list asks
// an internal ID for each of its items, one after the other. Each starts where the walks part
// ways. When that is a guarded list on the slot itself whose children are all guards, a walk goes
// on from the guard where the walk before it stopped, instead of scanning the guards from the
// first for every item; the keys passed so far say when it must start from the first after all.
struct GuardCursor {
    uint32_t nextGuard;  // the guards before this one have been passed
    ValueFilter passedKeys;
};

struct ItemWalks {
    WalkPoint point;
    bool guardsOnly;  // point.node is such a guarded list, its guards inside the NodeTable
    GuardCursor cursor;
};

ItemWalks PrepareItemWalks(const Database& db, const QueryContext* context, DbNode start, uint16_t slot);

// One walk of `walks` for `id` under `context`: the answer, and the evaluations it leaves, of the
// walk from the top; the levels above the walks' point are charged one evaluation each. It reads
// fewer entries than the walk from the top: the guards before its cursor are not read again.
int32_t EvaluateItemWalk(const Database& db, uint32_t id, const QueryContext* context, ItemWalks* walks,
                         DbNode* leaf);

// EvaluateNode at the node `index` of the NodeTable; DBR_FAILED when the index lies past its end.
int32_t EvaluateNodeAt(const Database& db, uint32_t id, const QueryContext* context, uint32_t index,
                       DbNode* leaf);

// Sizes and delivers the value of an answering leaf into the caller's buffer.
int32_t ExtractValue(const Database& db, const QueryContext* context, uint32_t bufferSize,
                     void* buffer, uint32_t* sizeOut, DbNode leaf);

// A QueryContext of one of six template shapes on the heap, filled from `parent` (may be null).
// Null for an unknown template or when no memory is available. Every slot that is neither copied
// from the parent nor set by the user reads 0.
QueryContext* CreateScratchContext(uint32_t templateNumber, const QueryContext* parent);
void FreeScratchContext(QueryContext* scratch);

// Reads the 4-byte configuration value named by an NK_WIDE_TEXT leaf: DBR_OK (read),
// DBR_NOT_FOUND (no handle, or the platform refused the read) or DBR_FAILED.
int32_t ReadPrinterDataValue(const DatabaseImage& image, void* printer, DbNode nameLeaf,
                             void* value);

// A value of the running system; only MEASUREMENT_SYSTEM_ID is known.
int32_t GetSystemValue(uint32_t id, int32_t* value);

}  // namespace xrb
