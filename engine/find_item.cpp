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

}  // namespace

int32_t FindStartNode(const DatabaseImage& image, uint16_t id, DbNode* start) {
    if (image.ids == nullptr || image.idNodes == nullptr || image.idCount == 0) return DBR_FAILED;
    const uint32_t entry = image.idsAscending ? SearchIdIndex(image, id) : ScanIdIndex(image, id);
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
