// Counts the instructions each i386 DLL executes for the benchmark's queries, group by group,
// under the CPU emulator: the instructions inside the DLL's image, its import stubs left out, as
// callgrind's "own" count leaves out the host stand-in on Linux. Every answer must be the one the
// x86-64 library gave to the benchmark; bench/run.sh --i386 puts the counts beside callgrind's.
//   i386_bench <folder of the i386 DLLs> <group file of query_bench --write-groups> [profile file]
// Prints one line per group: its name, then for VXKK7120 and for VXMK7120 the queries asked and
// the instructions they executed, tab-separated. With a profile file it also writes there, per
// group and DLL, the queries asked ("queries", group, DLL, count) and how often each address was
// executed ("address", group, DLL, address, count), tab-separated, for bench/i386_profile.py.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/model_constants.h"
#include "tests/i386/guest_library.h"
#include "xrb/host.h"

namespace xrb::i386 {
namespace {

using Bytes = std::vector<uint8_t>;

using nlohmann::json;

constexpr const char* kLibraryFiles[] = {"VXKK7120", "VXMK7120"};

// A loaded DLL, counting, with the printers its queries need.
struct Subject {
    GuestLibrary library;
    std::map<std::map<uint32_t, int32_t>, void*> printers;  // by the values they hold
    std::unordered_map<uint32_t, uint64_t>* profile = nullptr;  // the counted calls' addresses, if wanted
};

struct Tally {
    uint64_t queries = 0;
    uint64_t instructions = 0;
};

std::string Hex(const Bytes& bytes) {
    std::string hex;
    char digits[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

// The DLL's own name for a printer-data number (a wide text), from its Root database.
std::u16string ValueName(GuestLibrary& library, uint32_t number) {
    const auto slot = static_cast<int32_t>(number);
    QueryContext context{};
    context.valueCount = 1;
    context.values = &slot;
    std::vector<char16_t> name(256);
    uint32_t size = 0;
    const int32_t status = library.accessor(PRINTER_DATA_NAMES_ID)(
        PRINTER_DATA_NAMES_ID, &context, static_cast<uint32_t>(name.size() * 2), name.data(), &size);
    if (status != DBR_OK) throw std::runtime_error("no name for printer-data number " + std::to_string(number));
    return {name.data()};
}

void* PrinterWith(Subject& subject, const json& printerData) {
    std::map<uint32_t, int32_t> values;
    for (const auto& [number, value] : printerData.items()) values[static_cast<uint32_t>(std::stoul(number))] = value;
    if (values.empty()) return nullptr;
    void*& printer = subject.printers[values];
    if (printer != nullptr) return printer;
    const std::string key = printerData.dump();
    const std::u16string name = u"bench printer " + std::u16string(key.begin(), key.end());
    printer = xrbhost_add_printer(name.c_str());
    for (const auto& [number, value] : values)
        xrbhost_set_printer_data(printer, ValueName(subject.library, number).c_str(), &value, sizeof value);
    return printer;
}

// Asks one query with the size protocol and compares both calls with the recorded answer; the
// instructions it took, or an error.
uint64_t AskCounted(Subject& subject, const json& query, uint8_t fill) {
    std::vector<int32_t> values = query["values"];
    std::vector<std::string> texts = query["strings"];
    std::vector<const char*> strings;
    std::transform(texts.begin(), texts.end(), std::back_inserter(strings), [](const std::string& text) { return text.c_str(); });
    QueryContext context{};
    context.valueCount = static_cast<uint32_t>(values.size());
    context.values = values.empty() ? nullptr : values.data();
    context.stringCount = static_cast<uint32_t>(strings.size());
    context.strings = strings.empty() ? nullptr : strings.data();
    context.hPrinter = PrinterWith(subject, query["printerData"]);

    const uint32_t id = query["id"];
    const test::Access access = subject.library.accessor(id);
    // Only the two calls are counted and profiled, not the printer's making above.
    const uint64_t before = subject.library.instructionsCounted();
    subject.library.machine().ProfileInstructions(subject.profile);
    json answer{{"sizingStatus", 0}, {"neededSize", 0}, {"status", 0}, {"sizeOut", 0}, {"bytes", ""}};
    uint32_t needed = 0;
    const int32_t sizing = access(id, &context, 0, nullptr, &needed);
    answer["sizingStatus"] = sizing;
    answer["neededSize"] = needed;
    answer["status"] = sizing;
    if (sizing == DBR_MORE_DATA) {
        Bytes buffer(needed, fill);
        uint32_t sizeOut = 0;
        answer["status"] = access(id, &context, needed, buffer.data(), &sizeOut);
        answer["sizeOut"] = sizeOut;
        answer["bytes"] = Hex(buffer);
    }
    const uint64_t instructions = subject.library.instructionsCounted() - before;
    subject.library.machine().ProfileInstructions(nullptr);
    for (const std::string& fault : subject.library.TakeFaults()) throw std::runtime_error(fault);
    if (answer != query["answer"])
        throw std::runtime_error("the answer differs from the x86-64 library's: " + query.dump() + "\n  i386: " + answer.dump());
    return instructions;
}

json ReadGroups(const char* file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(std::string("cannot read ") + file);
    return json::parse(in);
}

// Adds one group's executions per address to the profile file, and starts the next group afresh.
void WriteProfile(std::FILE* out, const std::string& group, const std::map<std::string, Tally>& tallies,
                  std::map<std::string, std::unordered_map<uint32_t, uint64_t>>& profiles) {
    for (auto& [name, profile] : profiles) {
        const auto tally = tallies.find(name);
        const uint64_t queries = tally == tallies.end() ? 0 : tally->second.queries;
        std::fprintf(out, "queries\t%s\t%s\t%llu\n", group.c_str(), name.c_str(), static_cast<unsigned long long>(queries));
        const std::map<uint32_t, uint64_t> ordered(profile.begin(), profile.end());
        for (const auto& [address, count] : ordered)
            std::fprintf(out, "address\t%s\t%s\t%08x\t%llu\n", group.c_str(), name.c_str(), address,
                         static_cast<unsigned long long>(count));
        profile.clear();
    }
}

int Run(const std::string& folder, const char* groupFile, const char* profileFile) {
    const json document = ReadGroups(groupFile);
    const std::vector<uint16_t> clock = document["clock"];
    xrbhost_reset();
    xrbhost_set_local_time(clock.at(0), clock.at(1), clock.at(2), clock.at(3), clock.at(4), clock.at(5));
    std::map<std::string, std::unique_ptr<Subject>> subjects;
    for (const char* name : kLibraryFiles) {
        std::string error;
        const std::optional<PeImage> image = ReadImage(folder + "/" + name + ".DLL", error);
        auto subject = std::make_unique<Subject>();
        if (!image || !subject->library.Load(*image, image->preferredBase(), error)) throw std::runtime_error(error);
        subject->library.CountInstructions();
        subjects[name] = std::move(subject);
    }
    std::map<std::string, std::unordered_map<uint32_t, uint64_t>> profiles;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> profileOut(nullptr, std::fclose);
    if (profileFile != nullptr) {
        profileOut.reset(std::fopen(profileFile, "w"));
        if (!profileOut) throw std::runtime_error(std::string("cannot write ") + profileFile);
        for (const char* name : kLibraryFiles) subjects.at(name)->profile = &profiles[name];
    }
    for (const json& group : document["groups"]) {
        std::map<std::string, Tally> tallies;
        for (const json& query : group["queries"]) {
            Tally& tally = tallies[query["library"]];
            tally.instructions += AskCounted(*subjects.at(query["library"]), query, document["fill"]);
            ++tally.queries;
        }
        std::printf("%s", group["name"].get<std::string>().c_str());
        for (const char* name : kLibraryFiles) std::printf("\t%llu\t%llu", static_cast<unsigned long long>(tallies[name].queries),
                                                           static_cast<unsigned long long>(tallies[name].instructions));
        std::printf("\n");
        if (profileOut) WriteProfile(profileOut.get(), group["name"], tallies, profiles);
    }
    return 0;
}

}  // namespace
}  // namespace xrb::i386

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <folder of the i386 DLLs> <group file> [profile file]\n", argv[0]);
        return 2;
    }
    try {
        return xrb::i386::Run(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "i386_bench: %s\n", error.what());
        return 1;
    }
}
