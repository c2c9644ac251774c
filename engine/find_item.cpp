#include "engine/engine.h"
#include "engine/image_access.h"
#include "engine/walk.h"

namespace xrb {
namespace {

// The first entry of `id`, in any image, each entry scanned costing an entry read: DBR_OK with
// the entry, DBR_NO_ENTRY, or DBR_FAILED when the budget runs out before the scan ends.
int32_t ScanIdIndex(const DatabaseImage& image, uint16_t id, WorkBudget* budget, uint32_t* entry) {
    const uint32_t readable = ReadableEntries(*budget, image.idCount);
    uint32_t scanned = 0;
    while (scanned < readable && image.ids[scanned] != id) ++scanned;
    *entry = scanned;
    if (scanned < readable) {
        budget->entriesLeft -= scanned + 1;
        return DBR_OK;
    }
    budget->entriesLeft -= readable;
    return readable == image.idCount ? DBR_NO_ENTRY : DBR_FAILED;
}

// The entry of `id` in an IdIndex that ascends strictly; image.idCount when there is none.
uint32_t SearchIdIndex(const DatabaseImage& image, uint16_t id) {
    uint32_t low = 0;
    uint32_t high = image.idCount;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (image.ids[middle] < id) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < image.idCount && image.ids[low] == id ? low : image.idCount;
}

// The entry of `id` in a strictly ascending IdIndex: from the directory when it leads to an
// entry that holds the ID (which, the IDs being unique, is the one a search finds), otherwise
// from a search by halves.
int32_t FindInAscendingIdIndex(const DatabaseImage& image, uint16_t id, WorkBudget* budget, uint32_t* entry) {
    if (!FindIdInDirectory(image, id, budget, entry)) *entry = SearchIdIndex(image, id);
    return *entry == image.idCount ? DBR_NO_ENTRY : DBR_OK;
}

}  // namespace

bool FindIdInDirectory(const DatabaseImage& image, uint16_t id, WorkBudget* budget, uint32_t* entry) {
    const IdDirectory& directory = image.idDirectory;
    if (directory.spans == nullptr || directory.offsets == nullptr || image.ids == nullptr) return false;
    const uint32_t readable = ReadableEntries(*budget, directory.spanCount);
    for (uint32_t s = 0; s < readable; ++s) {
        const IdSpan& span = directory.spans[s];
        const uint32_t position = static_cast<uint32_t>(id - span.firstId);  // wraps for IDs below the span
        if (position >= span.idCount) continue;
        budget->entriesLeft -= s + 1;
        const uint64_t offsetIndex = uint64_t{span.firstOffset} + position;
        if (offsetIndex >= directory.offsetCount || directory.offsets[offsetIndex] == kNoIdEntry) return false;
        *entry = uint32_t{span.firstEntry} + directory.offsets[offsetIndex];
        return *entry < image.idCount && image.ids[*entry] == id;
    }
    budget->entriesLeft -= readable;
    return false;
}

int32_t FindStartNode(const DatabaseImage& image, uint16_t id, WorkBudget* budget, DbNode* start) {
    if (image.ids == nullptr || image.idNodes == nullptr || image.idCount == 0) return DBR_FAILED;
    WorkBudget ownBudget;
    if (budget == nullptr) budget = &ownBudget;
    uint32_t entry = 0;
    const int32_t found = image.idsAscending ? FindInAscendingIdIndex(image, id, budget, &entry)
                                             : ScanIdIndex(image, id, budget, &entry);
    if (found != DBR_OK) return found;
    return ReadNode(image, image.idNodes[entry], start) ? DBR_OK : DBR_FAILED;
}

int32_t FindItem(const Database& db, uint32_t id, const QueryContext* context, DbNode* leaf) {
    if (db.image == nullptr) return DBR_FAILED;
    // The index lookup and the walk draw on one budget.
    WorkBudget ownBudget;
    Database query = db;
    if (query.budget == nullptr) query.budget = &ownBudget;
    DbNode start;
    const int32_t found = FindStartNode(*db.image, static_cast<uint16_t>(id), query.budget, &start);
    if (found != DBR_OK) return found;
    return EvaluateNode(query, id, context, start, leaf);
}

// The entries of a walk live apart from the walk itself (evaluate.cpp): a build without
// link-time optimisation then calls the walk from each of them instead of carrying an inlined
// copy of it in each (the i386 DLLs have no room for them).
int32_t EvaluateNode(const Database& db, uint32_t id, const QueryContext* context, DbNode node,
                     DbNode* leaf) {
    if (leaf == nullptr || db.image == nullptr) return DBR_FAILED;
    WorkBudget ownBudget;
    WorkBudget* budget = db.budget != nullptr ? db.budget : &ownBudget;
    const Walk walk{db, *db.image, static_cast<uint16_t>(id), context, leaf, budget};
    return EvaluateAt(walk, node, 0);
}

int32_t EvaluateNodeAt(const Database& db, uint32_t id, const QueryContext* context, uint32_t index,
                       DbNode* leaf) {
    if (db.image == nullptr) return DBR_FAILED;
    DbNode node;
    if (!ReadNode(*db.image, index, &node)) return DBR_FAILED;
    return EvaluateNode(db, id, context, node, leaf);
}

}  // namespace xrb
