#include "tools/xrbq/trace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "tools/xrbq/decode.h"

namespace xrb::xrbq {

namespace {

// The same limits as the library's walk: deeper or longer walks fail.
constexpr uint32_t kMaxNestedEvaluations = 64;
constexpr uint32_t kMaxEvaluationsPerWalk = 1u << 16;

// Root ID 8 names the configuration value of each printer-data number.
constexpr uint16_t kPrinterDataNamesId = 8;

struct NamedId {
    uint16_t id;
    const char* name;
};

constexpr NamedId kInternalIds[] = {
    {LIST4114_DEFAULT_ID, "LIST4114_DEFAULT_ID"},   {LIST4108_DEFAULT_ID, "LIST4108_DEFAULT_ID"},
    {LIST4110_DEFAULT_ID, "LIST4110_DEFAULT_ID"},   {LIST4118_DEFAULT_ID, "LIST4118_DEFAULT_ID"},
    {LIST4118_ATTRIBUTE_ID, "LIST4118_ATTRIBUTE_ID"}, {LIST4118_EXTRA1_ID, "LIST4118_EXTRA1_ID"},
    {COMMAND_ID, "COMMAND_ID"},            {LIST4108_EXTRA2_ID, "LIST4108_EXTRA2_ID"},
    {LIST4108_EXTRA1_ID, "LIST4108_EXTRA1_ID"},    {LIST4116_DEFAULT_ID, "LIST4116_DEFAULT_ID"},
    {PAPER_EXTRA1_ID, "PAPER_EXTRA1_ID"},
};

// ---- The attribute lists: where their items come from and how their entries are completed.

enum EntryWord : uint32_t { kItemWord, kAttributeWord, kExtra1Word, kExtra2Word, kMarkWord, kEntryWords };
constexpr uint32_t kEntryBytes = 4 * kEntryWords;
constexpr uint32_t kPaperListId = 4112;
constexpr uint32_t kListScratchValueSlots = 57;

struct PerItemAsk {
    uint16_t id;
    uint32_t word;
};

struct PerItemStep {
    uint16_t slot;
    std::vector<PerItemAsk> asks;
};

enum class DefaultRule { None, Optional, Required };

struct ListRoute {
    uint16_t id;
    bool fromSideTables;
    bool attributeStep;
    uint16_t listType;
    PerItemStep perItem;
    bool membershipStep;
    uint16_t defaultId;
    DefaultRule defaultRule;
};

const std::vector<ListRoute>& ListRoutes() {
    static const PerItemStep kNone{0, {}};
    static const PerItemStep kSlot4{4, {{LIST4108_EXTRA1_ID, kExtra1Word}, {LIST4108_EXTRA2_ID, kExtra2Word}}};
    static const PerItemStep kPaper{28, {{PAPER_EXTRA1_ID, kExtra1Word}}};
    static const PerItemStep kSlot8{8, {{LIST4118_ATTRIBUTE_ID, kAttributeWord}, {LIST4118_EXTRA1_ID, kExtra1Word}}};
    static const std::vector<ListRoute> kRoutes = {
        {4108, false, true, 4, kSlot4, false, LIST4108_DEFAULT_ID, DefaultRule::Optional},
        {4109, true, true, 4, kSlot4, false, LIST4108_DEFAULT_ID, DefaultRule::Optional},
        {4110, false, true, 5, kNone, false, LIST4110_DEFAULT_ID, DefaultRule::Optional},
        {4111, true, true, 5, kNone, false, LIST4110_DEFAULT_ID, DefaultRule::Optional},
        {4112, false, true, 28, kPaper, false, 0, DefaultRule::None},
        {4113, false, true, 28, kPaper, true, 0, DefaultRule::None},
        {4114, false, true, 7, kNone, false, LIST4114_DEFAULT_ID, DefaultRule::Optional},
        {4115, true, true, 7, kNone, false, LIST4114_DEFAULT_ID, DefaultRule::Optional},
        {4116, false, false, 0, kNone, false, LIST4116_DEFAULT_ID, DefaultRule::Optional},
        {4118, false, false, 0, kSlot8, false, LIST4118_DEFAULT_ID, DefaultRule::Required},
        {4119, false, false, 0, kNone, false, LIST4118_DEFAULT_ID, DefaultRule::Required},
    };
    return kRoutes;
}

const ListRoute* FindListRoute(uint16_t id) {
    const auto& routes = ListRoutes();
    const auto route = std::find_if(routes.begin(), routes.end(), [id](const ListRoute& r) { return r.id == id; });
    return route == routes.end() ? nullptr : &*route;
}

constexpr uint32_t kColourBlockSize = 192;
constexpr uint32_t kColourValueSlots = 10;

// ---- Computed values.

constexpr int32_t kFullHeightLayout = 278;
constexpr uint16_t kLayoutSlot = 5, kPaperWidthSlot = 25, kPaperHeightSlot = 26;
constexpr uint16_t kUserWidthSlot = 29, kUserHeightSlot = 30;
constexpr int32_t kLeftMargin = 340, kTopMargin = 300, kSideMargins = 680, kTopBottomMargins = 800;
constexpr int32_t kWidestUnlimitedPaper = 29636, kMaxPrintableWidth = 28956;
constexpr uint16_t kMaxPrintableSixtieths = 684;
constexpr char kTimeSetTemplate[] =
    "\x1b[K\x02\x00\x00\x1fRXLSTART\nControlMode=Common\nSetTime=yyyymmddhhmmss\nRXLEND\n";
constexpr uint32_t kTimeSetSize = sizeof(kTimeSetTemplate) - 1;
constexpr uint32_t kTimeDigitsOffset = 43;
// The values the enumeration gives the slots a computed value reads: a layout that changes the
// margins and one that does not, a paper narrower and one wider than the printable limit, a
// height above and one below the margins.
const std::vector<int32_t> kLayouts = {kFullHeightLayout, 1};
const std::vector<int32_t> kWidths = {21000, 30000};
const std::vector<int32_t> kHeights = {29700, 700};

// ---- Small helpers.

std::string Hex(uint32_t value, int digits = 4) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string IdText(uint16_t id) {
    std::string text = std::to_string(id) + " (" + Hex(id) + ")";
    for (const NamedId& named : kInternalIds) {
        if (named.id == id) text.append(" ").append(named.name);
    }
    return text;
}

uint32_t LoadWord(const uint8_t* bytes, uint32_t word) {
    const uint8_t* p = bytes + size_t{4} * word;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void StoreWord(uint8_t* bytes, uint32_t word, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) bytes[size_t{4} * word + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Left margin, printable width, top margin, printable length: four little-endian words.
void StoreArea(uint8_t* out, const std::array<int32_t, 4>& area) {
    for (uint32_t i = 0; i < area.size(); ++i) StoreWord(out, i, static_cast<uint32_t>(area[i]));
}

void StoreBigEndian16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

int32_t Minus(int32_t value, int32_t subtrahend) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(subtrahend));
}

uint16_t ToSixtieths(int32_t length, int32_t margins) {
    const uint32_t numerator = 6u * static_cast<uint32_t>(Minus(length, margins));
    return static_cast<uint16_t>(numerator / 254 + (numerator % 254 != 0 ? 1 : 0));
}

// The position of `type` in the side tables' type table, when the tables are there.
std::optional<uint32_t> ListTypePosition(const ListTables& lists, uint16_t type) {
    if (lists.types == nullptr || lists.counts == nullptr || lists.starts == nullptr || lists.values == nullptr) {
        return std::nullopt;
    }
    const uint16_t* found = std::find(lists.types, lists.types + lists.typeCount, type);
    if (found == lists.types + lists.typeCount) return std::nullopt;
    return static_cast<uint32_t>(found - lists.types);
}

bool InPool(const void* pool, uint32_t poolSize, uint64_t offset, uint64_t count) {
    return pool != nullptr && offset + count <= poolSize;
}

bool IsLeafKind(uint8_t kind) { return (kind >= NK_BYTES && kind <= NK_WIDE_TEXT) || kind == NK_COMPUTED; }

std::string LeafKindName(uint8_t kind) {
    switch (kind) {
        case NK_BYTES: return "bytes";
        case NK_INT32: return "int32";
        case NK_INT8: return "int8";
        case NK_INT16: return "int16";
        case NK_UINT8: return "uint8";
        case NK_UINT16: return "uint16";
        case NK_WIDE_TEXT: return "wide text";
        case NK_COMPUTED: return "computed";
        default: return "kind " + std::to_string(kind);
    }
}

// A value that none of `taken` is; the enumeration's "matches no case".
int32_t UnmatchedValue(const std::vector<int32_t>& taken, uint32_t mask = 0xFFFFFFFFu) {
    for (int32_t candidate = 9999;; ++candidate) {
        const auto selected = static_cast<int32_t>(static_cast<uint32_t>(candidate) & mask);
        if (std::find(taken.begin(), taken.end(), selected) == taken.end()) return candidate;
    }
}

// A scratch context: the template's slot counts, the parent's values below them, and the slots
// its user sets. Slots neither copied nor set read 0, as in the library.
class ScratchSettings : public Settings {
public:
    ScratchSettings(Settings* parent, uint32_t valueSlots, uint32_t stringSlots)
        : parent_(parent), valueSlots_(valueSlots), stringSlots_(stringSlots) {}

    void Set(uint16_t slot, int32_t value) { set_[slot] = value; }

    std::optional<int32_t> Value(uint16_t slot, const std::vector<int32_t>& distinguishing) override {
        if (const auto it = set_.find(slot); it != set_.end()) return it->second;
        if (slot >= valueSlots_) return std::nullopt;
        if (parent_ != nullptr && parent_->HasValueSlots(slot + 1u)) return parent_->Value(slot, distinguishing);
        return 0;
    }
    bool HasValueSlots(uint32_t count) override { return count <= valueSlots_; }
    std::optional<uint32_t> ValueSlotCount() const override { return valueSlots_; }
    // No template copies string slots from a parent: the ones it has read "".
    std::optional<std::string> String(uint16_t slot, const std::vector<std::string>&) override {
        if (slot >= stringSlots_) return std::nullopt;
        return std::string();
    }
    std::optional<uint32_t> StringSlotCount() const override { return stringSlots_; }
    bool HasPrinter() override { return parent_ != nullptr && parent_->HasPrinter(); }
    std::optional<int32_t> PrinterValue(const std::u16string& name,
                                        const std::vector<int32_t>& distinguishing) override {
        if (parent_ == nullptr) return std::nullopt;
        return parent_->PrinterValue(name, distinguishing);
    }

private:
    Settings* parent_;
    uint32_t valueSlots_;
    uint32_t stringSlots_;
    std::map<uint16_t, int32_t> set_;
};

// ---- The traced query.

class Tracer {
public:
    Tracer(const Content& content, const TraceEnvironment& environment, std::vector<TraceStep>& steps)
        : content_(content), image_(content.image()), environment_(environment), steps_(steps) {}

    int32_t Access(std::optional<tools::DatabaseName> database, uint32_t id, Settings& settings,
                   uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut);

private:
    // One walk for one ID: the leaf that answers and the node it stands on.
    struct Walk {
        uint16_t id;
        Settings& settings;
        DbNode* leaf;
        uint32_t* leafNode;
    };

    // Steps noted inside this scope stand one level deeper.
    class Nested {
    public:
        explicit Nested(Tracer& tracer) : tracer_(tracer) { ++tracer_.indent_; }
        ~Nested() { --tracer_.indent_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Tracer& tracer_;
    };

    void Note(std::optional<uint32_t> node, std::string text) {
        steps_.push_back({indent_, node, std::move(text)});
    }
    std::string Where(uint32_t node) const { return content_.Where(node); }
    bool Read(uint32_t index, DbNode* node) const {
        if (image_.nodes == nullptr || index >= image_.nodeCount) return false;
        *node = image_.nodes[index];
        return true;
    }
    int32_t Fail(std::optional<uint32_t> node, std::string why) {
        Note(node, "failed: " + std::move(why));
        return DBR_FAILED;
    }
    int32_t MissingValue(const Settings& settings, uint32_t node, uint16_t slot, const std::string& reader);
    int32_t MissingValues(const Settings& settings, uint32_t needed, const std::string& reader);

    int32_t FindItem(uint16_t id, Settings& settings, DbNode* leaf, uint32_t* leafNode);
    int32_t EvaluateFrom(const Walk& walk, uint32_t index);
    int32_t Evaluate(const Walk& walk, uint32_t index, uint32_t depth);
    int32_t EvaluateChildren(const Walk& walk, DbNode node, uint32_t depth);
    int32_t EvaluateGuardedList(const Walk& walk, uint32_t index, DbNode node, uint32_t depth);
    int32_t EvaluateSelectorSwitch(const Walk& walk, uint32_t index, DbNode node, uint32_t depth);
    int32_t EvaluatePrinterDataSwitch(const Walk& walk, uint32_t index, DbNode node, uint32_t depth);
    int32_t EvaluateStringSwitch(const Walk& walk, uint32_t index, DbNode node, uint32_t depth);
    int32_t ScanCases(const Walk& walk, uint32_t switchNode, uint32_t firstCase, uint16_t count, int32_t selector,
                      const std::string& selectorText, uint32_t depth);
    int32_t TakeCase(const Walk& walk, uint32_t caseIndex, DbNode caseNode, const std::string& text, uint32_t depth);
    std::vector<int32_t> CaseValues(uint32_t firstCase, uint16_t count, uint32_t mask) const;

    int32_t Extract(Settings& settings, DbNode leaf, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut);
    int32_t Compute(uint16_t selector, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut);
    int32_t ComputeUserPageGeometry(uint16_t selector, Settings& settings, uint8_t* out);
    int32_t ComputeUserPrintableArea(Settings& settings, uint8_t* out);
    int32_t ComputePrintableArea(Settings& settings, uint8_t* out);
    int32_t ComputeTimeSetCommand(uint8_t* out);

    int32_t AnswerItem(uint16_t id, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut);
    int32_t ReadIntegers(Settings& settings, DbNode leaf, uint32_t bufferSize, uint8_t* out, uint32_t words);
    int32_t Composite(uint16_t id, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut);
    int32_t AttributeList(const ListRoute& route, Settings& settings, uint32_t bufferSize, uint8_t* buffer,
                          uint32_t* sizeOut);
    int32_t ListItems(const ListRoute& route, Settings& settings, uint32_t bufferSize, uint8_t* buffer,
                      uint32_t* sizeOut, uint32_t* count);
    int32_t SetAttributes(uint16_t type, uint8_t* entries, uint32_t count);
    int32_t AskPerItemValues(const PerItemStep& step, Settings& settings, uint8_t* entries, uint32_t count);
    int32_t MarkMembership(Settings& settings, uint8_t* entries, uint32_t count);
    int32_t MarkDefault(const ListRoute& route, Settings& settings, uint8_t* entries, uint32_t count);
    int32_t CommandSet(uint16_t id, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut);
    int32_t ColourRecord(Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut);

    const Content& content_;
    const DatabaseImage& image_;
    const TraceEnvironment& environment_;
    std::vector<TraceStep>& steps_;
    uint32_t indent_ = 0;
    uint32_t evaluationsLeft_ = 0;
};

std::string CountText(std::optional<uint32_t> count, const char* what) {
    if (!count) return "";
    return " (the context has " + std::to_string(*count) + " " + what + (*count == 1 ? "" : "s") + ")";
}

int32_t Tracer::MissingValue(const Settings& settings, uint32_t node, uint16_t slot, const std::string& reader) {
    Note(node, "value slot " + std::to_string(slot) + " is missing" +
                   CountText(settings.ValueSlotCount(), "value slot") + ": " + reader + " at " + Where(node) +
                   " reads it");
    return DBR_NO_VALUE_PARAM;
}

int32_t Tracer::MissingValues(const Settings& settings, uint32_t needed, const std::string& reader) {
    Note(std::nullopt, reader + " needs " + std::to_string(needed) + " value slots" +
                           CountText(settings.ValueSlotCount(), "value slot"));
    return DBR_NO_VALUE_PARAM;
}

int32_t Tracer::FindItem(uint16_t id, Settings& settings, DbNode* leaf, uint32_t* leafNode) {
    if (image_.ids == nullptr || image_.idNodes == nullptr || image_.idCount == 0) {
        return Fail(std::nullopt, "the image has no IdIndex");
    }
    const auto start = content_.StartNode(id);
    if (!start) {
        Note(std::nullopt, "ID " + IdText(id) + " has no entry in the IdIndex");
        return DBR_NO_ENTRY;
    }
    if (image_.nodes == nullptr || *start >= image_.nodeCount) {
        return Fail(std::nullopt, "the IdIndex entry of " + IdText(id) + " lies past the NodeTable");
    }
    Note(*start, "item " + IdText(id) + ": the walk starts at node " + std::to_string(*start));
    const Nested nested(*this);
    const int32_t result = EvaluateFrom(Walk{id, settings, leaf, leafNode}, *start);
    if (result == DBR_NOT_FOUND) Note(*start, "nothing in this tree answers " + IdText(id) + " under these settings");
    return result;
}

// A walk of its own, with the library's budget of evaluations.
int32_t Tracer::EvaluateFrom(const Walk& walk, uint32_t index) {
    evaluationsLeft_ = kMaxEvaluationsPerWalk;
    return Evaluate(walk, index, 0);
}

int32_t Tracer::Evaluate(const Walk& walk, uint32_t index, uint32_t depth) {
    DbNode node;
    if (!Read(index, &node)) return Fail(std::nullopt, "node " + std::to_string(index) + " lies past the NodeTable");
    if (depth >= kMaxNestedEvaluations || evaluationsLeft_ == 0) {
        return Fail(index, "the walk nests too deep or takes too many steps");
    }
    --evaluationsLeft_;
    const uint8_t kind = node.kind();
    if (IsLeafKind(kind)) {
        if (node.key() != walk.id) return DBR_NOT_FOUND;
        *walk.leaf = node;
        *walk.leafNode = index;
        Note(index, "leaf " + IdText(walk.id) + ": " + LeafKindName(kind) +
                        (kind == NK_COMPUTED ? ", selector " : ", count ") + std::to_string(node.count()));
        return DBR_OK;
    }
    switch (kind) {
        case NK_SEQUENCE:
        case NK_GUARD: return EvaluateChildren(walk, node, depth);
        case NK_GUARDED_LIST: return EvaluateGuardedList(walk, index, node, depth);
        case NK_SWITCH_VALUE:
        case NK_SWITCH_MASKED:
        case NK_SWITCH_SYSTEM: return EvaluateSelectorSwitch(walk, index, node, depth);
        case NK_SWITCH_PRINTER_DATA: return EvaluatePrinterDataSwitch(walk, index, node, depth);
        case NK_SWITCH_STRING: return EvaluateStringSwitch(walk, index, node, depth);
        default: return Fail(index, "a node of kind " + std::to_string(kind) + " stands where a node is walked");
    }
}

int32_t Tracer::EvaluateChildren(const Walk& walk, DbNode node, uint32_t depth) {
    for (uint32_t i = 0; i < node.count(); ++i) {
        const int32_t result = Evaluate(walk, node.operand() + i, depth + 1);
        if (result != DBR_NOT_FOUND) return result;
    }
    return DBR_NOT_FOUND;
}

int32_t Tracer::EvaluateGuardedList(const Walk& walk, uint32_t index, DbNode node, uint32_t depth) {
    const uint16_t slot = node.key();
    std::vector<int32_t> keys;
    for (uint32_t i = 0; i < node.count(); ++i) {
        DbNode child;
        if (Read(node.operand() + i, &child) && child.kind() == NK_GUARD) keys.push_back(child.key());
    }
    keys.push_back(UnmatchedValue(keys));
    std::optional<int32_t> seen;
    bool entered = false;
    for (uint32_t i = 0; i < node.count(); ++i) {
        const uint32_t childIndex = node.operand() + i;
        DbNode child;
        if (!Read(childIndex, &child)) return Fail(index, "a child lies past the NodeTable");
        if (child.kind() == NK_GUARD) {
            seen = walk.settings.Value(slot, keys);
            if (!seen) return MissingValue(walk.settings, index, slot, "the guarded list");
            if (*seen != static_cast<int32_t>(child.key())) continue;
            entered = true;
            Note(childIndex, "guard " + std::to_string(child.key()) + " taken: value slot " + std::to_string(slot) +
                                 " = " + std::to_string(*seen));
        }
        const Nested nested(*this);
        const int32_t result = Evaluate(walk, childIndex, depth + 1);
        if (result != DBR_NOT_FOUND) return result;
    }
    if (seen && !entered) {
        Note(index, "value slot " + std::to_string(slot) + " = " + std::to_string(*seen) +
                        " matches no guard of the guarded list at " + Where(index));
    }
    return DBR_NOT_FOUND;
}

std::vector<int32_t> Tracer::CaseValues(uint32_t firstCase, uint16_t count, uint32_t mask) const {
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < count; ++i) {
        DbNode caseNode;
        if (!Read(firstCase + i, &caseNode)) continue;
        if (caseNode.kind() == NK_CASE) values.push_back(static_cast<int32_t>(caseNode.b));
        if (caseNode.kind() == NK_CASE_RANGE && InPool(image_.int32Pool, image_.int32Count, caseNode.b, 2)) {
            values.push_back(image_.int32Pool[caseNode.b]);
            values.push_back(image_.int32Pool[caseNode.b + 1]);
        }
    }
    values.push_back(UnmatchedValue(values, mask));
    return values;
}

int32_t Tracer::EvaluateSelectorSwitch(const Walk& walk, uint32_t index, DbNode node, uint32_t depth) {
    uint32_t firstCase = node.operand();
    const uint16_t slot = node.key();
    int32_t selector = 0;
    std::string selectorText;
    if (node.kind() == NK_SWITCH_SYSTEM) {
        if (slot != MEASUREMENT_SYSTEM_ID) return Fail(index, "system value " + Hex(slot) + " is not known");
        selector = content_.kernelMode() ? 1 : environment_.measurement;
        selectorText = "the measurement system = " + std::to_string(selector);
    } else {
        uint32_t mask = 0xFFFFFFFFu;
        if (node.kind() == NK_SWITCH_MASKED) {
            DbNode maskNode;
            if (!Read(node.operand(), &maskNode) || maskNode.kind() != NK_MASK) {
                return Fail(index, "the masked switch has no mask node");
            }
            firstCase = maskNode.operand();
            mask = maskNode.b;
        }
        const auto value = walk.settings.Value(slot, CaseValues(firstCase, node.count(), mask));
        if (!value) return MissingValue(walk.settings, index, slot, "the switch");
        selector = static_cast<int32_t>(static_cast<uint32_t>(*value) & mask);
        selectorText = "value slot " + std::to_string(slot) + " = " + std::to_string(*value);
        if (mask != 0xFFFFFFFFu) selectorText += ", masked with " + Hex(mask, 8) + ": " + std::to_string(selector);
    }
    Note(index, "switch on " + selectorText);
    return ScanCases(walk, index, firstCase, node.count(), selector, selectorText, depth);
}

int32_t Tracer::TakeCase(const Walk& walk, uint32_t caseIndex, DbNode caseNode, const std::string& text,
                         uint32_t depth) {
    Note(caseIndex, text + " taken");
    const Nested nested(*this);
    return Evaluate(walk, caseNode.operand(), depth + 1);
}

int32_t Tracer::ScanCases(const Walk& walk, uint32_t switchNode, uint32_t firstCase, uint16_t count,
                          int32_t selector, const std::string& selectorText, uint32_t depth) {
    for (uint32_t i = 0; i < count; ++i) {
        DbNode caseNode;
        if (!Read(firstCase + i, &caseNode)) return Fail(switchNode, "a case lies past the NodeTable");
        switch (caseNode.kind()) {
            case NK_CASE:
                if (caseNode.b == static_cast<uint32_t>(selector)) {
                    return TakeCase(walk, firstCase + i, caseNode,
                                    "case " + std::to_string(static_cast<int32_t>(caseNode.b)), depth);
                }
                break;
            case NK_CASE_DEFAULT: return TakeCase(walk, firstCase + i, caseNode, "default", depth);
            case NK_CASE_RANGE: {
                if (!InPool(image_.int32Pool, image_.int32Count, caseNode.b, 2)) {
                    return Fail(firstCase + i, "the range lies outside the Int32Pool");
                }
                const int32_t low = image_.int32Pool[caseNode.b];
                const int32_t high = image_.int32Pool[caseNode.b + 1];
                if (low <= selector && selector <= high) {
                    return TakeCase(walk, firstCase + i, caseNode,
                                    "range " + std::to_string(low) + ".." + std::to_string(high), depth);
                }
                break;
            }
            default: return Fail(firstCase + i, "a node of kind " + std::to_string(caseNode.kind()) + " in a case list");
        }
    }
    Note(switchNode, selectorText + " matches no case of the switch at " + Where(switchNode) +
                         " and it has no default");
    return DBR_NOT_FOUND;
}

int32_t Tracer::EvaluatePrinterDataSwitch(const Walk& walk, uint32_t index, DbNode node, uint32_t depth) {
    const uint16_t number = node.key();
    Note(index, "printer-data switch on number " + std::to_string(number) +
                    ": asks Root ID 8 for the value's name under a scratch context (template 0, value slot 0 = " +
                    std::to_string(number) + ")");
    if (image_.ids == nullptr || image_.idNodes == nullptr || image_.idCount == 0) {
        return Fail(index, "the image has no IdIndex");
    }
    const auto start = content_.StartNode(kPrinterDataNamesId);
    if (!start) {
        Note(index, "Root ID 8 has no entry in the IdIndex");
        return DBR_NO_ENTRY;
    }
    if (*start >= image_.nodeCount) return Fail(index, "the IdIndex entry of Root ID 8 lies past the NodeTable");
    ScratchSettings scratch(nullptr, 1, 1);
    scratch.Set(0, number);
    DbNode nameLeaf{};
    uint32_t nameNode = 0;
    int32_t named = DBR_OK;
    {
        const Nested nested(*this);
        named = Evaluate(Walk{kPrinterDataNamesId, scratch, &nameLeaf, &nameNode}, *start, depth + 1);
    }
    if (named != DBR_OK) return Fail(index, "Root ID 8 names no configuration value for number " + std::to_string(number));
    if (!walk.settings.HasPrinter()) {
        Note(index, "the context has no printer handle: no configuration value can be read");
        return DBR_NO_PRINTER_DATA;
    }
    if (nameLeaf.kind() != NK_WIDE_TEXT || !InPool(image_.textPool, image_.textPoolSize, nameLeaf.operand(), nameLeaf.count())) {
        return Fail(nameNode, "the name is no wide text inside the TextPool");
    }
    std::u16string name(image_.textPool + nameLeaf.operand(), image_.textPool + nameLeaf.operand() + nameLeaf.count());
    name.resize(std::min(name.size(), name.find(u'\0')));
    const std::string quoted = "configuration value \"" + ToUtf8(name) + "\"";
    const auto value = walk.settings.PrinterValue(name, CaseValues(node.operand(), node.count(), 0xFFFFFFFFu));
    if (value) {
        const std::string selectorText = quoted + " = " + std::to_string(*value);
        Note(index, "reads " + selectorText);
        return ScanCases(walk, index, node.operand(), node.count(), *value, selectorText, depth);
    }
    Note(index, quoted + " cannot be read");
    DbNode lastCase;
    if (node.count() == 0) return DBR_NOT_FOUND;
    const uint32_t lastIndex = node.operand() + node.count() - 1;
    if (!Read(lastIndex, &lastCase)) return Fail(index, "a case lies past the NodeTable");
    if (lastCase.kind() != NK_CASE_DEFAULT) {
        Note(index, "the switch has no trailing default: nothing answers");
        return DBR_NOT_FOUND;
    }
    return TakeCase(walk, lastIndex, lastCase, "the trailing default", depth);
}

int32_t Tracer::EvaluateStringSwitch(const Walk& walk, uint32_t index, DbNode node, uint32_t depth) {
    const uint16_t slot = node.key();
    std::vector<std::string> texts;
    const auto textOf = [&](DbNode caseNode) -> std::optional<std::string> {
        DbNode text;
        if (!Read(caseNode.b, &text) || text.kind() != NK_BYTES) return std::nullopt;
        if (!InPool(image_.matchTextPool, image_.matchTextPoolSize, text.operand(), text.count())) return std::nullopt;
        const auto* start = reinterpret_cast<const char*>(image_.matchTextPool + text.operand());
        return std::string(start, text.count());
    };
    for (uint32_t i = 0; i < node.count(); ++i) {
        DbNode caseNode;
        if (Read(node.operand() + i, &caseNode) && caseNode.kind() == NK_CASE_STRING) {
            if (auto text = textOf(caseNode)) texts.push_back(*text);
        }
    }
    texts.push_back("(none of these)");
    std::optional<std::string> seen;
    for (uint32_t i = 0; i < node.count(); ++i) {
        const uint32_t caseIndex = node.operand() + i;
        DbNode caseNode;
        if (!Read(caseIndex, &caseNode)) return Fail(index, "a case lies past the NodeTable");
        if (caseNode.kind() == NK_CASE_DEFAULT) return TakeCase(walk, caseIndex, caseNode, "default", depth);
        if (caseNode.kind() != NK_CASE_STRING) return Fail(caseIndex, "a case of a string switch that is no string case");
        DbNode textNode;
        if (!Read(caseNode.b, &textNode) || textNode.kind() != NK_BYTES) return Fail(caseIndex, "the case's text node is no text");
        seen = walk.settings.String(slot, texts);
        if (!seen) {
            Note(index, "string slot " + std::to_string(slot) + " is missing" +
                            CountText(walk.settings.StringSlotCount(), "string slot") + ": the string switch at " +
                            Where(index) + " reads it");
            return DBR_NO_STRING_PARAM;
        }
        const auto text = textOf(caseNode);
        if (!text) return Fail(caseIndex, "the case's text lies outside the MatchTextPool");
        if (*seen == *text) {
            return TakeCase(walk, caseIndex, caseNode,
                            "case \"" + *text + "\" (string slot " + std::to_string(slot) + ")", depth);
        }
    }
    if (seen) {
        Note(index, "string slot " + std::to_string(slot) + " = \"" + *seen + "\" matches no case of the switch at " +
                        Where(index) + " and it has no default");
    }
    return DBR_NOT_FOUND;
}

int32_t Tracer::Extract(Settings& settings, DbNode leaf, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    const uint32_t operand = leaf.operand();
    const uint32_t n = leaf.count();
    uint32_t size = 0;
    switch (leaf.kind()) {
        case NK_BYTES: size = n; break;
        case NK_INT32:
        case NK_INT8:
        case NK_INT16:
        case NK_UINT8:
        case NK_UINT16: size = 4 * n; break;
        case NK_WIDE_TEXT: size = 2 * n; break;
        case NK_COMPUTED: {
            const int32_t sized = Compute(leaf.count(), settings, 0, nullptr, &size);
            if (sized != DBR_OK && sized != DBR_MORE_DATA) return sized;
            break;
        }
        default: return Fail(std::nullopt, "the answering node is no leaf");
    }
    if (buffer == nullptr || bufferSize < size) {
        *sizeOut = size;
        return DBR_MORE_DATA;
    }
    const auto store = [&](uint32_t i, uint32_t value) { StoreWord(buffer, i, value); };
    switch (leaf.kind()) {
        case NK_BYTES:
        case NK_INT8:
        case NK_UINT8:
        case NK_WIDE_TEXT: {
            if (!InPool(image_.textPool, image_.textPoolSize, operand, n)) return Fail(std::nullopt, "the leaf overruns the TextPool");
            const uint8_t* data = image_.textPool + operand;
            for (uint32_t i = 0; i < n; ++i) {
                if (leaf.kind() == NK_BYTES) buffer[i] = data[i];
                if (leaf.kind() == NK_INT8) store(i, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(data[i]))));
                if (leaf.kind() == NK_UINT8) store(i, data[i]);
                if (leaf.kind() == NK_WIDE_TEXT) {
                    buffer[size_t{2} * i] = data[i];
                    buffer[size_t{2} * i + 1] = 0;
                }
            }
            break;
        }
        case NK_INT32:
            if (!InPool(image_.int32Pool, image_.int32Count, operand, n)) return Fail(std::nullopt, "the leaf overruns the Int32Pool");
            for (uint32_t i = 0; i < n; ++i) store(i, static_cast<uint32_t>(image_.int32Pool[operand + i]));
            break;
        case NK_INT16:
        case NK_UINT16:
            if (!InPool(image_.int16Pool, image_.int16Count, operand, n)) return Fail(std::nullopt, "the leaf overruns the Int16Pool");
            for (uint32_t i = 0; i < n; ++i) {
                const uint16_t entry = image_.int16Pool[operand + i];
                store(i, leaf.kind() == NK_INT16 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(entry))) : entry);
            }
            break;
        default: {
            uint32_t computed = 0;
            const int32_t result = Compute(leaf.count(), settings, bufferSize, buffer, &computed);
            if (result != DBR_OK) return result;
        }
    }
    *sizeOut = size;
    return DBR_OK;
}

int32_t Tracer::Compute(uint16_t selector, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    uint32_t size = 0;
    switch (selector) {
        case CV_PAGE_FORMAT_COMMAND: size = 13; break;
        case CV_PAGE_LENGTH: size = 4; break;
        case CV_USER_PRINTABLE_AREA:
        case CV_PRINTABLE_AREA: size = 16; break;
        case CV_TIME_SET_COMMAND: size = kTimeSetSize; break;
        default:
            Note(std::nullopt, "computed value: selector " + std::to_string(selector) + " is not known");
            return DBR_NOT_FOUND;
    }
    *sizeOut = size;
    if (buffer == nullptr || bufferSize < size) return DBR_MORE_DATA;
    switch (selector) {
        case CV_PAGE_FORMAT_COMMAND:
        case CV_PAGE_LENGTH: return ComputeUserPageGeometry(selector, settings, buffer);
        case CV_USER_PRINTABLE_AREA: return ComputeUserPrintableArea(settings, buffer);
        case CV_PRINTABLE_AREA: return ComputePrintableArea(settings, buffer);
        default: return ComputeTimeSetCommand(buffer);
    }
}

int32_t Tracer::ComputeUserPageGeometry(uint16_t selector, Settings& settings, uint8_t* out) {
    const char* what = selector == CV_PAGE_LENGTH ? "the page length" : "the page-format command";
    if (!settings.HasValueSlots(kUserHeightSlot + 1)) {
        return MissingValues(settings, kUserHeightSlot + 1, std::string("computed value ") + what);
    }
    const int32_t width = *settings.Value(kUserWidthSlot, kWidths);
    const int32_t height = *settings.Value(kUserHeightSlot, kHeights);
    const int32_t layout = *settings.Value(kLayoutSlot, kLayouts);
    Note(std::nullopt, std::string("computed value: ") + what + " of the user-defined paper from width (slot 29) " +
                           std::to_string(width) + ", height (slot 30) " + std::to_string(height) +
                           ", layout (slot 5) " + std::to_string(layout));
    const uint16_t length = ToSixtieths(height, layout == kFullHeightLayout ? 0 : kTopBottomMargins);
    if (selector == CV_PAGE_LENGTH) {
        StoreWord(out, 0, length);
        return DBR_OK;
    }
    const uint16_t printable = std::min(ToSixtieths(width, kSideMargins), kMaxPrintableSixtieths);
    const uint8_t header[] = {0x1B, 0x28, 0x70, 0x08, 0x00};
    std::copy(std::begin(header), std::end(header), out);
    StoreBigEndian16(out + 5, length);
    StoreBigEndian16(out + 7, 0);
    StoreBigEndian16(out + 9, printable);
    StoreBigEndian16(out + 11, 0);
    return DBR_OK;
}

int32_t Tracer::ComputeUserPrintableArea(Settings& settings, uint8_t* out) {
    if (!settings.HasValueSlots(kUserHeightSlot + 1)) {
        return MissingValues(settings, kUserHeightSlot + 1, "computed value the user paper's printable area");
    }
    const int32_t width = *settings.Value(kUserWidthSlot, kWidths);
    const int32_t height = *settings.Value(kUserHeightSlot, kHeights);
    Note(std::nullopt, "computed value: the printable area of the user-defined paper from width (slot 29) " +
                           std::to_string(width) + ", height (slot 30) " + std::to_string(height));
    StoreArea(out, {kLeftMargin, width > kWidestUnlimitedPaper ? kMaxPrintableWidth : Minus(width, kSideMargins),
                    kTopMargin, Minus(height, kTopBottomMargins)});
    return DBR_OK;
}

int32_t Tracer::ComputePrintableArea(Settings& settings, uint8_t* out) {
    if (!settings.HasValueSlots(kPaperHeightSlot + 1)) {
        return MissingValues(settings, kPaperHeightSlot + 1, "computed value the printable area");
    }
    const int32_t width = *settings.Value(kPaperWidthSlot, kWidths);
    const int32_t height = *settings.Value(kPaperHeightSlot, kHeights);
    const bool fullHeight = *settings.Value(kLayoutSlot, kLayouts) == kFullHeightLayout;
    Note(std::nullopt, "computed value: the printable area from width (slot 25) " + std::to_string(width) +
                           ", height (slot 26) " + std::to_string(height) +
                           (fullHeight ? ", full-height layout (slot 5 = 278)" : ", margined layout"));
    StoreArea(out, {kLeftMargin, Minus(width, kSideMargins), fullHeight ? 0 : kTopMargin,
                    Minus(height, fullHeight ? 0 : kTopBottomMargins)});
    return DBR_OK;
}

int32_t Tracer::ComputeTimeSetCommand(uint8_t* out) {
    const LocalTime& t = environment_.time;
    char digits[40];
    const int length = std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day,
                                     t.hour, t.minute, t.second);
    Note(std::nullopt, std::string("computed value: the time-set command for the local time ") + digits);
    if (length != 14) return Fail(std::nullopt, "the local time does not fit fourteen digits");
    std::copy(kTimeSetTemplate, kTimeSetTemplate + kTimeSetSize, out);
    std::copy(digits, digits + 14, out + kTimeDigitsOffset);
    return DBR_OK;
}

int32_t Tracer::AnswerItem(uint16_t id, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    DbNode leaf{};
    uint32_t leafNode = 0;
    const int32_t found = FindItem(id, settings, &leaf, &leafNode);
    if (found != DBR_OK) return found;
    return Extract(settings, leaf, bufferSize, buffer, sizeOut);
}

// An integer leaf of exactly `words` values; a value of any other size is refused.
int32_t Tracer::ReadIntegers(Settings& settings, DbNode leaf, uint32_t bufferSize, uint8_t* out, uint32_t words) {
    uint32_t size = 0;
    const int32_t read = Extract(settings, leaf, bufferSize, out, &size);
    if (read != DBR_OK) return read;
    if (size != 4 * words) return Fail(std::nullopt, "the leaf holds " + std::to_string(size) + " bytes, not " + std::to_string(words) + " integers");
    return DBR_OK;
}

int32_t Tracer::Composite(uint16_t id, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    if (const ListRoute* route = FindListRoute(id)) {
        Note(std::nullopt, "Drv ID " + IdText(id) + " is an attribute list of 20-byte entries");
        const Nested nested(*this);
        return AttributeList(*route, settings, bufferSize, buffer, sizeOut);
    }
    if (kCommandSetIds.Holds(id)) {
        Note(std::nullopt, "Drv ID " + IdText(id) + " is a command set: its pieces are joined");
        const Nested nested(*this);
        return CommandSet(id, settings, bufferSize, buffer, sizeOut);
    }
    if (id == COLOUR_RECORD_ID) {
        Note(std::nullopt, "Drv ID " + IdText(id) + " is a colour record from the colour tables");
        const Nested nested(*this);
        return ColourRecord(settings, bufferSize, buffer, sizeOut);
    }
    return AnswerItem(id, settings, bufferSize, buffer, sizeOut);
}

int32_t Tracer::ListItems(const ListRoute& route, Settings& settings, uint32_t bufferSize, uint8_t* buffer,
                          uint32_t* sizeOut, uint32_t* count) {
    const auto fits = [&](uint32_t items) {
        if (buffer != nullptr && bufferSize >= kEntryBytes * items) return true;
        *sizeOut = kEntryBytes * items;
        return false;
    };
    if (!route.fromSideTables) {
        DbNode leaf{};
        uint32_t leafNode = 0;
        const int32_t found = FindItem(route.id, settings, &leaf, &leafNode);
        if (found != DBR_OK) return found;
        if (!fits(leaf.count())) return DBR_MORE_DATA;
        *count = leaf.count();
        Note(leafNode, std::to_string(*count) + " items from the list's own leaf");
        return ReadIntegers(settings, leaf, kEntryBytes * *count, buffer, *count);
    }
    const ListTables& lists = SideTablesOf(image_).lists;
    const auto found = ListTypePosition(lists, route.listType);
    if (!found) {
        Note(std::nullopt, "the side tables hold no list of type " + std::to_string(route.listType));
        return DBR_NOT_FOUND;
    }
    const uint32_t position = *found;
    if (!fits(lists.counts[position])) return DBR_MORE_DATA;
    *count = lists.counts[position];
    Note(std::nullopt, std::to_string(*count) + " items: every candidate of list type " + std::to_string(route.listType) + " in the side tables");
    for (uint32_t j = 0; j < *count; ++j) {
        const uint64_t index = uint64_t{lists.starts[position]} + j;
        if (index >= lists.poolCount) return Fail(std::nullopt, "a candidate lies past the list pools");
        StoreWord(buffer, j, lists.values[index]);
    }
    return DBR_OK;
}

int32_t Tracer::SetAttributes(uint16_t type, uint8_t* entries, uint32_t count) {
    const ListTables& lists = SideTablesOf(image_).lists;
    const auto found = ListTypePosition(lists, type);
    if (!found || lists.attributes == nullptr) {
        Note(std::nullopt, "the side tables hold no attributes of list type " + std::to_string(type));
        return DBR_NOT_FOUND;
    }
    const uint32_t position = *found;
    if (count > lists.counts[position]) return Fail(std::nullopt, "the list has more items than its type has candidates");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t item = LoadWord(entries, kEntryWords * i + kItemWord);
        bool matched = false;
        for (uint32_t j = 0; j < lists.counts[position] && !matched; ++j) {
            const uint64_t index = uint64_t{lists.starts[position]} + j;
            if (index >= lists.poolCount) return Fail(std::nullopt, "a candidate lies past the list pools");
            if (uint32_t{lists.values[index]} != item) continue;
            StoreWord(entries, kEntryWords * i + kAttributeWord, lists.attributes[index]);
            matched = true;
        }
        if (!matched) {
            Note(std::nullopt, "item " + std::to_string(item) + " is no candidate of list type " + std::to_string(type));
            return DBR_NOT_FOUND;
        }
    }
    Note(std::nullopt, "attributes from the side tables, list type " + std::to_string(type));
    return DBR_OK;
}

int32_t Tracer::AskPerItemValues(const PerItemStep& step, Settings& settings, uint8_t* entries, uint32_t count) {
    if (!settings.HasValueSlots(step.slot + 1u)) {
        return MissingValues(settings, step.slot + 1u, "the per-item step (value slot " + std::to_string(step.slot) + ")");
    }
    ScratchSettings scratch(&settings, kListScratchValueSlots, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const auto item = static_cast<int32_t>(LoadWord(entries, kEntryWords * i + kItemWord));
        scratch.Set(step.slot, item);
        for (const PerItemAsk& ask : step.asks) {
            Note(std::nullopt, "entry " + std::to_string(i) + ": asks " + IdText(ask.id) +
                                   " under a scratch context (template 1, value slot " + std::to_string(step.slot) +
                                   " = " + std::to_string(item) + ")");
            const Nested nested(*this);
            uint32_t size = 0;
            const int32_t asked = AnswerItem(ask.id, scratch, 4, entries + size_t{4} * (kEntryWords * i + ask.word), &size);
            if (asked != DBR_OK) return asked;
        }
    }
    return DBR_OK;
}

int32_t Tracer::MarkMembership(Settings& settings, uint8_t* entries, uint32_t count) {
    Note(std::nullopt, "membership: each entry is marked 0 when it is the next item of Drv ID 4112, else 1");
    const Nested nested(*this);
    DbNode leaf{};
    uint32_t leafNode = 0;
    const int32_t found = FindItem(kPaperListId, settings, &leaf, &leafNode);
    if (found != DBR_OK) return found;
    const uint32_t members = leaf.count();
    std::vector<uint8_t> words(4 * members + 1);
    const int32_t read = ReadIntegers(settings, leaf, 4 * members, words.data(), members);
    if (read != DBR_OK) return read;
    uint32_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (next == members) return Fail(std::nullopt, "entries are left once every item of 4112 is matched");
        const bool member = LoadWord(entries, kEntryWords * i + kItemWord) == LoadWord(words.data(), next);
        StoreWord(entries, kEntryWords * i + kExtra2Word, member ? 0 : 1);
        if (member) ++next;
    }
    return DBR_OK;
}

int32_t Tracer::MarkDefault(const ListRoute& route, Settings& settings, uint8_t* entries, uint32_t count) {
    Note(std::nullopt, "default: asks " + IdText(route.defaultId) + " for the pair [value, mark]");
    const Nested nested(*this);
    DbNode leaf{};
    uint32_t leafNode = 0;
    const int32_t found = FindItem(route.defaultId, settings, &leaf, &leafNode);
    if (found == DBR_NOT_FOUND && route.defaultRule == DefaultRule::Optional) {
        Note(std::nullopt, "no default under these settings: every entry's mark is 0");
        for (uint32_t i = 0; i < count; ++i) StoreWord(entries, kEntryWords * i + kMarkWord, 0);
        return DBR_OK;
    }
    if (found != DBR_OK) return found;
    uint8_t pair[8];
    const int32_t read = ReadIntegers(settings, leaf, sizeof pair, pair, 2);
    if (read != DBR_OK) return read;
    const uint32_t value = LoadWord(pair, 0);
    const uint32_t mark = LoadWord(pair, 1);
    Note(leafNode, "the default pair is [" + std::to_string(static_cast<int32_t>(value)) + ", " +
                       std::to_string(static_cast<int32_t>(mark)) + "]");
    for (uint32_t i = 0; i < count; ++i) {
        StoreWord(entries, kEntryWords * i + kMarkWord, LoadWord(entries, kEntryWords * i + kItemWord) == value ? mark : 0);
    }
    return DBR_OK;
}

int32_t Tracer::AttributeList(const ListRoute& route, Settings& settings, uint32_t bufferSize, uint8_t* buffer,
                              uint32_t* sizeOut) {
    uint32_t count = 0;
    int32_t result = ListItems(route, settings, bufferSize, buffer, sizeOut, &count);
    if (result != DBR_OK) return result;
    // Item i moves from word i to the first word of entry i; the words it leaves are cleared.
    for (uint32_t i = count; i-- > 1;) {
        StoreWord(buffer, kEntryWords * i + kItemWord, LoadWord(buffer, i));
        StoreWord(buffer, i, 0);
    }
    if (route.attributeStep) result = SetAttributes(route.listType, buffer, count);
    if (result == DBR_OK && !route.perItem.asks.empty()) result = AskPerItemValues(route.perItem, settings, buffer, count);
    if (result == DBR_OK && route.membershipStep) result = MarkMembership(settings, buffer, count);
    if (result == DBR_OK && route.defaultRule != DefaultRule::None) result = MarkDefault(route, settings, buffer, count);
    return result;
}

int32_t Tracer::CommandSet(uint16_t id, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    const CommandTables& commands = SideTablesOf(image_).commands;
    if (commands.sets == nullptr || commands.pieceNodes == nullptr || image_.nodes == nullptr) {
        Note(std::nullopt, "the image has no command-set tables");
        return DBR_NOT_FOUND;
    }
    const CommandSetRow* set = std::find_if(commands.sets, commands.sets + commands.setCount,
                                            [id](const CommandSetRow& row) { return row.id == id; });
    if (set == commands.sets + commands.setCount || set->pieceCount == 0) {
        Note(std::nullopt, "the command-set table has no row for " + IdText(id));
        return DBR_NOT_FOUND;
    }
    std::vector<DbNode> leaves(set->pieceCount);
    for (uint32_t piece = 0; piece < set->pieceCount; ++piece) {
        const uint64_t entry = uint64_t{set->firstPiece} + piece;
        if (entry >= commands.pieceCount || commands.pieceNodes[entry] >= image_.nodeCount) {
            return Fail(std::nullopt, "piece " + std::to_string(piece) + " lies past the piece list or the NodeTable");
        }
        const uint32_t start = commands.pieceNodes[entry];
        Note(start, "piece " + std::to_string(piece) + ": node " + std::to_string(start) + " walked for " + IdText(COMMAND_ID));
        const Nested nested(*this);
        uint32_t leafNode = 0;
        const int32_t evaluated = EvaluateFrom(Walk{COMMAND_ID, settings, &leaves[piece], &leafNode}, start);
        if (evaluated == DBR_NOT_FOUND) Note(start, "nothing in this piece answers " + IdText(COMMAND_ID));
        if (evaluated != DBR_OK) return evaluated;
    }
    uint32_t total = 0;
    for (const DbNode& leaf : leaves) {
        uint32_t size = 0;
        const int32_t sized = Extract(settings, leaf, 0, nullptr, &size);
        if (sized != DBR_OK && sized != DBR_MORE_DATA) return sized;
        total += size;
    }
    if (buffer == nullptr || total > bufferSize) {
        *sizeOut = total;
        return DBR_MORE_DATA;
    }
    uint32_t used = 0;
    for (const DbNode& leaf : leaves) {
        uint32_t size = 0;
        const int32_t copied = Extract(settings, leaf, bufferSize - used, buffer + used, &size);
        if (copied != DBR_OK) return copied;
        used += size;
    }
    *sizeOut = used;
    return DBR_OK;
}

int32_t Tracer::ColourRecord(Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    const ColourTables& colours = SideTablesOf(image_).colours;
    if (colours.keys == nullptr || colours.a.rows == nullptr || colours.b.rows == nullptr ||
        colours.c.rows == nullptr || colours.d.rows == nullptr) {
        return Fail(std::nullopt, "this library has no colour tables");
    }
    if (buffer == nullptr || bufferSize < kColourBlockSize) {
        *sizeOut = kColourBlockSize;
        return DBR_MORE_DATA;
    }
    if (!settings.HasValueSlots(kColourValueSlots)) return MissingValues(settings, kColourValueSlots, "the colour record");
    const ColourKeyRecord* records = colours.keys;
    const std::array<std::pair<uint16_t, int16_t ColourKeyRecord::*>, 5> keys = {{
        {4, &ColourKeyRecord::slot4Key}, {9, &ColourKeyRecord::slot9Key}, {5, &ColourKeyRecord::slot5Key},
        {8, &ColourKeyRecord::slot8Key}, {6, &ColourKeyRecord::slot6Key}}};
    std::array<int32_t, 5> values{};
    std::string read;
    for (size_t k = 0; k < keys.size(); ++k) {
        std::set<int32_t> distinct;
        for (uint32_t r = 0; r < colours.keyCount; ++r) distinct.insert(records[r].*keys[k].second);
        std::vector<int32_t> distinguishing(distinct.begin(), distinct.end());
        distinguishing.push_back(UnmatchedValue(distinguishing));
        values[k] = *settings.Value(keys[k].first, distinguishing);
        read += (k == 0 ? "" : ", ") + std::string("slot ") + std::to_string(keys[k].first) + " = " + std::to_string(values[k]);
    }
    for (uint32_t r = 0; r < colours.keyCount; ++r) {
        bool match = true;
        for (size_t k = 0; k < keys.size(); ++k) match = match && records[r].*keys[k].second == values[k];
        if (!match) continue;
        const ColourKeyRecord& record = records[r];
        if (record.rowA >= colours.a.rowCount || record.rowB >= colours.b.rowCount ||
            record.rowC >= colours.c.rowCount || record.rowD >= colours.d.rowCount) {
            return Fail(std::nullopt, "key record " + std::to_string(r) + " names a row past its table");
        }
        Note(std::nullopt, "key record " + std::to_string(r) + " matches " + read + ": rows A " + std::to_string(record.rowA) +
                               ", B " + std::to_string(record.rowB) + ", C " + std::to_string(record.rowC) + ", D " +
                               std::to_string(record.rowD));
        uint8_t* out = buffer;
        out = std::copy_n(colours.a.rows + size_t{record.rowA} * kColourRowSizeA, kColourRowSizeA, out);
        out = std::copy_n(colours.b.rows + size_t{record.rowB} * kColourRowSizeB, kColourRowSizeB, out);
        out = std::copy_n(colours.c.rows + size_t{record.rowC} * kColourRowSizeC, kColourRowSizeC, out);
        std::copy_n(colours.d.rows + size_t{record.rowD} * kColourRowSizeD, kColourRowSizeD, out);
        *sizeOut = kColourBlockSize;
        return DBR_OK;
    }
    Note(std::nullopt, "no key record matches " + read);
    return DBR_NOT_FOUND;
}

int32_t Tracer::Access(std::optional<tools::DatabaseName> database, uint32_t id, Settings& settings,
                       uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    const auto item = static_cast<uint16_t>(id);
    if (!database) return AnswerItem(item, settings, bufferSize, buffer, sizeOut);
    if (tools::DatabaseForId(item) != database) {
        Note(std::nullopt, "ID " + std::to_string(id) + " lies outside the range of the " +
                               std::string(tools::ToString(*database)) + " accessor");
        return DBR_NOT_FOUND;
    }
    if (database == tools::DatabaseName::Drv) return Composite(item, settings, bufferSize, buffer, sizeOut);
    return AnswerItem(item, settings, bufferSize, buffer, sizeOut);
}

}  // namespace

AnswerRoute RouteOf(tools::DatabaseName database, uint16_t id) {
    if (database != tools::DatabaseName::Drv) return AnswerRoute::Tree;
    if (FindListRoute(id) != nullptr) return AnswerRoute::AttributeList;
    if (kCommandSetIds.Holds(id)) return AnswerRoute::CommandSet;
    if (id == COLOUR_RECORD_ID) return AnswerRoute::ColourRecord;
    return AnswerRoute::Tree;
}

std::vector<uint32_t> CompositeIds() {
    std::vector<uint32_t> ids;
    for (const ListRoute& route : ListRoutes()) ids.push_back(route.id);
    for (uint32_t id = kCommandSetIds.first; id <= kCommandSetIds.last; ++id) ids.push_back(id);
    ids.push_back(COLOUR_RECORD_ID);
    return ids;
}

std::vector<uint16_t> InternalIdsAsked(uint16_t id) {
    const ListRoute* route = FindListRoute(id);
    if (route == nullptr) return RouteOf(tools::DatabaseName::Drv, id) == AnswerRoute::CommandSet
                                     ? std::vector<uint16_t>{COMMAND_ID}
                                     : std::vector<uint16_t>{};
    std::vector<uint16_t> ids;
    if (!route->fromSideTables) ids.push_back(route->id);
    for (const PerItemAsk& ask : route->perItem.asks) ids.push_back(ask.id);
    if (route->membershipStep) ids.push_back(kPaperListId);
    if (route->defaultRule != DefaultRule::None) ids.push_back(route->defaultId);
    return ids;
}

std::string InternalIdName(uint16_t id) {
    for (const NamedId& named : kInternalIds) {
        if (named.id == id) return named.name;
    }
    return "";
}

TracedAnswer TraceQuery(const Content& content, std::optional<tools::DatabaseName> database, uint32_t id, Settings& settings,
                        const TraceEnvironment& environment, std::optional<uint32_t> bufferSize) {
    TracedAnswer traced;
    Tracer tracer(content, environment, traced.steps);
    Answer& answer = traced.answer;
    const auto call = [&](uint32_t size) {
        // One byte more than offered, so that even an empty buffer is a real one.
        std::vector<uint8_t> buffer(size + 1, kBufferFill);
        answer.sizeWord = size;
        answer.status = tracer.Access(database, id, settings, size, buffer.data(), &answer.sizeWord);
        if (answer.status == DBR_OK) answer.value.assign(buffer.begin(), buffer.begin() + std::min(answer.sizeWord, size));
    };
    if (bufferSize) {
        call(*bufferSize);
        return traced;
    }
    answer.status = tracer.Access(database, id, settings, 0, nullptr, &answer.sizeWord);
    if (answer.status != DBR_MORE_DATA || answer.sizeWord > kMaxBufferSize) return traced;
    traced.steps.clear();
    call(answer.sizeWord);
    return traced;
}

}  // namespace xrb::xrbq
