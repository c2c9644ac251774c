// Attribute lists. The items come from the list's own leaf under the caller's settings, or from
// the side tables (every choice the model knows). They are spread into 20-byte entries, and the
// entries are completed step by step: attribute words from the side tables, per-item values
// asked under a scratch context that holds the item, membership marks, and the default's mark.
#include "queries/attribute_lists.h"

#include "engine/bytes.h"
#include "engine/engine.h"
#include "engine/value_filter.h"
#include "platform/platform.h"
#include "queries/side_tables.h"

namespace xrb {
namespace {

// The words of one entry.
enum EntryWord : uint32_t { kItemWord, kAttributeWord, kExtra1Word, kExtra2Word, kDefaultMarkWord, kEntryWords };
constexpr uint32_t kEntryBytes = 4 * kEntryWords;
constexpr uint32_t kDefaultPairBytes = 8;

// Per-item values are asked under a scratch context of this shape.
constexpr uint32_t kScratchValueSlots = kScratchTemplates[kAttributeListTemplate].valueSlots;

enum class ItemSource : uint8_t { Tree, SideTable };
// What a missing default does: nothing (the list stands without marks), or fail the query.
enum class DefaultRule : uint8_t { None, Optional, Required };

// One integer asked per entry: the internal ID and the entry word it goes to.
struct PerItemAsk {
    uint16_t id;
    uint32_t word;
};

constexpr uint32_t kMaxAsksPerItem = 2;

// Integers asked per entry under a scratch context whose value slot `slot` holds the item.
struct PerItemStep {
    uint16_t slot;
    uint32_t askCount;
    PerItemAsk asks[kMaxAsksPerItem];
};

struct ListRoute {
    uint16_t id;
    ItemSource items;
    bool attributeStep;
    uint16_t listType;  // the side tables' type of the items and their attributes
    PerItemStep perItem;
    bool membershipStep;
    uint16_t defaultId;
    DefaultRule defaultRule;
};

constexpr PerItemStep kNoPerItemStep{0, 0, {}};
constexpr PerItemStep kSlot4Values{4, 2, {{LIST4108_EXTRA1_ID, kExtra1Word}, {LIST4108_EXTRA2_ID, kExtra2Word}}};
constexpr PerItemStep kPaperValues{28, 1, {{PAPER_EXTRA1_ID, kExtra1Word}, {}}};
constexpr PerItemStep kSlot8Values{8, 2, {{LIST4118_ATTRIBUTE_ID, kAttributeWord}, {LIST4118_EXTRA1_ID, kExtra1Word}}};

constexpr ListRoute kRoutes[] = {
    {4108, ItemSource::Tree, true, 4, kSlot4Values, false, LIST4108_DEFAULT_ID, DefaultRule::Optional},
    {4109, ItemSource::SideTable, true, 4, kSlot4Values, false, LIST4108_DEFAULT_ID, DefaultRule::Optional},
    {4110, ItemSource::Tree, true, 5, kNoPerItemStep, false, LIST4110_DEFAULT_ID, DefaultRule::Optional},
    {4111, ItemSource::SideTable, true, 5, kNoPerItemStep, false, LIST4110_DEFAULT_ID, DefaultRule::Optional},
    {4112, ItemSource::Tree, true, 28, kPaperValues, false, 0, DefaultRule::None},
    {4113, ItemSource::Tree, true, 28, kPaperValues, true, 0, DefaultRule::None},
    {4114, ItemSource::Tree, true, 7, kNoPerItemStep, false, LIST4114_DEFAULT_ID, DefaultRule::Optional},
    {4115, ItemSource::SideTable, true, 7, kNoPerItemStep, false, LIST4114_DEFAULT_ID, DefaultRule::Optional},
    {4116, ItemSource::Tree, false, 0, kNoPerItemStep, false, LIST4116_DEFAULT_ID, DefaultRule::Optional},
    {4118, ItemSource::Tree, false, 0, kSlot8Values, false, LIST4118_DEFAULT_ID, DefaultRule::Required},
    {4119, ItemSource::Tree, false, 0, kNoPerItemStep, false, LIST4118_DEFAULT_ID, DefaultRule::Required},
};

constexpr bool PerItemSlotsFitTheScratchContext() {
    for (const ListRoute& route : kRoutes) {
        if (route.perItem.askCount > 0 && route.perItem.slot >= kScratchValueSlots) return false;
    }
    return true;
}
static_assert(PerItemSlotsFitTheScratchContext(), "a per-item slot lies beyond the scratch context");

const ListRoute* FindRoute(uint16_t id) {
    for (const ListRoute& route : kRoutes) {
        if (route.id == id) return &route;
    }
    return nullptr;
}

// Words of the caller's buffer, little-endian whatever its alignment.
uint32_t LoadWord(const uint8_t* bytes, uint32_t word) { return LoadLittleEndian32(ElementAt(bytes, word, 4)); }

void StoreWord(uint8_t* bytes, uint32_t word, uint32_t value) { StoreLittleEndian32(ElementAt(bytes, word, 4), value); }

constexpr uint32_t EntryWordIndex(uint32_t entry, uint32_t word) { return kEntryWords * entry + word; }

uint32_t ItemOf(const uint8_t* entries, uint32_t entry) { return LoadWord(entries, EntryWordIndex(entry, kItemWord)); }

// The list routes report their size only when the buffer cannot take the answer.
bool AnswerFits(uint32_t size, uint32_t bufferSize, const void* buffer, uint32_t* sizeOut) {
    if (buffer != nullptr && bufferSize >= size) return true;
    *sizeOut = size;
    return false;
}

// An internal answer that does not fit the words it is read into fails the query: reporting
// DBR_MORE_DATA would make a caller retry with the size it already offered, for ever.
int32_t FailIfTooLarge(int32_t status) { return status == DBR_MORE_DATA ? DBR_FAILED : status; }

// Delivers an integer leaf of exactly `words` values; a value of any other size is refused, so
// that nothing reads words the leaf did not write.
int32_t ReadIntegers(const Database& db, const QueryContext* context, DbNode leaf, uint32_t bufferSize,
                     uint8_t* out, uint32_t words) {
    uint32_t size = 0;
    const int32_t read = FailIfTooLarge(ExtractValue(db, context, bufferSize, out, &size, leaf));
    if (read != DBR_OK) return read;
    return size == 4 * words ? DBR_OK : DBR_FAILED;
}

bool ListTablesPresent(const ListTables& lists) {
    return lists.types != nullptr && lists.counts != nullptr && lists.starts != nullptr && lists.values != nullptr;
}

// The first position of `type` in the type table.
bool FindListType(const ListTables& lists, uint16_t type, uint32_t* position) {
    for (uint32_t k = 0; k < lists.typeCount; ++k) {
        if (lists.types[k] != type) continue;
        *position = k;
        return true;
    }
    return false;
}

// The pool index of candidate j of the type at `position`; false when it lies beyond the pools.
bool CandidateIndex(const ListTables& lists, uint32_t position, uint32_t j, uint32_t* index) {
    const uint64_t candidate = uint64_t{lists.starts[position]} + j;
    if (candidate >= lists.poolCount) return false;
    *index = static_cast<uint32_t>(candidate);
    return true;
}

// The pool index of `item` among the candidates of the type at `position`. Each candidate read
// costs an entry read.
int32_t FindCandidate(const ListTables& lists, WorkBudget* budget, uint32_t position, uint32_t item,
                      uint32_t* index) {
    for (uint32_t j = 0; j < lists.counts[position]; ++j) {
        if (!CandidateIndex(lists, position, j, index) || !ChargeEntries(budget, 1)) return DBR_FAILED;
        if (uint32_t{lists.values[*index]} == item) return DBR_OK;
    }
    return DBR_NOT_FOUND;
}

// Finds the first candidate of each entry's item, for entries that mostly follow the candidates'
// order, without scanning every candidate before it each time: the search goes on from where the
// last one stopped, and a filter of the values passed so far says when the item may lie behind
// that point, the only case that needs a scan from the first candidate. For a type whose
// candidates all lie inside the pools. Each candidate read costs an entry read.
class CandidateCursor {
public:
    CandidateCursor(const ListTables& lists, uint32_t position, WorkBudget* budget)
        : values_(lists.values + lists.starts[position]), count_(lists.counts[position]), budget_(budget) {}

    // The first candidate equal to `item`, its number among the type's candidates: DBR_OK,
    // DBR_NOT_FOUND, or DBR_FAILED when the budget runs out first.
    int32_t Find(uint32_t item, uint32_t* candidate) {
        if (passed_.MayHold(item)) return FindFromFirst(item, candidate);
        for (; next_ < count_; ++next_) {
            if (!ChargeEntries(budget_, 1)) return DBR_FAILED;
            const uint32_t value = values_[next_];
            passed_.Add(value);
            if (value != item) continue;
            *candidate = next_++;
            return DBR_OK;
        }
        return DBR_NOT_FOUND;
    }

private:
    int32_t FindFromFirst(uint32_t item, uint32_t* candidate) const {
        const uint32_t readable = ReadableEntries(*budget_, count_);
        for (uint32_t j = 0; j < readable; ++j) {
            if (uint32_t{values_[j]} != item) continue;
            budget_->entriesLeft -= j + 1;
            *candidate = j;
            return DBR_OK;
        }
        budget_->entriesLeft -= readable;
        return readable == count_ ? DBR_NOT_FOUND : DBR_FAILED;
    }

    const uint16_t* values_;
    uint32_t count_;
    WorkBudget* budget_;
    uint32_t next_ = 0;  // candidates before this one have been passed
    ValueFilter passed_;
};

bool CandidatesInPools(const ListTables& lists, uint32_t position) {
    return uint64_t{lists.starts[position]} + lists.counts[position] <= lists.poolCount;
}

// The items of the list's own leaf, written as consecutive words.
int32_t ReadTreeItems(const Database& db, uint16_t id, const QueryContext* context, uint32_t bufferSize,
                      void* buffer, uint32_t* sizeOut, uint32_t* count) {
    DbNode leaf{};
    const int32_t found = FindItem(db, id, context, &leaf);
    if (found != DBR_OK) return found;
    const uint32_t items = leaf.count();
    if (!AnswerFits(kEntryBytes * items, bufferSize, buffer, sizeOut)) return DBR_MORE_DATA;
    *count = items;
    return ReadIntegers(db, context, leaf, kEntryBytes * items, static_cast<uint8_t*>(buffer), items);
}

// Every candidate of a list type, written as consecutive words.
int32_t ReadSideTableItems(const ListTables& lists, uint16_t type, uint32_t bufferSize, void* buffer,
                           uint32_t* sizeOut, uint32_t* count) {
    uint32_t position = 0;
    if (!ListTablesPresent(lists) || !FindListType(lists, type, &position)) return DBR_NOT_FOUND;
    const uint32_t items = lists.counts[position];
    if (!AnswerFits(kEntryBytes * items, bufferSize, buffer, sizeOut)) return DBR_MORE_DATA;
    auto* words = static_cast<uint8_t*>(buffer);
    for (uint32_t j = 0; j < items; ++j) {
        uint32_t index = 0;
        if (!CandidateIndex(lists, position, j, &index)) return DBR_FAILED;
        StoreWord(words, j, lists.values[index]);
    }
    *count = items;
    return DBR_OK;
}

// Moves item i from word i to the first word of entry i, from the last item down, clearing each
// word it takes an item from. No other word is touched.
void SpreadItems(uint8_t* entries, uint32_t count) {
    for (uint32_t i = count; i-- > 1;) {
        StoreWord(entries, EntryWordIndex(i, kItemWord), LoadWord(entries, i));
        StoreWord(entries, i, 0);
    }
}

// For a type whose candidates reach past the pools: each candidate is tested as it is reached.
int32_t SetAttributesCheckingEach(const ListTables& lists, WorkBudget* budget, uint32_t position, uint8_t* entries,
                                  uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        const int32_t found = FindCandidate(lists, budget, position, ItemOf(entries, i), &index);
        if (found != DBR_OK) return found;
        StoreWord(entries, EntryWordIndex(i, kAttributeWord), lists.attributes[index]);
    }
    return DBR_OK;
}

int32_t SetAttributes(const ListTables& lists, WorkBudget* budget, uint16_t type, uint8_t* entries, uint32_t count) {
    uint32_t position = 0;
    if (!ListTablesPresent(lists) || lists.attributes == nullptr || !FindListType(lists, type, &position))
        return DBR_NOT_FOUND;
    if (count > lists.counts[position]) return DBR_FAILED;
    if (!CandidatesInPools(lists, position))
        return SetAttributesCheckingEach(lists, budget, position, entries, count);
    CandidateCursor cursor(lists, position, budget);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t candidate = 0;
        const int32_t found = cursor.Find(ItemOf(entries, i), &candidate);
        if (found != DBR_OK) return found;
        StoreWord(entries, EntryWordIndex(i, kAttributeWord), lists.attributes[lists.starts[position] + candidate]);
    }
    return DBR_OK;
}

bool HasValueSlot(const QueryContext* context, uint32_t slot) {
    return context != nullptr && context->values != nullptr && slot < context->valueCount;
}

// Where the walk of each asked ID starts, looked up once per query rather than once per entry:
// the point where the walks for different items part ways, below which each entry walks alone.
// A failed lookup is kept and reported where the entry's ask would have met it.
struct AskStarts {
    ItemWalks walks[kMaxAsksPerItem];
    int32_t found[kMaxAsksPerItem];
};

void FindAskStarts(const Database& db, const PerItemStep& step, const QueryContext* scratch, AskStarts* starts) {
    for (uint32_t a = 0; a < step.askCount; ++a) {
        DbNode start{};
        starts->found[a] = FindStartNode(*db.image, step.asks[a].id, db.budget, &start);
        if (starts->found[a] == DBR_OK) starts->walks[a] = PrepareItemWalks(db, scratch, start, step.slot);
    }
}

// The integers of one entry, each delivered straight into its word of the entry.
int32_t AskEntryValues(const Database& db, const PerItemStep& step, AskStarts* starts,
                       const QueryContext* scratch, uint8_t* entries, uint32_t entry) {
    for (uint32_t a = 0; a < step.askCount; ++a) {
        if (starts->found[a] != DBR_OK) return starts->found[a];
        DbNode leaf{};
        const int32_t evaluated = EvaluateItemWalk(db, step.asks[a].id, scratch, &starts->walks[a], &leaf);
        if (evaluated != DBR_OK) return evaluated;
        uint8_t* word = ElementAt(entries, EntryWordIndex(entry, step.asks[a].word), 4);
        const int32_t asked = ReadIntegers(db, scratch, leaf, 4, word, 1);
        if (asked != DBR_OK) return asked;
    }
    return DBR_OK;
}

int32_t AskPerItemValues(const Database& db, const PerItemStep& step, const QueryContext* context,
                         uint8_t* entries, uint32_t count) {
    if (!HasValueSlot(context, step.slot)) return DBR_NO_VALUE_PARAM;
    QueryContext* scratch = CreateScratchContext(kAttributeListTemplate, context);
    if (scratch == nullptr) return DBR_FAILED;
    // The value array lives in the scratch context's own block; the record only reads it as const.
    auto* slots = const_cast<int32_t*>(scratch->values);
    AskStarts starts{};
    if (count > 0) FindAskStarts(db, step, scratch, &starts);
    int32_t result = DBR_OK;
    for (uint32_t i = 0; i < count && result == DBR_OK; ++i) {
        slots[step.slot] = static_cast<int32_t>(ItemOf(entries, i));
        result = AskEntryValues(db, step, &starts, scratch, entries, i);
    }
    FreeScratchContext(scratch);
    return result;
}

// Walks the entries against the paper list in order: an entry equal to the next unmatched paper
// item gets extra2 = 0 and uses it up, any other entry gets 1. Entries left once every paper item
// is used up are an error.
int32_t WalkMembership(const uint8_t* members, uint32_t memberCount, uint8_t* entries, uint32_t count) {
    uint32_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (next == memberCount) return DBR_FAILED;
        const bool member = ItemOf(entries, i) == LoadWord(members, next);
        StoreWord(entries, EntryWordIndex(i, kExtra2Word), member ? 0 : 1);
        if (member) ++next;
    }
    return DBR_OK;
}

int32_t MarkMembership(const Database& db, const QueryContext* context, uint8_t* entries, uint32_t count) {
    DbNode leaf{};
    const int32_t found = FindItem(db, PAPER_LIST_ID, context, &leaf);
    if (found != DBR_OK) return found;
    const uint32_t memberCount = leaf.count();
    auto* members = static_cast<uint8_t*>(platform::AllocateMemory(4 * memberCount));
    if (members == nullptr) return DBR_FAILED;
    int32_t result = ReadIntegers(db, context, leaf, 4 * memberCount, members, memberCount);
    if (result == DBR_OK) result = WalkMembership(members, memberCount, entries, count);
    platform::ReleaseMemory(members);
    return result;
}

// The default pair [value, mark]: the entries whose item equals the value get the mark, the
// others 0. A list whose optional default is missing has no default item: every entry gets 0
// rather than keeping whatever the caller's buffer held.
int32_t MarkDefault(const Database& db, const ListRoute& route, const QueryContext* context, uint8_t* entries,
                    uint32_t count) {
    DbNode leaf{};
    const int32_t found = FindItem(db, route.defaultId, context, &leaf);
    const bool noDefault = found == DBR_NOT_FOUND && route.defaultRule == DefaultRule::Optional;
    if (found != DBR_OK && !noDefault) return found;
    uint8_t pair[kDefaultPairBytes] = {};
    if (!noDefault) {
        const int32_t read = ReadIntegers(db, context, leaf, kDefaultPairBytes, pair, 2);
        if (read != DBR_OK) return read;
    }
    const uint32_t value = LoadWord(pair, 0);
    const uint32_t mark = LoadWord(pair, 1);
    for (uint32_t i = 0; i < count; ++i)
        StoreWord(entries, EntryWordIndex(i, kDefaultMarkWord), ItemOf(entries, i) == value ? mark : 0);
    return DBR_OK;
}

int32_t CompleteEntries(const Database& db, const ListRoute& route, const QueryContext* context, uint8_t* entries,
                        uint32_t count) {
    SpreadItems(entries, count);
    int32_t result = DBR_OK;
    if (route.attributeStep)
        result = SetAttributes(SideTablesOf(*db.image).lists, db.budget, route.listType, entries, count);
    if (result == DBR_OK && route.perItem.askCount > 0)
        result = AskPerItemValues(db, route.perItem, context, entries, count);
    if (result == DBR_OK && route.membershipStep) result = MarkMembership(db, context, entries, count);
    if (result == DBR_OK && route.defaultRule != DefaultRule::None)
        result = MarkDefault(db, route, context, entries, count);
    return result;
}

}  // namespace

bool IsAttributeListId(uint16_t id) { return FindRoute(id) != nullptr; }

int32_t QueryAttributeList(const Database& db, uint16_t id, const QueryContext* context, uint32_t bufferSize,
                           void* buffer, uint32_t* sizeOut) {
    const ListRoute* route = FindRoute(id);
    if (route == nullptr) return DBR_NOT_FOUND;
    uint32_t count = 0;
    const int32_t listed =
        route->items == ItemSource::Tree
            ? ReadTreeItems(db, id, context, bufferSize, buffer, sizeOut, &count)
            : ReadSideTableItems(SideTablesOf(*db.image).lists, route->listType, bufferSize, buffer, sizeOut, &count);
    if (listed != DBR_OK) return listed;
    return CompleteEntries(db, *route, context, static_cast<uint8_t*>(buffer), count);
}

}  // namespace xrb
