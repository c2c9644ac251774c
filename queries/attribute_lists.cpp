// Attribute lists. The items come from the list's own leaf under the caller's settings, or from
// the side tables (every choice the model knows). They are spread into 20-byte entries, and the
// entries are completed step by step: attribute words from the side tables, per-item values
// asked under a scratch context that holds the item, membership marks, and the default's mark.
#include "queries/attribute_lists.h"

#include "common/list_routes.h"
#include "engine/bytes.h"
#include "engine/engine.h"
#include "engine/value_filter.h"
#include "platform/platform.h"
#include "queries/side_tables.h"

namespace xrb {
namespace {

constexpr uint32_t kEntryBytes = 4 * kEntryWords;
constexpr uint32_t kDefaultPairBytes = 8;

// Per-item values are asked under a scratch context of this shape.
constexpr uint32_t kScratchValueSlots = kScratchTemplates[kAttributeListTemplate].valueSlots;

constexpr bool PerItemSlotsFitTheScratchContext() {
    for (const ListRoute& route : kListRoutes) {
        if (route.perItem.askCount > 0 && route.perItem.slot >= kScratchValueSlots) return false;
    }
    return true;
}
static_assert(PerItemSlotsFitTheScratchContext(), "a per-item slot lies beyond the scratch context");

const ListRoute* FindRoute(uint16_t id) {
    for (const ListRoute& route : kListRoutes) {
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

// The items of the list's own leaf (kept in `leaf`), written as consecutive words.
int32_t ReadTreeItems(const Database& db, uint16_t id, const QueryContext* context, uint32_t bufferSize,
                      void* buffer, uint32_t* sizeOut, uint32_t* count, DbNode* listLeaf) {
    DbNode& leaf = *listLeaf;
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

// Where the walk of each asked ID starts, looked up once per query rather than once per entry,
// when the first entry's ask is walked: the ID's start node, and the point where the walks for
// different items part ways, below which each entry walks alone. A failed lookup is kept and
// reported where each entry's ask would have met it. Beside them, the answers the content compiler
// precomputed for the list's items, if any; the compiler writes them only for IDs the image
// indexes, so an ask answered from them needs no lookup.
struct AskStarts {
    bool lookedUp[kMaxAsksPerItem];
    int32_t found[kMaxAsksPerItem];
    ItemWalks walks[kMaxAsksPerItem];
    const ItemAnswer* precomputed[kMaxAsksPerItem];
};

// The answers the content compiler precomputed for `askId` and the `count` items of `listLeaf`.
const ItemAnswer* PrecomputedItemAnswers(const ItemAnswerTables& tables, DbNode listLeaf, uint16_t askId,
                                         uint32_t count) {
    // Items from the side tables have no leaf (kind 0), and no precomputed answers.
    if (tables.rows == nullptr || tables.answers == nullptr || listLeaf.kind() == 0) return nullptr;
    for (uint32_t r = 0; r < tables.rowCount; ++r) {
        const ItemAnswerRow& row = tables.rows[r];
        if (row.leaf.a != listLeaf.a || row.leaf.b != listLeaf.b || row.askId != askId) continue;
        if (row.itemCount != count || uint64_t{row.firstAnswer} + count > tables.answerCount) return nullptr;
        return tables.answers + row.firstAnswer;
    }
    return nullptr;
}

// An entry's precomputed answer, delivered as its walk would deliver it: the integer into its word
// and the walk's evaluations charged to the query's budget. False when there is none for this item
// or the budget could not pay for the walk; the entry's ask is then walked.
bool TakePrecomputed(const Database& db, const ItemAnswer* answers, uint32_t entry, uint32_t item, uint8_t* word) {
    if (answers == nullptr || static_cast<uint32_t>(answers[entry].item) != item) return false;
    if (db.budget != nullptr) {
        if (db.budget->evaluationsLeft < answers[entry].evaluations) return false;
        db.budget->evaluationsLeft -= answers[entry].evaluations;
    }
    StoreLittleEndian32(word, static_cast<uint32_t>(answers[entry].value));
    return true;
}

void FindPrecomputedAnswers(const Database& db, const PerItemStep& step, DbNode listLeaf, uint32_t count,
                            AskStarts* starts) {
    const ItemAnswerTables& precomputed = SideTablesOf(*db.image).itemAnswers;
    for (uint32_t a = 0; a < step.askCount; ++a)
        starts->precomputed[a] = PrecomputedItemAnswers(precomputed, listLeaf, step.asks[a].id, count);
}

// The walk of an entry's ask from where the items' walks part ways.
int32_t WalkAsk(const Database& db, const PerItemStep& step, AskStarts* starts, uint32_t ask,
                const QueryContext* scratch, DbNode* leaf) {
    if (!starts->lookedUp[ask]) {
        DbNode start{};
        starts->found[ask] = FindStartNode(*db.image, step.asks[ask].id, db.budget, &start);
        if (starts->found[ask] == DBR_OK) starts->walks[ask] = PrepareItemWalks(db, scratch, start, step.slot);
        starts->lookedUp[ask] = true;
    }
    if (starts->found[ask] != DBR_OK) return starts->found[ask];
    return EvaluateItemWalk(db, step.asks[ask].id, scratch, &starts->walks[ask], leaf);
}

// Every ask's precomputed answer for one entry, or none of them: taken only when each ask has one
// for this very item and the budget can pay for all their walks, and delivered as AskEntryValues
// would deliver them.
bool TakeEntryPrecomputed(const Database& db, const PerItemStep& step, const AskStarts& starts, uint8_t* entries,
                          uint32_t entry) {
    const uint32_t item = ItemOf(entries, entry);
    uint64_t evaluations = 0;
    for (uint32_t a = 0; a < step.askCount; ++a) {
        const ItemAnswer* answers = starts.precomputed[a];
        if (answers == nullptr || static_cast<uint32_t>(answers[entry].item) != item) return false;
        evaluations += answers[entry].evaluations;
    }
    if (db.budget != nullptr) {
        if (db.budget->evaluationsLeft < evaluations) return false;
        db.budget->evaluationsLeft -= static_cast<uint32_t>(evaluations);
    }
    for (uint32_t a = 0; a < step.askCount; ++a)
        StoreWord(entries, EntryWordIndex(entry, step.asks[a].word), static_cast<uint32_t>(starts.precomputed[a][entry].value));
    return true;
}

// The integers of one entry, each delivered straight into its word of the entry.
int32_t AskEntryValues(const Database& db, const PerItemStep& step, AskStarts* starts,
                       const QueryContext* scratch, uint8_t* entries, uint32_t entry) {
    for (uint32_t a = 0; a < step.askCount; ++a) {
        uint8_t* word = ElementAt(entries, EntryWordIndex(entry, step.asks[a].word), 4);
        if (TakePrecomputed(db, starts->precomputed[a], entry, ItemOf(entries, entry), word)) continue;
        DbNode leaf{};
        const int32_t evaluated = WalkAsk(db, step, starts, a, scratch, &leaf);
        if (evaluated != DBR_OK) return evaluated;
        const int32_t asked = ReadIntegers(db, scratch, leaf, 4, word, 1);
        if (asked != DBR_OK) return asked;
    }
    return DBR_OK;
}

int32_t AskPerItemValues(const Database& db, const PerItemStep& step, const QueryContext* context,
                         uint8_t* entries, uint32_t count, DbNode listLeaf) {
    if (!HasValueSlot(context, step.slot)) return DBR_NO_VALUE_PARAM;
    QueryContext* scratch = CreateScratchContext(kAttributeListTemplate, context);
    if (scratch == nullptr) return DBR_FAILED;
    // The value array lives in the scratch context's own block; the record only reads it as const.
    auto* slots = const_cast<int32_t*>(scratch->values);
    AskStarts starts{};
    if (count > 0) FindPrecomputedAnswers(db, step, listLeaf, count, &starts);
    int32_t result = DBR_OK;
    for (uint32_t i = 0; i < count && result == DBR_OK; ++i) {
        if (TakeEntryPrecomputed(db, step, starts, entries, i)) continue;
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
    const int32_t found = FindItem(db, kMembershipListId, context, &leaf);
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

// `listLeaf` is the tree list's leaf, or none ({}) for items from the side tables.
int32_t CompleteEntries(const Database& db, const ListRoute& route, const QueryContext* context, uint8_t* entries,
                        uint32_t count, DbNode listLeaf) {
    SpreadItems(entries, count);
    int32_t result = DBR_OK;
    if (route.attributeStep)
        result = SetAttributes(SideTablesOf(*db.image).lists, db.budget, route.listType, entries, count);
    if (result == DBR_OK && route.perItem.askCount > 0)
        result = AskPerItemValues(db, route.perItem, context, entries, count, listLeaf);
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
    DbNode listLeaf{};
    const int32_t listed =
        route->items == ItemSource::Tree
            ? ReadTreeItems(db, id, context, bufferSize, buffer, sizeOut, &count, &listLeaf)
            : ReadSideTableItems(SideTablesOf(*db.image).lists, route->listType, bufferSize, buffer, sizeOut, &count);
    if (listed != DBR_OK) return listed;
    return CompleteEntries(db, *route, context, static_cast<uint8_t*>(buffer), count, listLeaf);
}

}  // namespace xrb
