// The plain way to answer an ID: find its answering leaf, then deliver the leaf's value.
#pragma once

#include "engine/engine.h"

namespace xrb {

inline int32_t AnswerItem(const Database& db, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                          void* buffer, uint32_t* sizeOut) {
    DbNode leaf{};
    const int32_t found = FindItem(db, id, context, &leaf);
    if (found != DBR_OK) return found;
    return ExtractValue(db, context, bufferSize, buffer, sizeOut, leaf);
}

}  // namespace xrb
