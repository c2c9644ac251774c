// Colour records: the 192-byte block of rendering parameters for value slots 4, 9, 5, 8 and 6.
#pragma once

#include <stdint.h>

#include "engine/image.h"

namespace xrb {

// Answers Drv ID 4126 from the colour tables: DBR_FAILED in an image without them, even for a
// sizing call. The reported size is 192; only the first 172 bytes are written, the rest of the
// caller's buffer keeps what it held. `db.image` must be present.
int32_t QueryColourRecord(const Database& db, const QueryContext* context, uint32_t bufferSize, void* buffer,
                          uint32_t* sizeOut);

}  // namespace xrb
