// Turns the bytes of a value into the forms a person reads: text, 32-bit integers, hex bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/xrbq/request.h"

namespace xrb::xrbq {

struct DecodedValue {
    std::optional<std::u16string> text;  // the characters of a wide text, or bytes as characters
    std::optional<std::vector<int32_t>> ints;  // little-endian signed 32-bit integers
    bool hex = false;                          // show the bytes as well
    std::string note;                          // why the form asked for cannot be shown
};

// auto: a wide text of two or more printable ASCII characters ending in a 16-bit NUL is a text;
// otherwise a value whose size is a non-zero multiple of 4 is integers; the rest is hex.
// text: a wide text, or else the bytes as characters. ints: integers when the size allows.
// Anything not shown as text is shown as hex as well.
DecodedValue Decode(const std::vector<uint8_t>& bytes, OutputFormat format);

// The text in double quotes, in printable ASCII: \n, \t, \r, \", \\, then \xNN for other
// characters up to 0xFF and \uNNNN above.
std::string QuoteText(const std::u16string& text);

// The text as UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);

}  // namespace xrb::xrbq
