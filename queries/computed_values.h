// Values that the database does not store but computes when asked: the geometry of the
// user-defined paper size and the printer's time-set command.
#pragma once

#include <stdint.h>

#include "common/model_constants.h"
#include "xrb/xrb.h"

namespace xrb {

// Produces the value of `selector` (low 16 bits) into `buffer`. The value's size goes to
// `sizeOut` first, whatever follows; a null or too small buffer gives DBR_MORE_DATA, and only
// then is the context checked (DBR_NO_VALUE_PARAM when it lacks a value slot the selector reads;
// a null context has no slots). An unknown selector gives DBR_NOT_FOUND and writes nothing.
int32_t ComputeValue(uint32_t selector, const QueryContext* context, uint32_t bufferSize,
                     void* buffer, uint32_t* sizeOut);

}  // namespace xrb
