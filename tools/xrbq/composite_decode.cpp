/*
 * Takes apart three kinds of composite answer bytes and formats each as text lines and as JSON.
 * Attribute lists are read as back-to-back 20-byte entries of five little-endian words. Command
 * sets are split into ESC commands and the text runs between them. Colour records are read from
 * fixed offsets of a buffer of at least 192 bytes. DecodeListEntries and DecodeCommands run once
 * on the raw bytes and their Lines and Json partners only format the result; the colour functions
 * decode the bytes themselves through ReadColourFields.
 */
#include "tools/xrbq/composite_decode.h"

#include <cstdio>

#include "tools/xrbq/ask.h"
#include "tools/xrbq/decode.h"

namespace xrb::xrbq {

namespace {

constexpr size_t kEntryWords = 5;
// The buffer fill byte repeated in all four bytes, which is what a word the query never wrote
// reads as.
constexpr uint32_t kUnwrittenWord = 0x01010101u * kBufferFill;
constexpr uint8_t kEscape = 0x1B;

uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
    // The top byte is widened to uint32_t before shifting, because an int-promoted byte of 0x80 or
    // more shifted by 24 would overflow a signed int.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// Little-endian 16-bit read, for example bytes 03 00 give 3.
uint16_t Half(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// A word that equals the fill pattern is reported as unwritten, so a real value that happens to
// match it is shown as "-" too.
std::optional<uint32_t> Written(uint32_t word) {
    if (word == kUnwrittenWord) return std::nullopt;
    return word;
}

// Lowercase two-digit hex separated by single spaces; an empty vector gives an empty string.
std::string HexBytes(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (const uint8_t byte : bytes) {
        char text[4];
        // Four characters hold a space, two hex digits and the terminator.
        std::snprintf(text, sizeof text, "%s%02x", out.empty() ? "" : " ", byte);
        out += text;
    }
    return out;
}

// Reinterprets the word as signed, so 0xFFFFFFFF prints as "-1"; an unwritten word prints as "-".
std::string Signed(std::optional<uint32_t> word) {
    return word ? std::to_string(static_cast<int32_t>(*word)) : "-";
}

std::string HexWord(std::optional<uint32_t> word) {
    if (!word) return "-";
    char text[16];
    // At least four hex digits, so 0x1F prints as "0x001F" and 0x12345 as "0x12345".
    std::snprintf(text, sizeof text, "0x%04X", *word);
    return text;
}

// Printable ASCII plus newline; decides whether a command's second byte is shown as a character or
// in hex.
bool IsTextByte(uint8_t byte) { return (byte >= 0x20 && byte <= 0x7E) || byte == '\n'; }

// ESC followed by '(' or '[' and a letter carries a two-byte count (low byte first) and that
// many data bytes; any other ESC command is the escape and one byte.
CommandPiece ReadCommand(const std::vector<uint8_t>& bytes, size_t* at) {
    const size_t start = *at;
    CommandPiece piece;
    // An ESC as the very last byte becomes a bare "ESC" piece with no data, and reading ends.
    if (start + 1 >= bytes.size()) {
        piece.command = "ESC";
        *at = bytes.size();
        return piece;
    }
    const uint8_t introducer = bytes[start + 1];
    // The long form needs the escape, introducer, one more byte and two count bytes, so it is only
    // taken when start + 4 is in range; with fewer bytes left, "ESC (" falls to the two-byte form
    // below.
    if ((introducer == '(' || introducer == '[') && start + 4 < bytes.size()) {
        piece.command = std::string("ESC ") + static_cast<char>(introducer) + static_cast<char>(bytes[start + 2]);
        const size_t count = Half(bytes, start + 3);
        // The count is clamped to the bytes that remain. For example 1B 28 70 03 00 AA BB CC gives
        // "ESC (p" with data AA BB CC and moves on to offset 8; a count of 10 there would still
        // take only those three bytes.
        const size_t end = std::min(bytes.size(), start + 5 + count);
        piece.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start + 5), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        *at = end;
        return piece;
    }
    // Any other introducer ends the command after two bytes, for example 1B 40 gives "ESC @" and
    // 1B 07 gives "ESC 07".
    piece.command = IsTextByte(introducer) ? std::string("ESC ") + static_cast<char>(introducer)
                                           : "ESC " + HexBytes({introducer});
    *at = start + 2;
    return piece;
}

}  // namespace

std::vector<ListEntry> DecodeListEntries(const std::vector<uint8_t>& bytes) {
    std::vector<ListEntry> entries;
    // Only whole 20-byte entries are read, so a 45-byte answer gives two entries and its last 5
    // bytes are ignored.
    for (size_t offset = 0; offset + 4 * kEntryWords <= bytes.size(); offset += 4 * kEntryWords) {
        entries.push_back({Written(Word(bytes, offset)), Written(Word(bytes, offset + 4)),
                           Written(Word(bytes, offset + 8)), Written(Word(bytes, offset + 12)),
                           Written(Word(bytes, offset + 16))});
    }
    return entries;
}

std::vector<CommandPiece> DecodeCommands(const std::vector<uint8_t>& bytes) {
    std::vector<CommandPiece> pieces;
    // Alternates between commands, read by ReadCommand, and text pieces that run up to the next
    // ESC; each step moves `at` forward by at least one byte, so the loop ends.
    for (size_t at = 0; at < bytes.size();) {
        if (bytes[at] == kEscape) {
            pieces.push_back(ReadCommand(bytes, &at));
            continue;
        }
        CommandPiece text;
        for (; at < bytes.size() && bytes[at] != kEscape; ++at) text.text.push_back(static_cast<char>(bytes[at]));
        pieces.push_back(std::move(text));
    }
    return pieces;
}

std::vector<std::string> ListEntryLines(const std::vector<ListEntry>& entries) {
    // The header line always comes first, so an empty entry list still gives one line.
    std::vector<std::string> lines = {"entry  item  attribute  extra1  extra2  default  (- : not written)"};
    for (size_t i = 0; i < entries.size(); ++i) {
        const ListEntry& e = entries[i];
        char line[160];
        // Row numbers count from 0; the attribute is shown in hex and the other four words as
        // signed numbers.
        std::snprintf(line, sizeof line, "%5zu  %4s  %9s  %6s  %6s  %7s", i, Signed(e.item).c_str(),
                      HexWord(e.attribute).c_str(), Signed(e.extra1).c_str(), Signed(e.extra2).c_str(),
                      Signed(e.defaultMark).c_str());
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> CommandLines(const std::vector<CommandPiece>& commands) {
    std::vector<std::string> lines;
    for (const CommandPiece& piece : commands) {
        if (piece.command.empty()) {
            // Each byte becomes one UTF-16 unit before quoting.
            lines.push_back("text    " + QuoteText(std::u16string(piece.text.begin(), piece.text.end())));
        } else {
            // Commands without data get no suffix, for example "ESC @"; otherwise the data count
            // and its hex follow, as in "ESC (p  3 data bytes: aa bb cc".
            lines.push_back(piece.command + (piece.data.empty() ? "" : "  " + std::to_string(piece.data.size()) +
                                                                            " data bytes: " + HexBytes(piece.data)));
        }
    }
    return lines;
}

namespace {

// The colour record's rows: A holds fourteen 16-bit numbers and a 20-byte file name, B and D
// 32-bit words, C four 16-bit and three 32-bit numbers and 16 reserved bytes.
struct ColourFields {
    // Rows are filled by ReadColourFields; an empty `a` marks a buffer too short to decode.
    std::vector<uint16_t> a;
    std::string fileName;
    std::vector<uint32_t> b, d;
    std::vector<uint16_t> c16;
    std::vector<uint32_t> c32;
    bool tailWritten = false;
};

ColourFields ReadColourFields(const std::vector<uint8_t>& bytes) {
    ColourFields fields;
    // Bytes past 192 are ignored; a shorter buffer leaves every row empty.
    if (bytes.size() < 192) return fields;
    for (size_t i = 0; i < 14; ++i) fields.a.push_back(Half(bytes, 2 * i));
    // The file name stops at the first zero byte or after 20 bytes, whichever comes first.
    for (size_t i = 28; i < 48 && bytes[i] != 0; ++i) fields.fileName.push_back(static_cast<char>(bytes[i]));
    for (size_t i = 0; i < 10; ++i) fields.b.push_back(Word(bytes, 48 + 4 * i));
    for (size_t i = 0; i < 4; ++i) fields.c16.push_back(Half(bytes, 88 + 2 * i));
    for (size_t i = 0; i < 3; ++i) fields.c32.push_back(Word(bytes, 96 + 4 * i));
    // Row C's 16-bit part covers 88..95 and its 32-bit part 96..107; 108..123 are skipped, and row
    // D's twelve words run from 124 to 171.
    for (size_t i = 0; i < 12; ++i) fields.d.push_back(Word(bytes, 124 + 4 * i));
    // The tail counts as written as soon as any byte in 172..191 differs from the buffer fill.
    for (size_t i = 172; i < 192; ++i) fields.tailWritten = fields.tailWritten || bytes[i] != kBufferFill;
    return fields;
}

template <typename Numbers>
std::string Join(const Numbers& numbers) {
    std::string out;
    // Comma-separated decimal numbers, for example 1, 2, 3; works for both the 16-bit and 32-bit
    // rows.
    for (const auto n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

}  // namespace

std::vector<std::string> ColourRecordLines(const std::vector<uint8_t>& bytes) {
    const ColourFields f = ReadColourFields(bytes);
    // ReadColourFields only leaves `a` empty when the buffer is shorter than 192 bytes, so this is
    // the only failure case.
    if (f.a.empty()) return {"(not a 192-byte colour record)"};
    return {"row A   " + Join(f.a) + ", \"" + f.fileName + "\"",
            "row B   " + Join(f.b),
            "row C   " + Join(f.c16) + "; " + Join(f.c32),
            "row D   " + Join(f.d),
            std::string("bytes 172-191 ") + (f.tailWritten ? "written" : "not written")};
}

nlohmann::ordered_json ListEntriesJson(const std::vector<ListEntry>& entries) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    // Unwritten words become JSON null; every written word, the attribute included, is given as a
    // signed 32-bit number, not in hex as in the text lines.
    const auto word = [](std::optional<uint32_t> w) {
        return w ? nlohmann::ordered_json(static_cast<int32_t>(*w)) : nlohmann::ordered_json(nullptr);
    };
    for (const ListEntry& e : entries) {
        out.push_back({{"item", word(e.item)}, {"attribute", word(e.attribute)}, {"extra1", word(e.extra1)},
                       {"extra2", word(e.extra2)}, {"defaultMark", word(e.defaultMark)}});
    }
    return out;
}

nlohmann::ordered_json CommandsJson(const std::vector<CommandPiece>& commands) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const CommandPiece& piece : commands) {
        if (piece.command.empty()) {
            // Text pieces are turned into UTF-8 through the same byte-per-unit widening as the
            // text lines.
            out.push_back({{"text", ToUtf8(std::u16string(piece.text.begin(), piece.text.end()))}});
        } else {
            out.push_back({{"command", piece.command}, {"data", HexBytes(piece.data)}});
        }
    }
    return out;
}

nlohmann::ordered_json ColourRecordJson(const std::vector<uint8_t>& bytes) {
    const ColourFields f = ReadColourFields(bytes);
    // A short buffer gives JSON null instead of an object.
    if (f.a.empty()) return nullptr;
    return {{"a", {{"numbers", f.a}, {"fileName", f.fileName}}},
            {"b", f.b},
            {"c", {{"numbers16", f.c16}, {"numbers32", f.c32}}},
            {"d", f.d},
            {"tailWritten", f.tailWritten}};
}

}  // namespace xrb::xrbq
