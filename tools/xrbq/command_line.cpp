/*
 * Turns argv into a Request, or into the text and exit code of help, version or a usage error.
 * CLI11 checks the command line's shape (which options exist, which exclude or need others, which
 * words are allowed) and stores each option's raw text into RawOptions. BuildRequest then parses
 * those texts with the parsers here, which throw UsageError naming the option and quoting its
 * text. ReadCommandLine catches both kinds of failure, so only the first problem found is
 * reported, as plain text or, when --json appears in argv, as a JSON object.
 */
#include "tools/xrbq/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/model_constants.h"
#include "tools/xrbq/ask.h"
#include "tools/xrbq/report.h"
#include "xrb/version.h"

namespace xrb::xrbq {

namespace {

// Slots run from 0 to 4095 and a slot count from 0 to 4096, so one --value or --string can grow
// its array to at most 4096 entries.
constexpr uint32_t kMaxSlots = 4096;

constexpr const char* kDescription =
    "Asks a model's kernel-mode or user-mode library for one item and prints the status, the size and\n"
    "the value.";

// CLI11 prints this below the option list in --help output.
constexpr const char* kFooter =
    R"(IDs, slots, counts and values are decimal or 0x hex. A value is a 32-bit integer; one from
2147483648 (0x80000000) to 4294967295 (0xFFFFFFFF) is taken as its 32-bit pattern.

Value slots: --values fills slots 0, 1, 2, ... in order; each --value SLOT=VALUE sets one slot on
top of that. Slots below the highest one named are 0. --value-count N keeps exactly N slots,
dropping the ones above or adding zeros. String slots work the same way with --string SLOT=TEXT
(everything after the first '=' is the text, commas included), --null-string SLOT (a null
pointer) and --string-count N; string slots not named hold "". A context without slots has no
array: a null pointer and a count of 0.

Library: --library kernel or user asks that library of the model --model names (by the name its
manifest gives it; default: the shipped model, whose folder is data/), among the models this build
made; --library PATH asks the library file at PATH.

Printer: --printer adds a printer to the host stand-in and puts its name in printerName, which
the user-mode library opens for the length of the call. With --handle, hPrinter carries the
printer's handle instead; the kernel-mode library reads only hPrinter, so give it --handle. --printer-data NAME=VALUE stores a
4-byte integer, NAME=hex:DIGITS any number of bytes.

Buffer: without --buffer-size, xrbq asks the size with a null buffer, then asks the value with a
buffer of exactly that size, as callers of the libraries do. With --buffer-size N it makes one
call with an N-byte buffer and a size word that starts at N.

Format: auto shows a wide text of two or more printable ASCII characters that ends in a 16-bit NUL
as text; otherwise a value whose size is a multiple of 4 as signed 32-bit integers. text shows a
wide text, or else every byte as an 8-bit character, escaped (\xNN) when not printable. ints shows
32-bit integers, hex the bytes only. Every value that is not shown as text is also shown as hex
bytes. --json prints one object on one line, and its value always carries the hex bytes.

Looking inside: --explain also prints the walk that gave the answer, one step per line with the
source line of its node. It walks the library's compiled image (libxrbq_image_<name>.so beside
lib<name>.so) with the clock frozen at the current time and, unless --measurement is given, the
measurement system 0, which the library then sees as well. --tree and --dot show the item's tree
(only the paths to its own leaves); pipe --dot into "dot -Tsvg" for a drawing. --list lists
every ID with its database, its kind of answer and the slots its walk reads.

Settings space: --space asks every ID (or the ID given) under every combination of settings its
tree tells apart and prints one line each: ID, the settings as xrbq options, status, size and
the bytes (a checksum above 32 bytes); the clock is 2000-03-07T09:05:02 unless --time is given.
Each answer is checked against xrbq's own walk. --diff LIBRARY asks this library and another
build of it over the same space and prints every answer that differs, both decoded. --diff
refuses a library of the other kind (the kernel-mode against the user-mode one, told apart by
their accessors and image modules) unless --across-kinds is given, and needs the image module
beside the other library, whose settings space it also asks.
--coverage walks the same space and prints, for each source line of the content, whether any
setting reaches it; a line none reaches is dead content unless the source marks it
"# unreached: <reason>".

JSON: under --json, --explain adds the walk to the object; --list prints one array, each ID also
with "sizes", the sizes of its DBR_OK answers over its settings space; --space and
--diff print one object per line (JSON Lines): --space {"id", "settings", "status", "size",
"value"}, --diff {"id", "settings", "answers": [this build's, the other's]}, each answer with
"status", "size" and "value" (hex bytes, present with DBR_OK). --tree, --dot and --coverage have
no JSON form and refuse --json.

Exit codes: 0 the accessor returned DBR_OK; 1 it returned any other status; 2 usage error;
3 the query could not be made (library, accessor or image module missing, host set-up failed, a
--diff across kinds not asked for). --space: 1 when a walk differs from the library; --diff: 1
when an answer differs; --coverage: 1 when a line is dead content, or marked unreached but
reached. Under --json every error is
one JSON object with "status" and "message".
After the query xrbq warns on stderr about memory or printers the library left behind.)";

// A type of its own so ReadCommandLine can catch the problems BuildRequest finds after CLI11 has
// accepted the command line's shape.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line as text, turned into a Request once CLI11 has checked its shape. An option
// that may be given empty is kept as an optional, so that "" is refused rather than ignored.
struct RawOptions {
    std::optional<std::string> id;
    bool explain = false;
    bool tree = false;
    bool dot = false;
    bool list = false;
    bool space = false;
    bool coverage = false;
    std::optional<std::string> diff;
    bool acrossKinds = false;
    // Without --library the model's user-mode library is asked.
    std::string library = "user";
    std::optional<std::string> model;
    std::optional<std::string> database;
    std::optional<std::string> denseValues;
    // Each --value stays as its unsplit SLOT=VALUE text until BuildValues splits it.
    std::vector<std::string> sparseValues;
    std::optional<std::string> valueCount;
    std::vector<std::string> strings;
    std::vector<std::string> nullStrings;
    std::optional<std::string> stringCount;
    std::optional<std::string> printer;
    bool passHandle = false;
    std::vector<std::string> printerData;
    std::optional<std::string> time;
    std::optional<std::string> measurement;
    std::optional<std::string> bufferSize;
    std::string format = "auto";
    bool json = false;
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Returns rather than throws, so each call site reads throw Invalid(...); Invalid("--time", "x",
// "is bad") gives the message --time: "x" is bad.
UsageError Invalid(std::string_view option, std::string_view text, std::string_view problem) {
    return UsageError(std::string(option) + ": " + Quoted(text) + " " + std::string(problem));
}

// Decimal or 0x hex digits without a sign; a leading 0 does not mean octal.
std::optional<uint64_t> ParseMagnitude(std::string_view text) {
    // from_chars takes no 0x prefix, so it is stripped here and the base set to 16: "0x1F" gives
    // 31, "010" gives 10. from_chars takes no sign for an unsigned type, so "-1" and "+1" fail,
    // and a number too large for 64 bits fails with result_out_of_range.
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // A bare "0x" leaves nothing to parse, and stop != end refuses trailing characters, as in
    // "12ab".
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

UsageError OutOfRange(std::string_view option, std::string_view text, std::string_view range) {
    return Invalid(option, text, "is out of range (" + std::string(range) + ")");
}

// A number too long for 64 bits is still a number, only out of range.
bool IsDigits(std::string_view text) {
    // A bare "0x" holds no digits, so it is reported as not a number rather than out of range.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    }
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Checked in this order so each failure gets its own message: "-5", "-0" and a 25-digit number all
// fail ParseMagnitude yet are digits, so they are out of range (0 to 4294967295); "abc" is not a
// number; with a limit of 4095, "5000" parses and then exceeds it.
uint32_t ParseUnsigned(std::string_view text, std::string_view option,
                       uint32_t limit = UINT32_MAX) {
    const auto value = ParseMagnitude(text);
    const std::string range = "0 to " + std::to_string(limit);
    if (!value && text.starts_with('-') && IsDigits(text.substr(1))) throw OutOfRange(option, text, range);
    if (!value && IsDigits(text)) throw OutOfRange(option, text, range);
    if (!value) throw Invalid(option, text, "is not a number");
    if (*value > limit) throw OutOfRange(option, text, range);
    return static_cast<uint32_t>(*value);
}

// Accepts -2147483648 to 4294967295 and returns the 32-bit pattern: "0xFFFFFFFF" and "-1" both
// give -1, "-2147483648" gives 0x80000000, and "-2147483649" is out of range. "--5" leaves "-5",
// which is neither a magnitude nor digits, so it is not a 32-bit integer.
int32_t ParseValue(std::string_view text, std::string_view option) {
    const bool negative = text.starts_with('-');
    const std::string_view digits = negative ? text.substr(1) : text;
    const auto magnitude = ParseMagnitude(digits);
    const uint64_t limit = negative ? 0x80000000u : 0xFFFFFFFFu;
    if ((magnitude && *magnitude > limit) || (!magnitude && IsDigits(digits))) {
        throw OutOfRange(option, text, "a 32-bit integer: -2147483648 to 4294967295");
    }
    if (!magnitude) throw Invalid(option, text, "is not a 32-bit integer");
    const auto bits = static_cast<uint32_t>(*magnitude);
    // Negating in unsigned arithmetic wraps modulo 2^32, so 0x80000000 negates without signed
    // overflow, and the conversion to int32_t keeps the bit pattern.
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

uint32_t ParseSlot(std::string_view text, std::string_view option) {
    return ParseUnsigned(text, option, kMaxSlots - 1);
}

// A count may equal kMaxSlots, one more than the highest slot ParseSlot accepts.
uint32_t ParseSlotCount(std::string_view text, std::string_view option) {
    return ParseUnsigned(text, option, kMaxSlots);
}

// Views into the text SplitAt was given, valid only while that string lives; either side may be
// empty, and the parsers they go to refuse that.
struct Assignment {
    std::string_view left;
    std::string_view right;
};

// The caller picks the '=' to split at: with find, "3=a=b" splits into "3" and "a=b"; with rfind,
// into "3=a" and "b".
Assignment SplitAt(std::string_view text, size_t equals, std::string_view option,
                   std::string_view form) {
    if (equals == std::string_view::npos)
        throw Invalid(option, text, "is not " + std::string(form));
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// Decodes UTF-8 one sequence at a time and re-encodes each code point as UTF-16, refusing any
// malformed input with the option's name.
std::u16string Utf16(std::string_view text, std::string_view option) {
    // The smallest code point a sequence of each length may encode; anything smaller is an
    // overlong form, such as C0 80 for 0. Index 0 is never read because length 0 throws first.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four; a continuation byte or 11111xxx as lead gives 0.
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x06 ? 2
                              : (lead >> 4) == 0x0E ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        // A sequence cut off at the end of the text is refused before any byte past the end is
        // read.
        if (length == 0 || i + length > text.size()) throw Invalid(option, text, "is not UTF-8");
        // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) throw Invalid(option, text, "is not UTF-8");
            code = (code << 6) | (next & 0x3Fu);
        }
        // Besides overlong forms, refuses code points above U+10FFFF and the surrogate range
        // U+D800 to U+DFFF, which UTF-8 may not carry.
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            throw Invalid(option, text, "is not UTF-8");
        }
        // Code points above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
        // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

// The empty check comes first because Utf16 would turn "" into an empty name without complaint.
std::u16string NonEmptyName(std::string_view text, std::string_view option) {
    if (text.empty()) throw UsageError(std::string(option) + ": the name is empty");
    return Utf16(text, option);
}

// V0,V1,...: every item counts, so "1,,2" is refused rather than read as two values.
std::vector<int32_t> ParseValueList(std::string_view text) {
    std::vector<int32_t> values;
    // Every item between commas goes through ParseValue, so an empty one as in "1,,2" or "1,"
    // fails as not a 32-bit integer, and "" alone is one empty item and fails too.
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        // On the last item comma is npos, so comma - start is huge and substr takes the rest of
        // the text.
        values.push_back(ParseValue(text.substr(start, comma - start), "--values"));
        if (comma == std::string_view::npos) return values;
        start = comma + 1;
    }
}

// Builds the slots in three layers: --values first, then each --value on top, then --value-count
// trims or pads with zeros. --values 1,2 --value 5=7 gives 1,2,0,0,0,7; adding --value-count 3
// gives 1,2,0.
std::vector<int32_t> BuildValues(const RawOptions& raw) {
    std::vector<int32_t> values;
    if (raw.denseValues) values = ParseValueList(*raw.denseValues);
    std::set<uint32_t> named;
    for (const std::string& text : raw.sparseValues) {
        const auto [slotText, valueText] = SplitAt(text, text.find('='), "--value", "SLOT=VALUE");
        const uint32_t slot = ParseSlot(slotText, "--value");
        // Only --value slots are tracked, so a --value may override a slot --values set, but
        // naming one slot twice with --value is refused, even when written as "1" and "0x1".
        if (!named.insert(slot).second) throw Invalid("--value", slotText, "is named twice");
        if (slot >= values.size()) values.resize(slot + 1, 0);
        values[slot] = ParseValue(valueText, "--value");
    }
    if (raw.valueCount) values.resize(ParseSlotCount(*raw.valueCount, "--value-count"), 0);
    return values;
}

// Both --string and --null-string go through place, which shares one set of named slots, so a slot
// named by both is refused; slots created by growing the array hold "", not a null pointer.
std::vector<std::optional<std::string>> BuildStrings(const RawOptions& raw) {
    std::vector<std::optional<std::string>> strings;
    std::set<uint32_t> named;
    const auto place = [&](uint32_t slot, std::optional<std::string> text) {
        if (!named.insert(slot).second) {
            throw UsageError("string slot " + std::to_string(slot) + " is named twice");
        }
        if (slot >= strings.size()) strings.resize(slot + 1, std::string());
        strings[slot] = std::move(text);
    };
    for (const std::string& text : raw.strings) {
        const auto [slotText, value] = SplitAt(text, text.find('='), "--string", "SLOT=TEXT");
        // Everything after the first '=' is the text, so it may hold '=' and commas; it is stored
        // with no check of its encoding.
        place(ParseSlot(slotText, "--string"), std::string(value));
    }
    for (const std::string& text : raw.nullStrings) {
        place(ParseSlot(text, "--null-string"), std::nullopt);
    }
    // --string-count applies last and pads with "" or cuts slots off, named ones included.
    if (raw.stringCount) {
        strings.resize(ParseSlotCount(*raw.stringCount, "--string-count"), std::string());
    }
    return strings;
}

// Reads two hex digits per byte: "0a1B" gives 0A 1B, and no digits give no bytes. from_chars on
// exactly two characters refuses a sign or an "0x" pair, since it stops before the end.
std::vector<uint8_t> ParseHexBytes(std::string_view digits, std::string_view text) {
    // The odd count is refused first, so every pair the loop reads lies inside digits.
    if (digits.size() % 2 != 0)
        throw Invalid("--printer-data", text, "has an odd number of hex digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        uint8_t byte = 0;
        const char* end = digits.data() + i + 2;
        const auto [stop, error] = std::from_chars(digits.data() + i, end, byte, 16);
        if (error != std::errc{} || stop != end)
            throw Invalid("--printer-data", text, "has a bad hex digit");
        bytes.push_back(byte);
    }
    return bytes;
}

// Lowest byte first: 0x01020304 gives 04 03 02 01, and -1 gives FF FF FF FF.
std::vector<uint8_t> LittleEndian(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

// NAME=VALUE, split at the last '=' since a value never holds one.
PrinterValue ParsePrinterValue(std::string_view text) {
    // A name holding '=' stays whole: "A=B=5" names A=B and stores 05 00 00 00, while "N=hex:"
    // stores no bytes.
    const auto [name, value] = SplitAt(text, text.rfind('='), "--printer-data", "NAME=VALUE");
    constexpr std::string_view kHexPrefix = "hex:";
    PrinterValue printerValue{NonEmptyName(name, "--printer-data"), {}};
    printerValue.data = value.starts_with(kHexPrefix)
                            ? ParseHexBytes(value.substr(kHexPrefix.size()), text)
                            : LittleEndian(ParseValue(value, "--printer-data"));
    return printerValue;
}

// Printer data is read only when --printer is given; CLI11's needs() refuses --printer-data and
// --handle without it.
std::optional<PrinterSetup> BuildPrinter(const RawOptions& raw) {
    if (!raw.printer) return std::nullopt;
    PrinterSetup printer{NonEmptyName(*raw.printer, "--printer"), raw.passHandle, {}};
    for (const std::string& text : raw.printerData)
        printer.values.push_back(ParsePrinterValue(text));
    return printer;
}

// Gregorian leap years: 2000 is one, 1900 is not. month must be 1 to 12, which the caller checks
// before calling.
uint32_t DaysInMonth(uint32_t year, uint32_t month) {
    static constexpr uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// YYYY-MM-DDTHH:MM:SS; the year may have up to five digits, to show a clock beyond 9999.
LocalTime ParseLocalTime(const std::string& text) {
    // The regex admits only digits, so stoul cannot fail on any field, and five year digits fit in
    // its result.
    static const std::regex kPattern(R"((\d{1,5})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d))");
    std::smatch parts;
    if (!std::regex_match(text, parts, kPattern)) {
        throw Invalid("--time", text, "is not of the form 2000-03-07T09:05:02");
    }
    const auto field = [&](int index) {
        return static_cast<uint32_t>(std::stoul(parts.str(index)));
    };
    const uint32_t year = field(1);
    const uint32_t month = field(2);
    const uint32_t day = field(3);
    // The month range is tested before DaysInMonth by short-circuit, so kDays is never indexed
    // outside 0 to 11; the year must fit the uint16_t it is stored in, so 99999 is refused while
    // 65535 passes.
    const bool dateValid = year <= UINT16_MAX && month >= 1 && month <= 12 && day >= 1 &&
                           day <= DaysInMonth(year, month);
    // Seconds stop at 59, so a leap second such as 23:59:60 is refused.
    const bool clockValid = field(4) <= 23 && field(5) <= 59 && field(6) <= 59;
    if (!dateValid || !clockValid) throw Invalid("--time", text, "is no valid date and time");
    // Every field was checked above to fit 16 bits, so narrowing loses nothing.
    const auto narrow = [](uint32_t value) { return static_cast<uint16_t>(value); };
    return {narrow(year),     narrow(month),    narrow(day),
            narrow(field(4)), narrow(field(5)), narrow(field(6))};
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A library file is named by a path; a bare word that is neither kernel nor user is a mistake.
LibraryChoice ParseLibrary(const std::string& text, std::string_view option = "--library") {
    if (text == "kernel") return {tools::LibraryKind::Kernel, {}};
    if (text == "user") return {tools::LibraryKind::User, {}};
    if (text.empty()) throw UsageError(std::string(option) + ": the path is empty");
    if (text.find('/') == std::string::npos && !std::filesystem::exists(text)) {
        const std::string lower = Lower(text);
        const std::string hint = lower == "kernel" || lower == "user" ? " (did you mean " + lower + "?)" : "";
        throw Invalid(option, text, "is neither kernel, user nor a library file; use kernel|user|PATH" + hint);
    }
    return {std::nullopt, text};
}

// --diff compares with another build's library, which only a path can name.
std::string ParseOtherLibrary(const std::string& text) {
    // ParseLibrary's kind words are refused here, since they name no file.
    const LibraryChoice other = ParseLibrary(text, "--diff");
    if (other.kind) {
        throw Invalid("--diff", text,
                      "names no file: give the path of the other build's library (--across-kinds compares "
                      "the kernel-mode library with the user-mode one)");
    }
    return other.path;
}

// A model names the kind of library to ask, not a file.
std::string ParseModel(const std::string& text, const LibraryChoice& library) {
    if (text.empty()) throw UsageError("--model: the name is empty");
    // Relies on ParseLibrary having run first, as BuildRequest does, so library.kind is set
    // exactly for kernel and user.
    if (!library.kind) {
        throw UsageError("--model picks a model's kernel or user library: give --library kernel|user, not a path");
    }
    return text;
}

OutputFormat ParseFormat(const std::string& text) {
    // CLI11's IsMember already limits --format to auto, text, ints and hex, so the fall-through is
    // reached only by "auto".
    if (text == "text") return OutputFormat::Text;
    if (text == "ints") return OutputFormat::Ints;
    if (text == "hex") return OutputFormat::Hex;
    return OutputFormat::Auto;
}

// An ID by number, or an internal ID by the name the content and the queries give it
// ("COMMAND_ID").
uint32_t ParseId(const std::string& text) {
    // Names are tried before numbers, so an internal ID's name matches even though ParseUnsigned
    // would refuse it; any other text must be a number in the full 32-bit range.
    const IdRange internal = BlockOf(DatabaseKind::Internal).ids;
    for (uint32_t id = internal.first; id <= internal.last; ++id) {
        if (InternalIdName(static_cast<uint16_t>(id)) == text) return id;
    }
    return ParseUnsigned(text, "ID");
}

// Only an ID that fits 16 bits and lies in the internal block counts as internal.
bool IsInternalId(uint32_t id) { return id <= 0xFFFF && BlockOf(DatabaseKind::Internal).ids.Holds(id); }

tools::DatabaseName ResolveDatabase(const RawOptions& raw, uint32_t id) {
    // --database wins over the ID's range; its text has already passed CLI11's IsMember against
    // the names DatabaseOptionNames builds from kAllDatabases.
    if (raw.database) return *tools::ParseDatabaseName(*raw.database);
    if (const auto database = tools::DatabaseForId(id)) return *database;
    throw Invalid("ID", *raw.id, "lies in no database's range; name one with --database");
}

Mode ChooseMode(const RawOptions& raw) {
    // DefineOptions makes the mode options exclude each other, so at most one is set and the order
    // here matters only in falling through to Ask.
    if (raw.explain) return Mode::Explain;
    if (raw.tree) return Mode::Tree;
    if (raw.dot) return Mode::Dot;
    if (raw.list) return Mode::List;
    if (raw.space) return Mode::Space;
    if (raw.diff) return Mode::Diff;
    if (raw.coverage) return Mode::Coverage;
    return Mode::Ask;
}

// --list, --space, --diff and --coverage cover every ID; all but --list may be narrowed to one.
bool NeedsId(Mode mode) {
    // Every other mode, Ask included, needs an ID.
    return mode != Mode::List && mode != Mode::Space && mode != Mode::Diff && mode != Mode::Coverage;
}

// The order of steps decides which error is reported when several are present, and some steps
// depend on earlier ones: ParseModel needs the library's kind, and the database needs the parsed
// ID. Slots, printer, time, measurement and buffer size are parsed for every mode.
Request BuildRequest(const RawOptions& raw) {
    Request request;
    request.mode = ChooseMode(raw);
    request.library = ParseLibrary(raw.library);
    if (raw.model) request.library.model = ParseModel(*raw.model, request.library);
    request.idGiven = raw.id.has_value();
    if (!raw.id && NeedsId(request.mode)) throw UsageError("an item ID is required (or --list, --space, --diff)");
    if (raw.id && request.mode == Mode::List) throw UsageError("--list lists every ID: give no ID");
    if (raw.id) {
        request.id = ParseId(*raw.id);
        // An internal ID gets no database unless --database is given, in which case it goes
        // through ResolveDatabase like any other ID.
        request.internal = IsInternalId(request.id) && !raw.database;
        if (!request.internal) request.database = ResolveDatabase(raw, request.id);
    }
    if (raw.diff) request.otherLibrary = ParseOtherLibrary(*raw.diff);
    request.acrossKinds = raw.acrossKinds;
    if (raw.json && (request.mode == Mode::Tree || request.mode == Mode::Dot || request.mode == Mode::Coverage)) {
        throw UsageError("--json: --tree, --dot and --coverage have no JSON form");
    }
    request.values = BuildValues(raw);
    request.strings = BuildStrings(raw);
    request.printer = BuildPrinter(raw);
    if (raw.time) request.time = ParseLocalTime(*raw.time);
    if (raw.measurement) request.measurement = ParseValue(*raw.measurement, "--measurement");
    if (raw.bufferSize) {
        // kMaxBufferSize, 16u << 20, is 16777216 bytes, the largest N accepted.
        request.bufferSize = ParseUnsigned(*raw.bufferSize, "--buffer-size", kMaxBufferSize);
    }
    request.format = ParseFormat(raw.format);
    request.json = raw.json;
    return request;
}

// The callback stores into the optional only when the option appears, so an option given as ""
// becomes an empty string that the parsers refuse instead of being taken as absent. target is
// captured by reference and must outlive parsing.
CLI::Option* AddOptional(CLI::App& app, const char* name, std::optional<std::string>& target,
                         const char* help) {
    const auto store = [&target](const std::string& text) { target = text; };
    return app.add_option_function<std::string>(name, store, help);
}

// The names --database accepts, in the order of the databases.
std::vector<std::string> DatabaseOptionNames() {
    std::vector<std::string> names;
    for (const tools::DatabaseName database : tools::kAllDatabases) names.emplace_back(tools::ToString(database));
    return names;
}

// Every option writes into raw by reference, so raw must outlive app.parse.
void DefineOptions(CLI::App& app, RawOptions& raw) {
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("xrbq ") + XRB_VERSION_FULL_TEXT);
    AddOptional(app, "ID", raw.id,
                "Item ID; an internal ID (0x5001 to 0x5FFF, or a name such as COMMAND_ID) is answered by "
                "xrbq's own walk, as no accessor asks it")
        ->type_name("ID");
    const auto explain = app.add_flag("--explain", raw.explain,
                                      "Show the walk that gave the answer, step by step, with source lines");
    const auto tree = app.add_flag("--tree", raw.tree, "Show the item's tree, indented, with source lines");
    const auto dot = app.add_flag("--dot", raw.dot, "Print the item's tree as Graphviz DOT");
    const auto list = app.add_flag("--list", raw.list,
                                   "List every ID of the library: database, kind of answer, slots read");
    const auto space = app.add_flag("--space", raw.space,
                                    "Ask every ID (or the one given) under every setting its tree tells "
                                    "apart, one line each, and check --explain against the library");
    const auto diff = AddOptional(app, "--diff", raw.diff,
                                  "Ask this and another build of the library over the settings space and "
                                  "print every answer that differs")
                          ->type_name("LIBRARY");
    app.add_flag("--across-kinds", raw.acrossKinds,
                 "Let --diff compare the kernel-mode library with the user-mode one")
        ->needs(diff);
    const auto coverage = app.add_flag("--coverage", raw.coverage,
                                       "Walk the settings space of every ID and show which source lines "
                                       "no setting reaches");
    // Each mode option excludes every other, so CLI11 rejects two modes together before
    // BuildRequest runs.
    const std::vector<CLI::Option*> modes = {explain, tree, dot, list, space, diff, coverage};
    for (CLI::Option* mode : modes) {
        for (CLI::Option* other : modes) {
            if (other != mode) mode->excludes(other);
        }
    }
    app.add_option("--library", raw.library, "kernel or user (the model's kernel-mode or user-mode library) or a library file")
        ->type_name("kernel|user|PATH")
        ->capture_default_str();
    AddOptional(app, "--model", raw.model, "The model whose library to ask, among those this build made; default: the shipped one")
        ->type_name("NAME");
    AddOptional(app, "--database", raw.database,
                "Database to ask; default: the one whose range holds ID")
        ->check(CLI::IsMember(DatabaseOptionNames()));
    // allow_extra_args(false) makes each --value take one SLOT=VALUE; more slots need the option
    // repeated, and --string, --null-string and --printer-data work the same way.
    app.add_option("--value", raw.sparseValues, "Set value slot SLOT (repeatable)")
        ->type_name("SLOT=VALUE")
        ->allow_extra_args(false);
    AddOptional(app, "--values", raw.denseValues, "Value slots 0, 1, 2, ... in order")
        ->type_name("V0,V1,...");
    AddOptional(app, "--value-count", raw.valueCount, "Give exactly N value slots")->type_name("N");
    app.add_option("--string", raw.strings, "Set string slot SLOT (repeatable)")
        ->type_name("SLOT=TEXT")
        ->allow_extra_args(false);
    app.add_option("--null-string", raw.nullStrings,
                   "Make string slot SLOT a null pointer (repeatable)")
        ->type_name("SLOT")
        ->allow_extra_args(false);
    AddOptional(app, "--string-count", raw.stringCount, "Give exactly N string slots")
        ->type_name("N");
    CLI::Option* printer = AddOptional(app, "--printer", raw.printer,
                                       "Add this printer to the host and name it in the context")
                               ->type_name("NAME");
    app.add_flag("--handle", raw.passHandle,
                 "Pass the printer's handle in hPrinter instead of its name")
        ->needs(printer);
    app.add_option("--printer-data", raw.printerData, "Store a configuration value of the printer")
        ->type_name("NAME=VALUE|NAME=hex:DIGITS")
        ->allow_extra_args(false)
        ->needs(printer);
    AddOptional(app, "--time", raw.time, "Freeze the host clock at this local time")
        ->type_name("YYYY-MM-DDTHH:MM:SS");
    AddOptional(app, "--measurement", raw.measurement,
                "Measurement system the locale answers; -1: the read fails")
        ->type_name("N");
    AddOptional(app, "--buffer-size", raw.bufferSize, "Make one call with a buffer of N bytes")
        ->type_name("N");
    app.add_option("--format", raw.format, "How to show the value")
        ->check(CLI::IsMember({"auto", "text", "ints", "hex"}))
        ->capture_default_str();
    app.add_flag("--json", raw.json, "Print one JSON object");
}

}  // namespace

// Parses and builds inside one try, so both CLI11's errors and BuildRequest's UsageError reach the
// same handling. The third field holds what CLI11 writes to its output stream and the fourth what
// it writes to its error stream; a plain usage error goes in the fourth, a JSON one in the third.
CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CLI::App app(kDescription, "xrbq");
    RawOptions raw;
    DefineOptions(app, raw);
    std::string problem;
    try {
        app.parse(argc, argv);
        return {BuildRequest(raw), kExitOk, {}, {}};
    } catch (const CLI::ParseError& error) {
        // Exit code 0 marks --help or --version: app.exit writes their text to the two streams
        // captured here, and the run ends with kExitOk but no request.
        if (error.get_exit_code() == 0) {
            std::ostringstream out;
            std::ostringstream errors;
            app.exit(error, out, errors);
            return {std::nullopt, kExitOk, out.str(), errors.str()};
        }
        problem = error.what();
    } catch (const UsageError& error) {
        problem = error.what();
    }
    // argv is scanned directly, since a failed parse may have stopped before storing --json in
    // raw.
    const bool json = std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::string_view(arg) == "--json"; });
    if (json) return {std::nullopt, kExitUsage, ErrorJson("usage error", "xrbq: " + problem), {}};
    return {std::nullopt, kExitUsage, {}, "xrbq: " + problem + "\nRun with --help for more information.\n"};
}

}  // namespace xrb::xrbq
