#include "engine/engine.h"
#include "engine/image_access.h"
#include "engine/walk.h"

namespace xrb {
namespace {

// The first entry of `id`, in any image; image.idCount when there is none.
uint32_t ScanIdIndex(const DatabaseImage& image, uint16_t id) {
    uint32_t entry = 0;
    while (entry < image.idCount && image.ids[entry] != id) ++entry;
    return entry;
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
uint32_t FindInAscendingIdIndex(const DatabaseImage& image, uint16_t id) {
    uint32_t entry = 0;
    return FindIdInDirectory(image, id, &entry) ? entry : SearchIdIndex(image, id);
}

}  // namespace

bool FindIdInDirectory(const DatabaseImage& image, uint16_t id, uint32_t* entry) {
    const IdDirectory& directory = image.idDirectory;
    if (directory.spans == nullptr || directory.offsets == nullptr || image.ids == nullptr) return false;
    for (uint32_t s = 0; s < directory.spanCount; ++s) {
        const IdSpan& span = directory.spans[s];
        const uint32_t position = static_cast<uint32_t>(id - span.firstId);  // wraps for IDs below the span
        if (position >= span.idCount) continue;
        const uint64_t offsetIndex = uint64_t{span.firstOffset} + position;
        if (offsetIndex >= directory.offsetCount || directory.offsets[offsetIndex] == kNoIdEntry) return false;
        *entry = uint32_t{span.firstEntry} + directory.offsets[offsetIndex];
        return *entry < image.idCount && image.ids[*entry] == id;
    }
    return false;
}

int32_t FindStartNode(const DatabaseImage& image, uint16_t id, DbNode* start) {
    if (image.ids == nullptr || image.idNodes == nullptr || image.idCount == 0) return DBR_FAILED;
    const uint32_t entry = image.idsAscending ? FindInAscendingIdIndex(image, id) : ScanIdIndex(image, id);
    if (entry == image.idCount) return DBR_NO_ENTRY;
    return ReadNode(image, image.idNodes[entry], start) ? DBR_OK : DBR_FAILED;
}

int32_t FindItem(const Database& db, uint32_t id, const QueryContext* context, DbNode* leaf) {
    if (db.image == nullptr) return DBR_FAILED;
    DbNode start;
    const int32_t found = FindStartNode(*db.image, static_cast<uint16_t>(id), &start);
    if (found != DBR_OK) return found;
    return EvaluateNode(db, id, context, start, leaf);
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
