// A filter of the values a search has passed: a search that goes on from where the last one
// stopped asks it whether the value it looks for may lie behind that point.
#pragma once

#include <stdint.h>

namespace xrb {

// After Add(v), MayHold(v) is true; for a value never added it is usually false. 64 bits, one per
// value's hash, kept as two 32-bit words: on i386 a shift and a test of a 64-bit word take about
// three times the instructions of a word's.
class ValueFilter {
public:
    void Add(uint32_t value) {
        const uint32_t hash = Hash(value);
        words_[hash >> 5] |= 1u << (hash & 31u);
    }
    bool MayHold(uint32_t value) const {
        const uint32_t hash = Hash(value);
        return ((words_[hash >> 5] >> (hash & 31u)) & 1u) != 0;
    }

private:
    static uint32_t Hash(uint32_t value) { return (value * 0x9E3779B1u) >> 26; }  // 0 to 63

    uint32_t words_[2] = {0, 0};
};

}  // namespace xrb
