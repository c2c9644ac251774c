// The tool's own walk, split over trace_walk.cpp (the tree walk), trace_values.cpp (leaf values
// and computed values) and trace_composite.cpp (the composite queries): the Tracer and the facts
// and helpers its parts share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tools/xrbq/decode.h"
#include "tools/xrbq/trace.h"

namespace xrb::xrbq::tracing {

// Pairs an internal ID with the spelling of its constant, so that IdText can print the name beside
// the number.
struct NamedId {
    uint16_t id;
    const char* name;
};

// IdText appends the name of every entry whose id matches, so two entries sharing an id would both
// be printed.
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
// kEntryWords is the last enumerator and so counts the five words before it; each list entry is
// therefore 20 bytes, with kItemWord at byte 0 and kMarkWord at byte 16.
constexpr uint32_t kEntryBytes = 4 * kEntryWords;

// One ID to ask for each list item, and which of the entry's words receives the answer.
struct PerItemAsk {
    uint16_t id;
    uint32_t word;
};

// The asks made for every item of a list, grouped under a slot number; kNone has slot 0 and no
// asks.
struct PerItemStep {
    uint16_t slot;
    std::vector<PerItemAsk> asks;
};

enum class DefaultRule { None, Optional, Required };

// One row per list ID, giving the steps that build its entries: whether items come from the side
// tables, whether the attribute step runs and with which list type, which per-item values are
// asked, whether membership is marked, and which default ID is consulted and whether it must be
// present.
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

// The tables are function-local statics, so they are built once on the first call and the returned
// reference stays valid for the rest of the program.
inline const std::vector<ListRoute>& ListRoutes() {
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

// A linear search over the eleven routes; an ID with no row yields nullptr, and any other result
// points into the static vector, so it never dangles.
inline const ListRoute* FindListRoute(uint16_t id) {
    const auto& routes = ListRoutes();
    const auto route = std::find_if(routes.begin(), routes.end(), [id](const ListRoute& r) { return r.id == id; });
    return route == routes.end() ? nullptr : &*route;
}

constexpr uint32_t kColourBlockSize = 192;
constexpr uint32_t kColourValueSlots = 10;

// ---- Small helpers.

inline std::string Hex(uint32_t value, int digits = 4) {
    char text[16];
    // The '*' takes the zero-padded width from digits, so Hex(4108) gives "0x100C"; a value wider
    // than digits prints in full, and the 16-byte buffer holds "0x", eight hex digits and the
    // terminator.
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

inline std::string IdText(uint16_t id) {
    // For example IdText(4108) starts "4108 (0x100C)", followed by a space and the constant's name
    // for each kInternalIds entry with that id.
    std::string text = std::to_string(id) + " (" + Hex(id) + ")";
    for (const NamedId& named : kInternalIds) {
        if (named.id == id) text.append(" ").append(named.name);
    }
    return text;
}

inline uint32_t LoadWord(const uint8_t* bytes, uint32_t word) {
    const uint8_t* p = bytes + size_t{4} * word;
    // Little-endian: byte 0 is the lowest. The top byte is cast to uint32_t before shifting,
    // because shifting a promoted int left by 24 could reach the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void StoreWord(uint8_t* bytes, uint32_t word, uint32_t value) {
    // The inverse of LoadWord, writing the low byte first into the four bytes of word `word`.
    for (uint32_t i = 0; i < 4; ++i) bytes[size_t{4} * word + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Left margin, printable width, top margin, printable length: four little-endian words.
inline void StoreArea(uint8_t* out, const std::array<int32_t, 4>& area) {
    // Word i takes area[i], so `out` must have room for 16 bytes.
    for (uint32_t i = 0; i < area.size(); ++i) StoreWord(out, i, static_cast<uint32_t>(area[i]));
}

inline void StoreBigEndian16(uint8_t* out, uint16_t value) {
    // High byte first, unlike the little-endian words above.
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

inline int32_t Minus(int32_t value, int32_t subtrahend) {
    // The subtraction is done on unsigned values, where wraparound is defined, and the result is
    // converted back, so extreme operands wrap rather than overflow a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(subtrahend));
}

inline uint16_t ToSixtieths(int32_t length, int32_t margins) {
    // Computes (length - margins) * 6 / 254, rounded up: a difference of 2794 gives 16764 / 254 =
    // 66 exactly, while 1000 gives 6000 / 254 = 23 remainder 158, so 24; the result is truncated
    // to 16 bits.
    const uint32_t numerator = 6u * static_cast<uint32_t>(Minus(length, margins));
    return static_cast<uint16_t>(numerator / 254 + (numerator % 254 != 0 ? 1 : 0));
}

// The position of `type` in the side tables' type table, when the tables are there.
inline std::optional<uint32_t> ListTypePosition(const ListTables& lists, uint16_t type) {
    // The tables count as present only when all four arrays are; any null pointer means nullopt.
    if (lists.types == nullptr || lists.counts == nullptr || lists.starts == nullptr || lists.values == nullptr) {
        return std::nullopt;
    }
    // std::find returns the first match, so if a type appears twice its first position is used.
    const uint16_t* found = std::find(lists.types, lists.types + lists.typeCount, type);
    if (found == lists.types + lists.typeCount) return std::nullopt;
    return static_cast<uint32_t>(found - lists.types);
}

inline bool InPool(const void* pool, uint32_t poolSize, uint64_t offset, uint64_t count) {
    // offset and count are 64-bit, so their sum cannot wrap the way a 32-bit sum could; a null
    // pool is never in range, and a zero count at offset == poolSize is.
    return pool != nullptr && offset + count <= poolSize;
}

// A range test, so every kind numerically between NK_BYTES and NK_WIDE_TEXT counts as a leaf, as
// does NK_COMPUTED.
inline bool IsLeafKind(uint8_t kind) { return (kind >= NK_BYTES && kind <= NK_WIDE_TEXT) || kind == NK_COMPUTED; }

inline std::string LeafKindName(uint8_t kind) {
    switch (kind) {
        case NK_BYTES: return "bytes";
        case NK_INT32: return "int32";
        case NK_INT8: return "int8";
        case NK_INT16: return "int16";
        case NK_UINT8: return "uint8";
        case NK_UINT16: return "uint16";
        case NK_WIDE_TEXT: return "wide text";
        case NK_COMPUTED: return "computed";
        // Kinds without a name print as their number so that traces still show them.
        default: return "kind " + std::to_string(kind);
    }
}

// A value that none of `taken` is; the enumeration's "matches no case".
inline int32_t UnmatchedValue(const std::vector<int32_t>& taken, uint32_t mask = 0xFFFFFFFFu) {
    // Counts up from 9999, tests each candidate after masking against `taken`, and returns the
    // unmasked candidate; with mask 0xFF, 9999 (0x270F) selects 15, and if 15 is taken, 10000
    // (0x2710) selects 16.
    for (int32_t candidate = 9999;; ++candidate) {
        const auto selected = static_cast<int32_t>(static_cast<uint32_t>(candidate) & mask);
        if (std::find(taken.begin(), taken.end(), selected) == taken.end()) return candidate;
    }
}

// A scratch context: the template's slot counts, the parent's values below them, and the slots
// its user sets. Slots neither copied nor set read 0, as in the library.
class ScratchSettings : public Settings {
public:
    // parent may be null, in which case unset slots read 0 and no printer is reported.
    ScratchSettings(Settings* parent, uint32_t valueSlots, uint32_t stringSlots)
        : parent_(parent), valueSlots_(valueSlots), stringSlots_(stringSlots) {}

    // A later Set of the same slot replaces the earlier value.
    void Set(uint16_t slot, int32_t value) { set_[slot] = value; }

    // Set slots answer first, even at or beyond valueSlots_; otherwise a slot past the count is
    // absent, and one within it is read from the parent only if the parent has it. With 10 slots
    // and a parent of 6, slot 3 comes from the parent and slot 7 reads 0.
    std::optional<int32_t> Value(uint16_t slot, const std::vector<int32_t>& distinguishing) override {
        if (const auto it = set_.find(slot); it != set_.end()) return it->second;
        if (slot >= valueSlots_) return std::nullopt;
        // slot + 1u is computed as unsigned, so slot 65535 asks for 65536 slots instead of
        // wrapping to 0.
        if (parent_ != nullptr && parent_->HasValueSlots(slot + 1u)) return parent_->Value(slot, distinguishing);
        return 0;
    }
    // True for any count up to valueSlots_, including 0.
    bool HasValueSlots(uint32_t count) override { return count <= valueSlots_; }
    std::optional<uint32_t> ValueSlotCount() const override { return valueSlots_; }
    // No template copies string slots from a parent: the ones it has read "".
    std::optional<std::string> String(uint16_t slot, const std::vector<std::string>&) override {
        if (slot >= stringSlots_) return std::nullopt;
        return std::string();
    }
    std::optional<uint32_t> StringSlotCount() const override { return stringSlots_; }
    // Printer questions pass straight to the parent; the scratch context adds no printer of its
    // own.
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
    // Holds references only: content, environment and steps must outlive the Tracer, and every
    // noted step is appended to the caller's vector.
    Tracer(const Content& content, const TraceEnvironment& environment, std::vector<TraceStep>& steps)
        : content_(content), image_(content.image()), environment_(environment), steps_(steps) {}

    int32_t Access(std::optional<tools::DatabaseName> database, uint32_t id, Settings& settings,
                   uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut);

private:
    // One walk for one ID: the leaf that answers and the node it stands on.
    struct Walk {
        // The settings the walk reads from, and where the answering leaf and its node index are
        // written.
        uint16_t id;
        Settings& settings;
        DbNode* leaf;
        uint32_t* leafNode;
    };

    // Steps noted inside this scope stand one level deeper.
    class Nested {
    public:
        // Raising the indent here and lowering it in the destructor restores the level on every
        // return path; copying is deleted so that a single scope cannot lower it twice.
        explicit Nested(Tracer& tracer) : tracer_(tracer) { ++tracer_.indent_; }
        ~Nested() { --tracer_.indent_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Tracer& tracer_;
    };

    // Each step records the current indent, so its nesting shows in the trace.
    void Note(std::optional<uint32_t> node, std::string text) {
        steps_.push_back({indent_, node, std::move(text)});
    }
    std::string Where(uint32_t node) const { return content_.Where(node); }
    // Returns false when there is no node table or the index is past its end, leaving *node
    // untouched.
    bool Read(uint32_t index, DbNode* node) const {
        if (image_.nodes == nullptr || index >= image_.nodeCount) return false;
        *node = image_.nodes[index];
        return true;
    }
    // Notes the reason and returns DBR_FAILED, so callers can note and fail with a single return
    // statement.
    int32_t Fail(std::optional<uint32_t> node, std::string why) {
        Note(node, "failed: " + std::move(why));
        return DBR_FAILED;
    }
    int32_t MissingValue(const Settings& settings, uint32_t node, uint16_t slot, const std::string& reader);
    int32_t MissingValues(const Settings& settings, uint32_t needed, const std::string& reader);

    int32_t FindItem(uint16_t id, Settings& settings, DbNode* leaf, uint32_t* leafNode);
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
    // Changed only by Nested, so it returns to 0 once every scope has closed.
    uint32_t indent_ = 0;
    // One budget for every walk of a query, as in the library; the depth and the budget are the
    // library's own limits.
    uint32_t evaluationsLeft_ = kMaxEvaluationsPerQuery;
};

}  // namespace xrb::xrbq::tracing
