/*
 * Compares two byte ranges for the string cases, stopping at the first byte that differs.
 */
#include "engine/bytes.h"

namespace xrb {

bool CompareBytes(const void* a, const void* b, uint16_t length) {
    if (a == nullptr || b == nullptr) return false;
    const auto* left = static_cast<const uint8_t*>(a);
    const auto* right = static_cast<const uint8_t*>(b);
    // A uint32_t counter can pass any uint16_t length, so the loop always ends.
    for (uint32_t i = 0; i < length; ++i) {
        if (left[i] != right[i]) return false;
    }
    return true;
}

}  // namespace xrb
