// Values that the database does not store but computes when asked: the geometry of the
// user-defined paper size and the printer's time-set command.
#pragma once

#include <stdint.h>

#include "xrb/xrb.h"

namespace xrb {

// The selector an NK_COMPUTED leaf carries in its count field.
enum ComputedSelector : uint16_t {
    CV_PAGE_FORMAT_COMMAND = 1,  // 13-byte ESC "(p" command for the user-defined paper
    CV_USER_PRINTABLE_AREA = 2,  // 16-byte printable area of the user-defined paper
    CV_PRINTABLE_AREA = 3,       // 16-byte printable area of the current paper
    CV_PAGE_LENGTH = 4,          // 4-byte page length of the user-defined paper, 1/60 inch
    CV_TIME_SET_COMMAND = 5,     // 65-byte command that sets the printer's clock to local time
};

// Produces the value of `selector` (low 16 bits) into `buffer`. The value's size goes to
// `sizeOut` first, whatever follows; a null or too small buffer gives DBR_MORE_DATA, and only
// then is the context checked (DBR_NO_VALUE_PARAM when it lacks a value slot the selector reads;
// a null context has no slots). An unknown selector gives DBR_NOT_FOUND and writes nothing.
int32_t ComputeValue(uint32_t selector, const QueryContext* context, uint32_t bufferSize,
                     void* buffer, uint32_t* sizeOut);

}  // namespace xrb
