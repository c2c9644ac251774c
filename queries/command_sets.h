// Command sets: printer command strings joined from the command answers of several subtrees.
#pragma once

#include <stdint.h>

#include "engine/image.h"

namespace xrb {

// Answers the command set `id` (4120 to 4125) under `context`: the COMMAND_ID answers of its
// pieces, back to back. DBR_NOT_FOUND for an ID that is not in the command-set table.
// `db.image` must be present.
int32_t QueryCommandSet(const Database& db, uint16_t id, const QueryContext* context, uint32_t bufferSize,
                        void* buffer, uint32_t* sizeOut);

}  // namespace xrb
