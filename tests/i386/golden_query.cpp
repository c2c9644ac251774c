/*
 * Turns the options part of a golden line into one call pair of a DLL accessor and writes the
 * answer as the golden files do. The options are split into shell words and read into a
 * GoldenQuery. PrepareHost then sets up the host, and GoldenContext builds the QueryContext the
 * accessor reads. AnswerTo calls once with no buffer, calls again on DBR_MORE_DATA, and appends
 * any fault or leftover allocation or printer, so each of these makes the line differ from its
 * expected text.
 */
#include "tests/i386/golden_query.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tools/loader/library.h"
#include "tools/xrbq/settings_space.h"
#include "xrb/host.h"

namespace xrb::i386 {
namespace {

using Bytes = std::vector<uint8_t>;

// Longer values are written as their size and checksum in the golden files.
constexpr size_t kLongestValueInFull = 32;
// Fills the buffer of the second call. ValueText prints bytes up to the size word, so any reported
// byte the DLL did not write shows up as a5.
constexpr uint8_t kBufferFill = 0xA5;

// The words of a command line as a POSIX shell splits them: blanks apart, single quotes kept
// together, \' between quoted parts.
std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // inWord records that a word has begun even while it is still empty, so a quoted '' yields an
    // empty word instead of nothing.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\'') quoted = false;
            else word += c;
        } else if (c == '\'') {
            quoted = inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            // A backslash takes the next character as it is, so 'it'\''s' gives it's; a backslash
            // that ends the line falls through to the last branch and is kept.
            word += line[++i];
            inWord = true;
        } else if (c == ' ') {
            // std::exchange hands the word over and leaves it empty for the next one.
            if (inWord) words.push_back(std::exchange(word, {}));
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// The settings of one golden line, as the options of `xrbq --space` give them.
struct GoldenQuery {
    uint32_t id = 0;
    std::vector<int32_t> values;
    std::vector<std::optional<std::string>> strings;  // nullopt: a null pointer in that slot
    // nullopt: no host printer is added, and the context gets neither a handle nor a name.
    std::optional<std::u16string> printer;
    bool passHandle = false;  // hPrinter carries the printer's handle instead of printerName its name
    std::vector<std::pair<std::u16string, Bytes>> printerData;
};

// One char16_t per char, taken by value.
std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// "<slot>=<text>" split at its first '='.
std::pair<size_t, std::string> SlotAndText(const std::string& word) {
    // The split is at the first '=', so "2=a=b" gives slot 2 and text "a=b"; a slot that is not a
    // number makes std::stoul throw.
    const size_t equals = word.find('=');
    if (equals == std::string::npos) throw std::runtime_error("not <slot>=<value>: " + word);
    return {std::stoul(word.substr(0, equals)), word.substr(equals + 1)};
}

// Two hex digits per byte, so "0a01" gives {0x0a, 0x01}; a last unpaired digit is ignored, and an
// empty text gives no bytes.
Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Reads one option with its argument into `query`.
void ReadOption(const std::string& option, const std::string& argument, GoldenQuery& query) {
    // The count options must come before their slot options, because --value, --string and
    // --null-string use at(), which throws for a slot past the count.
    if (option == "--value-count") {
        query.values.resize(std::stoul(argument));
    } else if (option == "--value") {
        const auto [slot, value] = SlotAndText(argument);
        query.values.at(slot) = static_cast<int32_t>(std::stol(value));
    } else if (option == "--string-count") {
        // Every slot starts as an empty text, not a null pointer.
        query.strings.assign(std::stoul(argument), std::string());
    } else if (option == "--string") {
        const auto [slot, text] = SlotAndText(argument);
        query.strings.at(slot) = text;
    } else if (option == "--null-string") {
        query.strings.at(std::stoul(argument)) = std::nullopt;
    } else if (option == "--printer") {
        query.printer = Wide(argument);
    } else if (option == "--printer-data") {
        // Splits at the first "=hex:" and skips its 5 characters, so "Port=hex:0100" gives the
        // name u"Port" and the bytes {0x01, 0x00}.
        const size_t equals = argument.find("=hex:");
        if (equals == std::string::npos) throw std::runtime_error("not <name>=hex:<bytes>: " + argument);
        query.printerData.emplace_back(Wide(argument.substr(0, equals)), FromHex(argument.substr(equals + 5)));
    } else {
        throw std::runtime_error("an option golden lines do not have: " + option);
    }
}

GoldenQuery ReadQuery(const std::string& options) {
    const std::vector<std::string> words = ShellWords(options);
    if (words.empty()) throw std::runtime_error("an empty golden line");
    GoldenQuery query;
    // The first word is the ID in decimal; the options that follow are applied in order.
    query.id = static_cast<uint32_t>(std::stoul(words[0]));
    for (size_t i = 1; i < words.size(); ++i) {
        // --handle is the only option without an argument; every other option takes the following
        // word.
        if (words[i] == "--handle") {
            query.passHandle = true;
        } else if (i + 1 < words.size()) {
            ReadOption(words[i], words[i + 1], query);
            ++i;
        } else {
            throw std::runtime_error(words[i] + " without its argument: " + options);
        }
    }
    return query;
}

// The caller's context of a golden query, with what it points to.
class GoldenContext {
public:
    // context_ points into values_, strings_ and the query's own texts, so the query must outlive
    // this object, and a copy would still point into the original's vectors.
    GoldenContext(const GoldenQuery& query, void* printer) : values_(query.values) {
        std::transform(query.strings.begin(), query.strings.end(), std::back_inserter(strings_),
                       [](const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; });
        context_.valueCount = static_cast<uint32_t>(values_.size());
        context_.values = values_.empty() ? nullptr : values_.data();
        context_.stringCount = static_cast<uint32_t>(strings_.size());
        context_.strings = strings_.empty() ? nullptr : strings_.data();
        // With --handle, hPrinter gets the handle PrepareHost returned, or null without --printer;
        // with neither option, both fields stay zero from context_{}.
        if (query.passHandle) context_.hPrinter = printer;
        else if (query.printer) context_.printerName = query.printer->c_str();
    }
    const QueryContext* get() const { return &context_; }

private:
    std::vector<int32_t> values_;
    std::vector<const char*> strings_;
    QueryContext context_{};
};

// The host as the settings space saw it: its clock and locale, and the query's printer.
void* PrepareHost(const GoldenQuery& query) {
    // Each query resets the host first, then sets the settings space's clock and measurement
    // system, and then adds its printer.
    xrbhost_reset();
    const xrbq::LocalTime& time = xrbq::kSpaceEnvironment.time;
    xrbhost_set_local_time(time.year, time.month, time.day, time.hour, time.minute, time.second);
    xrbhost_set_measurement_system(xrbq::kSpaceEnvironment.measurement);
    if (!query.printer) return nullptr;
    void* printer = xrbhost_add_printer(query.printer->c_str());
    for (const auto& [name, data] : query.printerData)
        xrbhost_set_printer_data(printer, name.c_str(), data.data(), static_cast<uint32_t>(data.size()));
    return printer;
}

// Values above 32 bytes become a 64-bit FNV-1a checksum; shorter ones become lowercase hex, so
// {0x01, 0xff} gives "01ff", and an empty value gives "-". The prefix, 16 digits and NUL take 25
// of the 32 chars.
std::string ValueText(const Bytes& value) {
    char text[32];
    if (value.size() > kLongestValueInFull) {
        const uint64_t hash = std::accumulate(value.begin(), value.end(), uint64_t{0xcbf29ce484222325u},
                                              [](uint64_t sum, uint8_t byte) { return (sum ^ byte) * 0x100000001b3u; });
        std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
        return text;
    }
    std::string out;
    for (const uint8_t byte : value) {
        std::snprintf(text, sizeof text, "%02x", byte);
        out += text;
    }
    return out.empty() ? "-" : out;
}

// The answer as a golden line writes it after "=>": the size protocol of a caller that does not
// know the size, the size word starting at the size it was told.
std::string AnswerTo(GuestLibrary& library, const GoldenQuery& query) {
    // PrepareHost must run before the context is built, because the printer handle it returns goes
    // into hPrinter.
    const GoldenContext context(query, PrepareHost(query));
    const test::Access access = library.accessor(query.id);
    if (!access) throw std::runtime_error("no accessor for ID " + std::to_string(query.id));
    uint32_t size = 0;
    // Any first status other than DBR_MORE_DATA ends the exchange; a DBR_OK here is written with
    // its size and "-" as the value.
    int32_t status = access(query.id, context.get(), 0, nullptr, &size);
    Bytes value;
    if (status == DBR_MORE_DATA) {
        Bytes buffer(size, kBufferFill);
        status = access(query.id, context.get(), static_cast<uint32_t>(buffer.size()), buffer.data(), &size);
        // The value is cut to the smaller of the reported size and the buffer: with an 8-byte
        // buffer and a size of 6, six bytes are kept.
        value.assign(buffer.begin(), buffer.begin() + std::min<size_t>(size, buffer.size()));
    }
    std::string text(tools::StatusName(status));
    // A size is written for DBR_OK and DBR_MORE_DATA, where the second call still found the buffer
    // too small; a value is written only for DBR_OK.
    if (status == DBR_OK || status == DBR_MORE_DATA) text += " " + std::to_string(size);
    if (status == DBR_OK) text += " " + ValueText(value);
    for (const std::string& fault : library.TakeFaults()) text += " (fault: " + fault + ")";
    if (xrbhost_live_allocations() != 0 || xrbhost_open_printers() != 0) text += " (left allocations or printers)";
    return text;
}

}  // namespace

// Splits at the first " => " and skips its 4 characters: "5 --value-count 1 => DBR_OK 4 01000000"
// gives the options "5 --value-count 1" and the expected text "DBR_OK 4 01000000".
GoldenLine SplitGoldenLine(const std::string& line) {
    const size_t arrow = line.find(" => ");
    if (arrow == std::string::npos) throw std::runtime_error("a golden line without \" => \": " + line);
    return {line.substr(0, arrow), line.substr(arrow + 4)};
}

// A malformed line throws while it is read, before the DLL is asked.
std::string AnswerText(GuestLibrary& library, const std::string& options) { return AnswerTo(library, ReadQuery(options)); }

}  // namespace xrb::i386
