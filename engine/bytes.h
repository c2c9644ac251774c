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

// Every target of the libraries (x86-64 and i386) stores words least significant byte first, so a
// little-endian word is the word's own bytes. They are copied with __builtin_memcpy, which the
// compiler turns into one unaligned word access on these targets, at any optimisation level, and
// never into a library call for so few bytes. Written byte by byte, the stores were merged into
// one in a function of their own, but in the i386 DLLs' inlined loops (the attribute lists'
// entries) they stayed four byte stores and three shifts.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the words below are stored as the target stores them");

inline void StoreLittleEndian16(uint8_t* out, uint16_t value) { __builtin_memcpy(out, &value, sizeof value); }

inline void StoreLittleEndian32(uint8_t* out, uint32_t value) { __builtin_memcpy(out, &value, sizeof value); }

inline uint32_t LoadLittleEndian32(const uint8_t* in) {
    uint32_t value;
    __builtin_memcpy(&value, in, sizeof value);
    return value;
}

}  // namespace xrb
