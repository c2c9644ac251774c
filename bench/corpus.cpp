/*
 * Reads each library's corpus JSON into Query objects whose QueryContexts point into storage the
 * Query owns, then asks every query once through the library's accessor and keeps the result as
 * its recorded answer. LoadLibrary sizes the value and string slot arrays once per library, so
 * every query of one library carries arrays of the same length, with unset slots at 0 or empty. A
 * PrinterPool per library makes the printers that printer-data settings need. Ask carries out the
 * two-call size protocol. The recorded answers are then written out or compared by key, plain
 * queries first, then composite ones.
 */
#include "bench/corpus.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "xrb/host.h"

namespace xrb::bench {
namespace {

using nlohmann::json;
using tools::DatabaseName;

// The Root item that names the configuration value of each printer-data number.
constexpr uint32_t kPrinterDataNamesId = 8;

// Throws here rather than handing json::parse an unopened stream; a malformed file still throws
// from the parser.
json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return json::parse(in);
}

// Every value slot the settings of a library's corpus name, plus the ones below them.
size_t SlotCount(const json& queries, const char* field) {
    // The highest slot number any query names, plus one: slots "0" and "3" give 4. An empty list,
    // or one that names no slots, gives 0.
    size_t count = 0;
    for (const json& query : queries)
        for (const auto& [slot, value] : query[field].items()) count = std::max<size_t>(count, std::stoul(slot) + 1);
    return count;
}

// Printers with the configuration values that printer-data settings ask for, made on demand:
// one printer per distinct set of values.
class PrinterPool {
public:
    explicit PrinterPool(tools::Accessor rootAccess) : rootAccess_(rootAccess) {}

    void* PrinterWith(const json& printerData) {
        // No printer-data settings means no printer, so the context's hPrinter stays null.
        if (printerData.empty()) return nullptr;
        // The JSON text is the cache key, so queries that ask for the same values share one
        // printer; nlohmann objects keep their keys sorted, so the key order in the corpus does
        // not matter.
        const std::string key = printerData.dump();
        if (auto found = printers_.find(key); found != printers_.end()) return found->second;
        // Each byte of the key is widened to one char16_t, so the printer's name spells out its
        // settings.
        const std::u16string name = u"bench printer " + std::u16string(key.begin(), key.end());
        void* printer = xrbhost_add_printer(name.c_str());
        for (const auto& [number, value] : printerData.items()) {
            const int32_t stored = value.get<int32_t>();
            // Each value is stored as a 4-byte integer under the library's own name for its
            // number.
            xrbhost_set_printer_data(printer, ValueName(std::stoul(number)).c_str(), &stored, sizeof stored);
        }
        printers_.emplace(key, printer);
        return printer;
    }

private:
    // The library's own name for a printer-data number (a wide text).
    std::u16string ValueName(uint32_t number) const {
        // The number goes in as the single value slot of the Root query.
        const int32_t slots[] = {static_cast<int32_t>(number)};
        QueryContext context{};
        context.valueCount = 1;
        context.values = slots;
        std::vector<char16_t> name(256);
        uint32_t size = 0;
        // The size is given in bytes: twice the 256 wide characters.
        const int32_t status = rootAccess_(kPrinterDataNamesId, &context, static_cast<uint32_t>(name.size() * 2),
                                           name.data(), &size);
        if (status != DBR_OK) throw std::runtime_error(fmt::format("no name for printer-data number {}", number));
        // The name ends at the first zero character.
        return std::u16string(name.data());
    }

    tools::Accessor rootAccess_;
    std::map<std::string, void*> printers_;
};

std::unique_ptr<Query> MakeQuery(const std::string& library, const tools::Library& loaded, uint32_t id,
                                 const json& settings, size_t valueSlots, size_t stringSlots, PrinterPool& printers) {
    // No query is made for an ID that maps to no database, or whose database this library has no
    // accessor for; callers skip the null.
    const auto database = tools::DatabaseForId(id);
    if (!database || loaded.accessor(*database) == nullptr) return nullptr;
    auto query = std::make_unique<Query>();
    query->library = library;
    query->database = *database;
    query->id = id;
    query->composite = IsCompositeId(id);
    query->access = loaded.accessor(*database);
    // Slots the settings leave out read 0. SlotCount counted these same settings, so every slot
    // number falls inside the vector.
    query->values.assign(valueSlots, 0);
    for (const auto& [slot, value] : settings["values"].items()) query->values[std::stoul(slot)] = value.get<int32_t>();
    query->stringStorage.assign(stringSlots, "");
    for (const auto& [slot, text] : settings["strings"].items()) query->stringStorage[std::stoul(slot)] = text.get<std::string>();
    // The pointers point into stringStorage, which is not resized after this, so they stay valid
    // for the context.
    for (const std::string& text : query->stringStorage) query->strings.push_back(text.c_str());
    query->context.valueCount = static_cast<uint32_t>(query->values.size());
    // An empty array is passed as a null pointer with a count of 0.
    query->context.values = query->values.empty() ? nullptr : query->values.data();
    query->context.stringCount = static_cast<uint32_t>(query->strings.size());
    query->context.strings = query->strings.empty() ? nullptr : query->strings.data();
    // The map filled below keeps the same values for the group file.
    query->context.hPrinter = printers.PrinterWith(settings["printerData"]);
    for (const auto& [number, value] : settings["printerData"].items())
        query->printerData[static_cast<uint32_t>(std::stoul(number))] = value.get<int32_t>();
    // Because it includes the settings text, the key tells apart queries of one ID in answer files
    // and messages.
    query->key = fmt::format("{} {} {}", library, id, settings.dump());
    return query;
}

void LoadLibrary(const std::filesystem::path& file, const tools::Library& loaded, Corpus& corpus) {
    const json document = ReadJson(file);
    const std::string library = document["library"];
    const json& queries = document["queries"];
    const json& composites = document["composites"];
    // Both lists share one slot count, so a composite's context is as long as a plain one of the
    // same library.
    const size_t valueSlots = std::max(SlotCount(queries, "values"), SlotCount(composites, "values"));
    const size_t stringSlots = std::max(SlotCount(queries, "strings"), SlotCount(composites, "strings"));
    // Printer-data names are looked up in the Root database.
    PrinterPool printers(loaded.accessor(DatabaseName::Root));
    for (const json& settings : queries) {
        auto query = MakeQuery(library, loaded, settings["id"], settings, valueSlots, stringSlots, printers);
        // A composite ID listed among the plain queries is dropped: composites come only from
        // their own list, with the settings made for them.
        if (query != nullptr && !query->composite) corpus.plain.push_back(std::move(query));
    }
    for (const json& settings : composites) {
        auto query = MakeQuery(library, loaded, settings["id"], settings, valueSlots, stringSlots, printers);
        if (query != nullptr) corpus.composite.push_back(std::move(query));
    }
}

json AnswerJson(const Query& query) {
    const Answer& a = query.answer;
    std::string hex;
    // Two lowercase hex digits per byte: {0xA5, 0x01} gives "a501".
    for (uint8_t byte : a.bytes) hex += fmt::format("{:02x}", byte);
    return {{"key", query.key},     {"sizingStatus", a.sizingStatus}, {"neededSize", a.neededSize},
            {"status", a.status},   {"sizeOut", a.sizeOut},           {"bytes", hex}};
}

template <typename Action>
void ForEachQuery(const Corpus& corpus, Action action) {
    // Plain queries come first, then composite ones; this is also the order of the saved answer
    // file.
    for (const auto* list : {&corpus.plain, &corpus.composite})
        for (const auto& query : *list) action(*query);
}

}  // namespace

Answer Ask(const Query& query, std::vector<uint8_t>& buffer) {
    Answer answer;
    // The sizing call gets no buffer and a size of 0, and reports the size it needs through
    // neededSize.
    answer.sizingStatus = query.access(query.id, &query.context, 0, nullptr, &answer.neededSize);
    answer.status = answer.sizingStatus;
    // Any other sizing status is the whole answer: sizeOut stays 0 and bytes stays empty.
    if (answer.sizingStatus != DBR_MORE_DATA) return answer;
    // Only the needed bytes are filled with kAnswerFill, so bytes the library leaves alone show up
    // in the record as that value.
    std::fill(buffer.begin(), buffer.begin() + answer.neededSize, kAnswerFill);
    answer.status = query.access(query.id, &query.context, answer.neededSize, buffer.data(), &answer.sizeOut);
    answer.bytes.assign(buffer.begin(), buffer.begin() + answer.neededSize);
    return answer;
}

Corpus LoadCorpus(const std::filesystem::path& directory, const tools::Library& kernel, const tools::Library& user) {
    Corpus corpus;
    LoadLibrary(directory / "corpus_vxkk7120.json", kernel, corpus);
    LoadLibrary(directory / "corpus_vxmk7120.json", user, corpus);
    // One mebibyte is used while recording; Ask touches only the first neededSize bytes of it.
    std::vector<uint8_t> buffer(1u << 20);
    // Each query is asked once here, and its result is kept as the answer that later runs are
    // checked against.
    ForEachQuery(corpus, [&](Query& query) { query.answer = Ask(query, buffer); });
    return corpus;
}

size_t LargestAnswer(const Corpus& corpus) {
    // Starts at 1, so a corpus whose answers need no bytes still gives a one-byte buffer.
    size_t largest = 1;
    ForEachQuery(corpus, [&](const Query& query) { largest = std::max<size_t>(largest, query.answer.neededSize); });
    return largest;
}

void SaveAnswers(const Corpus& corpus, const std::filesystem::path& file) {
    json answers = json::array();
    ForEachQuery(corpus, [&](const Query& query) { answers.push_back(AnswerJson(query)); });
    // dump(1) indents by one space per level.
    std::ofstream(file) << answers.dump(1) << '\n';
}

size_t CompareAnswers(const Corpus& corpus, const std::filesystem::path& file) {
    std::map<std::string, json> expected;
    // When two entries share a key, emplace keeps the first.
    for (json& answer : ReadJson(file)) {
        std::string key = answer.at("key").get<std::string>();
        expected.emplace(std::move(key), std::move(answer));
    }
    size_t differences = 0;
    ForEachQuery(corpus, [&](const Query& query) {
        const auto found = expected.find(query.key);
        // A query missing from the file counts as a difference, as does an entry with any field
        // that differs.
        if (found != expected.end() && found->second == AnswerJson(query)) return;
        ++differences;
        std::fprintf(stderr, "answer differs: %s\n", query.key.c_str());
    });
    // A size mismatch is only printed; it does not add to the count returned.
    if (expected.size() != corpus.plain.size() + corpus.composite.size())
        std::fprintf(stderr, "the answer file holds %zu queries, the corpus %zu\n", expected.size(),
                     corpus.plain.size() + corpus.composite.size());
    return differences;
}

}  // namespace xrb::bench
