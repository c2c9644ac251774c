// Attribute lists: the choices of one print setting, each in a 20-byte entry together with its
// attribute word, up to two per-item values and the mark of the default choice.
#pragma once

#include <stdint.h>

#include "engine/image.h"

namespace xrb {

// True for the Drv IDs answered as attribute lists: 4108 to 4116, 4118 and 4119.
bool IsAttributeListId(uint16_t id);

// Answers an attribute list into `buffer` (20 bytes per item). The size word is written only
// with DBR_MORE_DATA; on DBR_OK the caller knows the size from its sizing call. After a failure
// past the size test the buffer holds what the steps before it wrote. `db.image` and `db.budget`,
// the query's, must be present.
int32_t QueryAttributeList(const Database& db, uint16_t id, const QueryContext* context, uint32_t bufferSize,
                           void* buffer, uint32_t* sizeOut);

}  // namespace xrb
