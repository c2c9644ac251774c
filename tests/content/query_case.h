// One query against a library's accessor and its expected answer. The content case tables are
// written with these helpers so that the same tables can run against any build of the libraries.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xrb/xrb.h"

namespace xrb::test {

using Bytes = std::vector<uint8_t>;

// Integers as the libraries deliver them: 32-bit, least significant byte first.
inline Bytes Ints(std::initializer_list<int64_t> values) {
    Bytes out;
    for (int64_t value : values) {
        const auto word = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(word >> shift));
    }
    return out;
}

// A wide text: each character widened to 16 bits, with the terminating NUL.
inline Bytes Wide(std::string_view text) {
    Bytes out;
    for (char c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Raw bytes of a text, without a terminator.
inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Raw bytes given as numbers.
inline Bytes Raw(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Value slots given sparsely: {{28, 9}, {5, 278}} makes 29 slots, the unnamed ones 0. `count`
// asks for at least that many slots.
inline std::vector<int32_t> Slots(std::initializer_list<std::pair<size_t, int32_t>> set,
                                  size_t count = 0) {
    for (const auto& [slot, value] : set) count = std::max(count, slot + 1);
    std::vector<int32_t> values(count, 0);
    for (const auto& [slot, value] : set) values[slot] = value;
    return values;
}

enum class Libraries { ByDatabase, KernelOnly, UserOnly };

struct QueryCase {
    std::string name;                  // short description shown when the case fails
    uint32_t id;
    std::vector<int32_t> values;       // value slots; empty means no values array
    std::vector<const char*> strings;  // string slots (nullptr: a null slot); empty: no array
    int32_t status;                    // expected status
    Bytes expected;                    // expected value when status is DBR_OK
    Libraries libraries = Libraries::ByDatabase;  // Root and Drv: both; the others: VXMK7120
};

// How GoogleTest shows a case: its name, ID and slots rather than its raw bytes.
inline void PrintTo(const QueryCase& c, std::ostream* out) {
    *out << '"' << c.name << "\" ID 0x" << std::hex << c.id << std::dec << " values [";
    for (size_t i = 0; i < c.values.size(); ++i) *out << (i ? " " : "") << c.values[i];
    *out << "] strings [";
    for (size_t i = 0; i < c.strings.size(); ++i) *out << (i ? " " : "") << (c.strings[i] ? c.strings[i] : "(null)");
    *out << "] expects " << c.status;
}

}  // namespace xrb::test
