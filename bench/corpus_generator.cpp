// Writes the benchmark corpus of one library's image as JSON: for every indexed ID, one query
// context per way down its tree to a leaf that answers it. Each way fixes the value and string
// slots its guards and cases test (and, below a printer-data switch, that configuration value);
// every other slot reads 0. So the corpus follows the content wherever it changes, and nothing in
// it is picked by hand.
//
// The composite IDs get settings of their own: a command set the ways that answer every one of
// its pieces at once, the colour record its key records, an attribute list samples of the Drv
// and internal settings above; each with a printer, as a driver asks them.
//
// Usage: corpus_generator <library name> <output.json>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/composite_ids.h"
#include "engine/image.h"
#include "queries/side_tables.h"

namespace xrb::bench {
namespace {

// The settings a way down the tree has fixed so far.
struct Assignment {
    std::map<uint16_t, int32_t> values;
    std::map<uint16_t, std::string> strings;
    std::map<uint16_t, int32_t> printerData;  // by printer-data number

    auto operator<=>(const Assignment&) const = default;
};

// A tree may share subtrees; a walk that visits more nodes than this for one ID stops exploring.
constexpr uint32_t kMaxVisitsPerId = 200000;
// Deeper than any tree the content compiler admits: a way that goes further is not followed.
constexpr uint32_t kMaxDepth = 64;
// Ways beyond this many per ID are thinned evenly, so no one ID swamps the corpus.
constexpr size_t kMaxContextsPerId = 48;
// Each composite ID is asked under this many settings, spread evenly over those it has.
constexpr size_t kCompositeContexts = 24;
// Joined ways of a command set's pieces beyond this many are not looked for.
constexpr size_t kMaxJoinedWays = 100000;

// Fixes `key` to `value` unless the settings fix it to something else already.
template <typename Map, typename Value>
bool Fix(Map& map, uint16_t key, const Value& value) {
    const auto [entry, inserted] = map.emplace(key, value);
    return inserted || entry->second == value;
}

class WayFinder {
public:
    WayFinder(const DatabaseImage& image, uint16_t id) : image_(image), id_(id) {}

    std::set<Assignment> Find(uint32_t startNode) {
        Visit(startNode, Assignment{}, 0);
        return found_;
    }

private:
    const DbNode* Node(uint32_t index) const {
        return index < image_.nodeCount ? &image_.nodes[index] : nullptr;
    }

    void Visit(uint32_t index, const Assignment& fixed, uint32_t depth) {
        const DbNode* node = Node(index);
        if (node == nullptr || depth > kMaxDepth || ++visits_ > kMaxVisitsPerId) return;
        switch (node->kind()) {
            case NK_SEQUENCE:
            case NK_GUARD:
                for (uint32_t i = 0; i < node->count(); ++i) Visit(node->operand() + i, fixed, depth + 1);
                return;
            case NK_GUARDED_LIST:
                VisitGuardedList(*node, fixed, depth);
                return;
            case NK_SWITCH_VALUE:
                VisitCases(node->operand(), node->count(), fixed, depth,
                           [&](int32_t v, Assignment& a) { return Fix(a.values, node->key(), v); });
                return;
            case NK_SWITCH_MASKED:
                if (const DbNode* mask = Node(node->operand()))
                    VisitCases(mask->operand(), node->count(), fixed, depth,
                               [&](int32_t v, Assignment& a) { return Fix(a.values, node->key(), v); });
                return;
            case NK_SWITCH_PRINTER_DATA:
                VisitCases(node->operand(), node->count(), fixed, depth,
                           [&](int32_t v, Assignment& a) { return Fix(a.printerData, node->key(), v); });
                return;
            case NK_SWITCH_SYSTEM:
                VisitCases(node->operand(), node->count(), fixed, depth, [](int32_t, Assignment&) { return true; });
                return;
            case NK_SWITCH_STRING:
                VisitStringCases(*node, fixed, depth);
                return;
            default:
                if (IsLeaf(node->kind()) && node->key() == id_) found_.insert(fixed);
                return;
        }
    }

    static bool IsLeaf(uint8_t kind) { return (kind >= NK_BYTES && kind <= NK_WIDE_TEXT) || kind == NK_COMPUTED; }

    void VisitGuardedList(const DbNode& list, const Assignment& fixed, uint32_t depth) {
        for (uint32_t i = 0; i < list.count(); ++i) {
            const uint32_t child = list.operand() + i;
            const DbNode* node = Node(child);
            if (node == nullptr) return;
            Assignment next = fixed;
            if (node->kind() == NK_GUARD && !Fix(next.values, list.key(), static_cast<int32_t>(node->key()))) continue;
            Visit(child, next, depth + 1);
        }
    }

    // Each case is one way: `select` fixes what makes that case match (a default fixes nothing).
    template <typename Select>
    void VisitCases(uint32_t firstCase, uint32_t count, const Assignment& fixed, uint32_t depth, Select select) {
        for (uint32_t i = 0; i < count; ++i) {
            const DbNode* caseNode = Node(firstCase + i);
            if (caseNode == nullptr) return;
            Assignment next = fixed;
            const std::optional<int32_t> value = CaseValue(*caseNode);
            if (value && !select(*value, next)) continue;
            Visit(caseNode->operand(), next, depth + 1);
        }
    }

    // The value a case matches: its own, or the low bound of a range; none for a default.
    std::optional<int32_t> CaseValue(const DbNode& caseNode) const {
        if (caseNode.kind() == NK_CASE) return static_cast<int32_t>(caseNode.b);
        if (caseNode.kind() == NK_CASE_RANGE && image_.int32Pool != nullptr && caseNode.b < image_.int32Count)
            return image_.int32Pool[caseNode.b];
        return std::nullopt;
    }

    void VisitStringCases(const DbNode& node, const Assignment& fixed, uint32_t depth) {
        for (uint32_t i = 0; i < node.count(); ++i) {
            const DbNode* caseNode = Node(node.operand() + i);
            if (caseNode == nullptr) return;
            Assignment next = fixed;
            if (caseNode->kind() == NK_CASE_STRING) {
                const DbNode* text = Node(caseNode->b);
                if (text == nullptr || image_.matchTextPool == nullptr ||
                    text->operand() + text->count() > image_.matchTextPoolSize)
                    continue;
                const char* start = reinterpret_cast<const char*>(image_.matchTextPool) + text->operand();
                if (!Fix(next.strings, node.key(), std::string(start, text->count()))) continue;
            }
            Visit(caseNode->operand(), next, depth + 1);
        }
    }

    const DatabaseImage& image_;
    uint16_t id_;
    uint32_t visits_ = 0;
    std::set<Assignment> found_;
};

template <typename Map>
nlohmann::json SlotsJson(const Map& map) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : map) out[std::to_string(key)] = value;
    return out;
}

nlohmann::json ContextJson(uint16_t id, const Assignment& a) {
    return {{"id", id},
            {"values", SlotsJson(a.values)},
            {"strings", SlotsJson(a.strings)},
            {"printerData", SlotsJson(a.printerData)}};
}

// Keeps at most kMaxContextsPerId of `ways`, spread evenly over them. A way through a
// printer-data switch is rare and always kept: the benchmark's printers are made from them.
std::vector<Assignment> Thin(const std::set<Assignment>& ways) {
    std::vector<Assignment> all;
    std::vector<Assignment> kept;
    for (const Assignment& way : ways) (way.printerData.empty() ? all : kept).push_back(way);
    if (all.size() <= kMaxContextsPerId) {
        kept.insert(kept.end(), all.begin(), all.end());
        return kept;
    }
    for (size_t i = 0; i < kMaxContextsPerId; ++i) kept.push_back(all[i * all.size() / kMaxContextsPerId]);
    return kept;
}

// The settings that fix, without contradiction, both what `a` fixes and what `b` fixes.
std::optional<Assignment> Join(const Assignment& a, const Assignment& b) {
    Assignment joined = a;
    for (const auto& [slot, value] : b.values)
        if (!Fix(joined.values, slot, value)) return std::nullopt;
    for (const auto& [slot, text] : b.strings)
        if (!Fix(joined.strings, slot, text)) return std::nullopt;
    for (const auto& [number, value] : b.printerData)
        if (!Fix(joined.printerData, number, value)) return std::nullopt;
    return joined;
}

// Every way down each piece of a command set to its command, joined: settings under which every
// piece answers.
std::set<Assignment> CommandSetWays(const DatabaseImage& image, const CommandTables& commands,
                                    const CommandSetRow& set) {
    std::set<Assignment> joined{Assignment{}};
    for (uint32_t piece = 0; piece < set.pieceCount; ++piece) {
        const uint64_t entry = uint64_t{set.firstPiece} + piece;
        if (entry >= commands.pieceCount) return {};
        const std::set<Assignment> ways = WayFinder(image, COMMAND_ID).Find(commands.pieceNodes[entry]);
        std::set<Assignment> next;
        for (const Assignment& before : joined)
            for (const Assignment& way : ways)
                if (auto both = Join(before, way); both && next.size() < kMaxJoinedWays) next.insert(*both);
        joined = std::move(next);
    }
    return joined;
}

// The five slots each key record of the colour tables names.
std::set<Assignment> ColourRecordWays(const ColourTables& colours) {
    std::set<Assignment> ways;
    for (uint32_t r = 0; colours.keys != nullptr && r < colours.keyCount; ++r) {
        const ColourKeyRecord& key = colours.keys[r];
        ways.insert(Assignment{
            {{4, key.slot4Key}, {9, key.slot9Key}, {5, key.slot5Key}, {8, key.slot8Key}, {6, key.slot6Key}}, {}, {}});
    }
    return ways;
}

// The ways an ID of the Drv or internal block took, in corpus order: the settings of the attribute
// lists, which ask several of those trees.
std::vector<Assignment> DrvWays(const std::vector<std::pair<uint16_t, Assignment>>& corpus) {
    std::vector<Assignment> ways;
    for (const auto& [id, way] : corpus) {
        const size_t block = BlockIndexOfId(id);
        if (block == static_cast<size_t>(DatabaseKind::Drv) || block == static_cast<size_t>(DatabaseKind::Internal))
            ways.push_back(way);
    }
    return ways;
}

// Each composite ID's settings, each with a printer that holds, in turn, each printer-data setting
// of the corpus: a driver always passes its printer.
nlohmann::json Composites(const DatabaseImage& image, const std::vector<std::pair<uint16_t, Assignment>>& corpus) {
    std::vector<std::map<uint16_t, int32_t>> printers;
    for (const auto& [id, way] : corpus)
        if (!way.printerData.empty() && std::find(printers.begin(), printers.end(), way.printerData) == printers.end())
            printers.push_back(way.printerData);
    const std::vector<Assignment> drvWays = DrvWays(corpus);
    if (drvWays.empty()) return nlohmann::json::array();
    const SideTables& tables = SideTablesOf(image);
    nlohmann::json composites = nlohmann::json::array();
    for (uint16_t id = kCompositeIds.first; id <= kCompositeIds.last; ++id) {
        if (!IsCompositeId(id)) continue;
        std::set<Assignment> ways;
        for (uint32_t row = 0; tables.commands.sets != nullptr && row < tables.commands.setCount; ++row)
            if (tables.commands.sets[row].id == id) ways = CommandSetWays(image, tables.commands, tables.commands.sets[row]);
        if (id == COLOUR_RECORD_ID) ways = ColourRecordWays(tables.colours);
        // Spread evenly over the candidates, each taken more than once when there are fewer. The
        // samples take the printers in turn; a way of the composite's own keeps what it fixed.
        const bool sampled = ways.empty();
        const std::vector<Assignment> candidates = sampled ? drvWays : std::vector<Assignment>(ways.begin(), ways.end());
        for (size_t i = 0; i < kCompositeContexts; ++i) {
            Assignment setting = candidates[i * candidates.size() / kCompositeContexts];
            if ((sampled || setting.printerData.empty()) && !printers.empty())
                setting.printerData = printers[i % printers.size()];
            composites.push_back(ContextJson(id, setting));
        }
    }
    return composites;
}

nlohmann::json Corpus(const DatabaseImage& image, const std::string& name) {
    std::vector<std::pair<uint16_t, Assignment>> corpus;
    for (uint32_t entry = 0; entry < image.idCount; ++entry) {
        const uint16_t id = image.ids[entry];
        std::set<Assignment> ways = WayFinder(image, id).Find(image.idNodes[entry]);
        if (ways.empty()) ways.insert(Assignment{});  // asked all the same: its answer is an error status
        for (const Assignment& a : Thin(ways)) corpus.emplace_back(id, a);
    }
    nlohmann::json queries = nlohmann::json::array();
    for (const auto& [id, way] : corpus) queries.push_back(ContextJson(id, way));
    return {{"library", name}, {"queries", queries}, {"composites", Composites(image, corpus)}};
}

}  // namespace
}  // namespace xrb::bench

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <library name> <output.json>\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[2]);
    out << xrb::bench::Corpus(xrb::LibraryImage(), argv[1]).dump(1) << '\n';
    return out ? 0 : 1;
}
