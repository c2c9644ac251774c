// A filter of the values a search has passed: a search that goes on from where the last one
// stopped asks it whether the value it looks for may lie behind that point.
#pragma once

#include <stdint.h>

namespace xrb {

// After Add(v), MayHold(v) is true; for a value never added it is usually false. 64 bits, one per
// value's hash.
class ValueFilter {
public:
    void Add(uint32_t value) { bits_ |= Bit(value); }
    bool MayHold(uint32_t value) const { return (bits_ & Bit(value)) != 0; }

private:
    static uint64_t Bit(uint32_t value) { return uint64_t{1} << ((value * 0x9E3779B1u) >> 26); }

    uint64_t bits_ = 0;
};

}  // namespace xrb
