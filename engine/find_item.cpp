#include "engine/engine.h"
#include "engine/image_access.h"

namespace xrb {

int32_t FindStartNode(const DatabaseImage& image, uint16_t id, DbNode* start) {
    if (image.ids == nullptr || image.idNodes == nullptr || image.idCount == 0) return DBR_FAILED;
    for (uint32_t entry = 0; entry < image.idCount; ++entry) {
        if (image.ids[entry] != id) continue;
        return ReadNode(image, image.idNodes[entry], start) ? DBR_OK : DBR_FAILED;
    }
    return DBR_NO_ENTRY;
}

int32_t FindItem(const Database& db, uint32_t id, const QueryContext* context, DbNode* leaf) {
    if (db.image == nullptr) return DBR_FAILED;
    DbNode start;
    const int32_t found = FindStartNode(*db.image, static_cast<uint16_t>(id), &start);
    if (found != DBR_OK) return found;
    return EvaluateNode(db, id, context, start, leaf);
}

}  // namespace xrb
