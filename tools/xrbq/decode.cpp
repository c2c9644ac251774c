/*
 * Turns the raw bytes of a value into forms a person reads. WideText reads little-endian 16-bit
 * units that must end in exactly one NUL, and Int32s reads little-endian 32-bit words. Decode
 * chooses among these by the OutputFormat. QuoteText escapes a UTF-16 text into printable ASCII,
 * and ToUtf8 converts it for JSON, joining surrogate pairs. The functions share no state.
 */
#include "tools/xrbq/decode.h"

#include <algorithm>
#include <cstdio>

namespace xrb::xrbq {

namespace {

bool IsPrintableAscii(char16_t c) { return c >= 0x20 && c <= 0x7E; }

// The characters before the terminating 16-bit NUL, if the bytes are such a text.
std::optional<std::u16string> WideText(const std::vector<uint8_t>& bytes) {
    // An odd size cannot be 16-bit units, and fewer than 2 bytes cannot hold the terminator. For
    // example, 41 00 42 00 00 00 gives the units 0x41, 0x42, 0 and so the text "AB".
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return std::nullopt;
    std::u16string units;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        // Low byte first: the units are little-endian.
        units.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    if (units.back() != 0) return std::nullopt;
    units.pop_back();
    // A NUL before the end means the bytes are not one text, so they are rejected.
    if (units.find(u'\0') != std::u16string::npos) return std::nullopt;
    return units;
}

bool IsReadableWideText(const std::optional<std::u16string>& text) {
    // A single character and its NUL are four bytes, as likely a small integer as a text.
    return text && text->size() >= 2 && std::all_of(text->begin(), text->end(), IsPrintableAscii);
}

std::vector<int32_t> Int32s(const std::vector<uint8_t>& bytes) {
    std::vector<int32_t> ints;
    // One to three bytes left after the last whole word are dropped; Decode checks that the size
    // is a multiple of 4 before it relies on this.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        // The top byte is widened to uint32_t before the shift by 24, because a promoted int
        // shifted that far overflows for bytes of 0x80 and up. For example, FF FF FF FF gives
        // 0xFFFFFFFF, which is -1.
        const uint32_t word = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                              static_cast<uint32_t>(bytes[i + 3]) << 24;
        ints.push_back(static_cast<int32_t>(word));
    }
    return ints;
}

// Encodes in 1 to 4 bytes according to the code point's range. For example, U+00E9 gives 0xC0|0x03
// = C3, then 0x80|0x29 = A9.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

DecodedValue Decode(const std::vector<uint8_t>& bytes, OutputFormat format) {
    // `wholeInts` is true for an empty value as well, so Auto also checks for emptiness before it
    // picks integers.
    const bool wholeInts = bytes.size() % 4 == 0;
    switch (format) {
        case OutputFormat::Auto: {
            auto text = WideText(bytes);
            // Auto tries text first, then integers, then hex alone. For example, 41 00 00 00 reads
            // as the one-character text "A", which is too short to be readable, so it shows as the
            // integer 65 with its hex.
            if (IsReadableWideText(text)) return {std::move(text), std::nullopt, false, {}};
            if (wholeInts && !bytes.empty()) return {std::nullopt, Int32s(bytes), true, {}};
            return {std::nullopt, std::nullopt, true, {}};
        }
        case OutputFormat::Text: {
            if (auto text = WideText(bytes)) return {std::move(text), std::nullopt, false, {}};
            // Every byte is escaped exactly, so the text stands in for the hex bytes.
            return {std::u16string(bytes.begin(), bytes.end()), std::nullopt, false, {}};
        }
        case OutputFormat::Ints:
            if (wholeInts) return {std::nullopt, Int32s(bytes), true, {}};
            // The integers cannot be shown, so `note` says why, and only hex is shown.
            return {std::nullopt, std::nullopt, true,
                    std::to_string(bytes.size()) + " bytes are no whole number of 32-bit integers"};
        // Hex asks for nothing but the bytes, so it falls through to the result without text or
        // integers.
        case OutputFormat::Hex: break;
    }
    return {std::nullopt, std::nullopt, true, {}};
}

std::string QuoteText(const std::u16string& text) {
    std::string out = "\"";
    for (const char16_t c : text) {
        switch (c) {
            case u'\n': out += "\\n"; break;
            case u'\t': out += "\\t"; break;
            case u'\r': out += "\\r"; break;
            case u'"': out += "\\\""; break;
            case u'\\': out += "\\\\"; break;
            default: {
                if (IsPrintableAscii(c)) {
                    out.push_back(static_cast<char>(c));
                    break;
                }
                char escape[8];
                std::snprintf(escape, sizeof escape, c <= 0xFF ? "\\x%02x" : "\\u%04x",
                              static_cast<unsigned>(c));
                out += escape;
            }
        }
    }
    return out + "\"";
}

std::string ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // A high surrogate followed by a low one makes one code point, and ++i consumes the
            // low half. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // A surrogate without its partner becomes U+FFFD.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

}  // namespace xrb::xrbq
