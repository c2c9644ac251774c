// Byte comparison used by string cases.
#pragma once

#include <stdint.h>

namespace xrb {

// True when the first `length` bytes of `a` and `b` are equal; false when either is null.
// A length of 0 compares equal.
bool CompareBytes(const void* a, const void* b, uint16_t length);

}  // namespace xrb
