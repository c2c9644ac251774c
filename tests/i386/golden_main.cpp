// Asks the i386 DLLs, under the CPU emulator, every answer of the golden files: the whole settings
// space of each library, as `xrbq --space` asked the Linux libraries for them. Each line names
// its settings as xrbq options, and the answer is compared with the line's status, size word and
// value (or its FNV-1a checksum), asked on the clock and locale of the settings space. The shipped
// code is thereby proved to answer as the libraries that the golden files were written from.
//   i386_golden <folder of the i386 DLLs> <folder of vxkk7120.txt and vxmk7120.txt>

#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/i386/guest_library.h"
#include "tools/loader/library.h"
#include "tools/xrbq/settings_space.h"
#include "xrb/host.h"

namespace xrb::i386 {
namespace {

using Bytes = std::vector<uint8_t>;

// Longer values are written as their size and checksum in the golden files.
constexpr size_t kLongestValueInFull = 32;
// Differences printed before the rest are only counted.
constexpr int kDifferencesShown = 20;
constexpr uint8_t kBufferFill = 0xA5;

struct GoldenFile {
    const char* dll;
    const char* golden;
    test::LibraryKind kind;
};
constexpr GoldenFile kGoldenFiles[] = {{"VXKK7120.DLL", "vxkk7120.txt", test::LibraryKind::Kernel},
                                       {"VXMK7120.DLL", "vxmk7120.txt", test::LibraryKind::User}};

// The words of a command line as a POSIX shell splits them: blanks apart, single quotes kept
// together, \' between quoted parts.
std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\'') quoted = false;
            else word += c;
        } else if (c == '\'') {
            quoted = inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ') {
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
    std::optional<std::u16string> printer;
    bool passHandle = false;  // hPrinter carries the printer's handle instead of printerName its name
    std::vector<std::pair<std::u16string, Bytes>> printerData;
};

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// "<slot>=<text>" split at its first '='.
std::pair<size_t, std::string> SlotAndText(const std::string& word) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) throw std::runtime_error("not <slot>=<value>: " + word);
    return {std::stoul(word.substr(0, equals)), word.substr(equals + 1)};
}

Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Reads one option with its argument into `query`.
void ReadOption(const std::string& option, const std::string& argument, GoldenQuery& query) {
    if (option == "--value-count") {
        query.values.resize(std::stoul(argument));
    } else if (option == "--value") {
        const auto [slot, value] = SlotAndText(argument);
        query.values.at(slot) = static_cast<int32_t>(std::stol(value));
    } else if (option == "--string-count") {
        query.strings.assign(std::stoul(argument), std::string());
    } else if (option == "--string") {
        const auto [slot, text] = SlotAndText(argument);
        query.strings.at(slot) = text;
    } else if (option == "--null-string") {
        query.strings.at(std::stoul(argument)) = std::nullopt;
    } else if (option == "--printer") {
        query.printer = Wide(argument);
    } else if (option == "--printer-data") {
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
    query.id = static_cast<uint32_t>(std::stoul(words[0]));
    for (size_t i = 1; i < words.size(); ++i) {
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
    GoldenContext(const GoldenQuery& query, void* printer) : values_(query.values) {
        for (const auto& text : query.strings) strings_.push_back(text ? text->c_str() : nullptr);
        context_.valueCount = static_cast<uint32_t>(values_.size());
        context_.values = values_.empty() ? nullptr : values_.data();
        context_.stringCount = static_cast<uint32_t>(strings_.size());
        context_.strings = strings_.empty() ? nullptr : strings_.data();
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

std::string ValueText(const Bytes& value) {
    char text[32];
    if (value.size() > kLongestValueInFull) {
        uint64_t hash = 0xcbf29ce484222325u;
        for (const uint8_t byte : value) hash = (hash ^ byte) * 0x100000001b3u;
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
std::string AnswerText(GuestLibrary& library, const GoldenQuery& query) {
    const GoldenContext context(query, PrepareHost(query));
    const test::Access access = library.accessor(query.id);
    if (!access) throw std::runtime_error("no accessor for ID " + std::to_string(query.id));
    uint32_t size = 0;
    int32_t status = access(query.id, context.get(), 0, nullptr, &size);
    Bytes value;
    if (status == DBR_MORE_DATA) {
        Bytes buffer(size, kBufferFill);
        status = access(query.id, context.get(), static_cast<uint32_t>(buffer.size()), buffer.data(), &size);
        value.assign(buffer.begin(), buffer.begin() + std::min<size_t>(size, buffer.size()));
    }
    std::string text(tools::StatusName(status));
    if (status == DBR_OK || status == DBR_MORE_DATA) text += " " + std::to_string(size);
    if (status == DBR_OK) text += " " + ValueText(value);
    for (const std::string& fault : library.TakeFaults()) text += " (fault: " + fault + ")";
    if (xrbhost_live_allocations() != 0 || xrbhost_open_printers() != 0) text += " (left allocations or printers)";
    return text;
}

// Every line of one golden file against one DLL; the number of lines that differ.
int CheckGoldenFile(const std::string& dlls, const std::string& goldenFolder, const GoldenFile& file) {
    std::string error;
    const std::optional<PeImage> image = ReadImage(dlls + "/" + file.dll, error);
    GuestLibrary library;
    if (!image || !library.Load(*image, image->preferredBase(), error)) throw std::runtime_error(error);
    std::ifstream golden(goldenFolder + "/" + file.golden);
    if (!golden) throw std::runtime_error("cannot read " + goldenFolder + "/" + file.golden);
    int lines = 0, differences = 0;
    for (std::string line; std::getline(golden, line); ++lines) {
        const size_t arrow = line.find(" => ");
        const std::string expected = arrow == std::string::npos ? "" : line.substr(arrow + 4);
        const std::string actual = AnswerText(library, ReadQuery(line.substr(0, arrow)));
        if (actual == expected) continue;
        if (++differences <= kDifferencesShown)
            std::printf("%s differs: %s\n  i386 DLL: %s\n", file.dll, line.c_str(), actual.c_str());
    }
    std::printf("%s: %d answers of %s, %d differ\n", file.dll, lines, file.golden, differences);
    return differences;
}

}  // namespace
}  // namespace xrb::i386

int main(int argc, char** argv) {
    using namespace xrb::i386;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder of the i386 DLLs> <folder of the golden files>\n", argv[0]);
        return 2;
    }
    try {
        int differences = 0;
        for (const GoldenFile& file : kGoldenFiles) differences += CheckGoldenFile(argv[1], argv[2], file);
        return differences == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "i386_golden: %s\n", error.what());
        return 1;
    }
}
