// Byte helpers: the comparison used by string cases, and little-endian words in the caller's
// buffers, which carry no alignment promise.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace xrb {

// True when the first `length` bytes of `a` and `b` are equal; false when either is null.
// A length of 0 compares equal.
bool CompareBytes(const void* a, const void* b, uint16_t length);

// The address of element `index` of an array of `width`-byte elements. The offset is computed in
// size_t, 32 bits on i386, and is not checked: the caller knows that the element lies inside the
// array, and so that the offset fits.
inline uint8_t* ElementAt(uint8_t* bytes, uint32_t index, uint32_t width) {
    return bytes + static_cast<size_t>(index) * width;
}

inline const uint8_t* ElementAt(const uint8_t* bytes, uint32_t index, uint32_t width) {
    return bytes + static_cast<size_t>(index) * width;
}

inline void StoreLittleEndian16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

// Written out byte by byte, not as a loop: the compiler merges the four accesses into one
// unaligned word access where the target allows it, and needs no library call for it.
inline void StoreLittleEndian32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

inline uint32_t LoadLittleEndian32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

}  // namespace xrb
