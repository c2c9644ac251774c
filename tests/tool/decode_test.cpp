/*
 * Checks three conversions. Decode picks text, 32-bit integers, hex and a note for a byte buffer
 * under each OutputFormat. QuoteText escapes UTF-16 text into quoted printable ASCII. ToUtf8 turns
 * UTF-16 into UTF-8 and puts U+FFFD in place of lone surrogates. The helpers build inputs
 * little-endian, as the decoder reads them. Each table runs through a parameterized suite whose
 * tests are named after the case, or shown by their quoted or UTF-8 form.
 */
#include "tools/xrbq/decode.h"

#include <gtest/gtest.h>

#include <climits>
#include <string_view>

namespace xrb::xrbq {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes each UTF-16 code unit low byte first, then a two-byte terminator, so u"4.32" becomes the
// 10 bytes 34 00 2e 00 33 00 32 00 00 00.
Bytes Wide(std::u16string_view text) {
    Bytes bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    // The terminator is part of the value, so u"ab" yields 6 bytes. That is no whole number of
    // 32-bit words, which the AutoOddLengthWideText case relies on.
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Truncates each value to 32 bits and writes it little-endian: -2 becomes fe ff ff ff and
// 0x80000001 becomes 01 00 00 80.
Bytes Ints(std::initializer_list<int64_t> values) {
    Bytes bytes;
    for (const int64_t value : values) {
        const auto word = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    return bytes;
}

// The raw narrow bytes with no terminator, as a byte-string value arrives.
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An empty optional in text or ints means Decode must not produce that form. The note flag only
// says whether some note is expected, not its wording.
struct DecodeCase {
    const char* name;
    Bytes bytes;
    OutputFormat format;
    std::optional<std::u16string> text;
    std::optional<std::vector<int32_t>> ints;
    bool hex;
    bool note;
};

// Lets gtest print a failing case by its name instead of dumping the byte vector.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

// Every form is compared on each case, so a case fails if Decode adds a form it should have left
// out.
TEST_P(DecodeTest, ChoosesForms) {
    const DecodedValue value = Decode(GetParam().bytes, GetParam().format);
    EXPECT_EQ(value.text, GetParam().text);
    EXPECT_EQ(value.ints, GetParam().ints);
    EXPECT_EQ(value.hex, GetParam().hex);
    // The note's text is streamed on failure so an unexpected note can be read.
    EXPECT_EQ(!value.note.empty(), GetParam().note) << value.note;
}

constexpr auto kAuto = OutputFormat::Auto;
constexpr auto kText = OutputFormat::Text;
constexpr auto kInts = OutputFormat::Ints;
constexpr auto kHex = OutputFormat::Hex;
// Typed nullopt constants keep the aggregate initializers in the table short.
const auto kNoText = std::nullopt;
const auto kNoInts = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Decode, DecodeTest,
    testing::Values(
        DecodeCase{"AutoWideText", Wide(u"4.32"), kAuto, u"4.32", kNoInts, false, false},
        DecodeCase{"AutoOddLengthWideText", Wide(u"ab"), kAuto, u"ab", kNoInts, false, false},
        // 100 is the bytes 64 00 00 00, a one-character wide text "d" as well.
        DecodeCase{"AutoSmallIntegerIsNoText", Ints({100}), kAuto, kNoText,
                   std::vector<int32_t>{100}, true, false},
        DecodeCase{"AutoIntegers", Ints({3, 1}), kAuto, kNoText, std::vector<int32_t>{3, 1}, true,
                   false},
        DecodeCase{"AutoSignedPatterns", Ints({-2, 0x80000001}), kAuto, kNoText,
                   std::vector<int32_t>{-2, INT32_MIN + 1}, true, false},
        DecodeCase{"AutoWideTextWithControlCharacter", Wide(u"a\u001bb"), kAuto, kNoText,
                   std::vector<int32_t>{0x1b0061, 0x62}, true, false},
        DecodeCase{"AutoInteriorNulIsNoText", Bytes{'a', 0, 0, 0, 'b', 0, 0, 0}, kAuto, kNoText,
                   std::vector<int32_t>{'a', 'b'}, true, false},
        DecodeCase{"AutoOddSizeIsHex", Bytes{0x1b, 0x40}, kAuto, kNoText, kNoInts, true, false},
        DecodeCase{"AutoEmptyIsHex", Bytes{}, kAuto, kNoText, kNoInts, true, false},
        DecodeCase{"TextWideText", Wide(u"4.32"), kText, u"4.32", kNoInts, false, false},
        DecodeCase{"TextEmptyWideText", Wide(u""), kText, u"", kNoInts, false, false},
        DecodeCase{"TextBytes", Text("SetTime="), kText, u"SetTime=", kNoInts, false, false},
        DecodeCase{"TextCommandBytes", Bytes{0x1b, 0x5b, 0x4b, 0x02, 0x00, 0xff}, kText,
                   std::u16string(u"\x1b[K\x02\x00\xff", 6), kNoInts, false, false},
        DecodeCase{"IntsOfWholeWords", Ints({21000, 29700}), kInts, kNoText,
                   std::vector<int32_t>{21000, 29700}, true, false},
        DecodeCase{"IntsOfAWideText", Wide(u"4.32"), kInts, kNoText, kNoInts, true, true},
        DecodeCase{"IntsOfNothing", Bytes{}, kInts, kNoText, std::vector<int32_t>{}, true, false},
        DecodeCase{"HexOfAWideText", Wide(u"4.32"), kHex, kNoText, kNoInts, true, false},
        DecodeCase{"HexOfIntegers", Ints({3, 1}), kHex, kNoText, kNoInts, true, false}),
    [](const auto& info) { return info.param.name; });

// The expected quoted form, surrounding double quotes included.
struct QuoteCase {
    std::u16string text;
    std::string quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* out) { *out << c.quoted; }

class QuoteTextTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTextTest, EscapesToPrintableAscii) {
    EXPECT_EQ(QuoteText(GetParam().text), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Decode, QuoteTextTest,
    testing::Values(QuoteCase{u"4.32", R"("4.32")"}, QuoteCase{u"", R"("")"},
                    QuoteCase{u"a\"b\\c", R"("a\"b\\c")"},
                    QuoteCase{u"RXLEND\n\t\r", R"("RXLEND\n\t\r")"},
                    QuoteCase{std::u16string(u"\x1b[K\x02\x00\x1f", 6), R"("\x1b[K\x02\x00\x1f")"},
                    QuoteCase{u"\x7f\xff\u0100\u20ac", R"("\x7f\xff\u0100\u20ac")"}));

// Expected UTF-8 bytes for one UTF-16 text.
struct Utf8Case {
    std::u16string text;
    std::string utf8;
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << '"' << c.utf8 << '"'; }

class ToUtf8Test : public testing::TestWithParam<Utf8Case> {};

// Cases cover ASCII, two-, three- and four-byte sequences. A surrogate pair (U+1F5A8) becomes one
// four-byte sequence. A high surrogate followed by 'x', or a lone low surrogate, each yields EF BF
// BD and keeps the characters after it.
TEST_P(ToUtf8Test, Converts) { EXPECT_EQ(ToUtf8(GetParam().text), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(Decode, ToUtf8Test,
                         testing::Values(Utf8Case{u"VxmUI_CustomECPMode", "VxmUI_CustomECPMode"},
                                         Utf8Case{u"\x1b\xff", "\x1b\xC3\xBF"},
                                         Utf8Case{u"\u20ac", "\xE2\x82\xAC"},
                                         Utf8Case{u"\U0001F5A8", "\xF0\x9F\x96\xA8"},
                                         Utf8Case{u"\xD800x", "\xEF\xBF\xBDx"},
                                         Utf8Case{u"\xDC00", "\xEF\xBF\xBD"}));

}  // namespace
}  // namespace xrb::xrbq
