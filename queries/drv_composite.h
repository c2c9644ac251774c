// The Drv items that are assembled by code: attribute lists, command sets and colour records.
#pragma once

#include "engine/image.h"

namespace xrb {

// Answers a Drv ID: 4108 to 4126 other than 4117 by the composite queries, every other ID the
// plain way.
int32_t QueryDrvComposite(const Database& db, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                          void* buffer, uint32_t* sizeOut);

}  // namespace xrb
