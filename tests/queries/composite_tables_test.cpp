// The composite queries over hand-made images: side tables that are absent, short, point past
// their pools or overflow their counts, internal answers of the wrong size, and queries whose
// pieces or items together would outrun the work budget. Every query must answer a status (never
// crash or read outside the tables) and release everything it obtained.
#include <gtest/gtest.h>
#include <stdint.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "queries/drv_composite.h"
#include "queries/side_tables.h"
#include "tests/engine/image_builder.h"
#include "xrb/host.h"

namespace xrb::test {
namespace {

constexpr uint8_t kFill = 0xA5;
constexpr uint32_t kUntouchedSize = 0xDEADBEEF;
constexpr int32_t kKept = static_cast<int32_t>(0xA5A5A5A5u);

constexpr uint16_t kSlot5List = 4110;
constexpr uint16_t kFullSlot5List = 4111;
constexpr uint16_t kSlot6List = 4116;
constexpr uint16_t kSlot8List = 4118;
constexpr uint16_t kCommandSet = 4121;
constexpr uint16_t kColourRecord = 4126;

struct Reply {
    int32_t status;
    uint32_t sizeOut;
    std::vector<uint8_t> buffer;

    bool Untouched() const {
        for (uint8_t byte : buffer) {
            if (byte != kFill) return false;
        }
        return true;
    }
};

std::vector<int32_t> Words(const std::vector<uint8_t>& bytes) {
    std::vector<int32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

class CompositeTablesTest : public ::testing::Test {
protected:
    void SetUp() override { xrbhost_reset(); }
    void TearDown() override { EXPECT_EQ(xrbhost_live_allocations(), 0); }

    // Asks `id` of the image with a filled buffer of `bufferSize` bytes.
    Reply Ask(uint16_t id, uint32_t bufferSize, const std::vector<int32_t>& values = std::vector<int32_t>(10, 0)) {
        DatabaseImage image = b.Image();
        image.sideTables = &tables;
        QueryContext context{};
        context.valueCount = static_cast<uint32_t>(values.size());
        context.values = values.empty() ? nullptr : values.data();
        Reply reply{0, kUntouchedSize, std::vector<uint8_t>(bufferSize, kFill)};
        reply.status = QueryDrvComposite(Database{&image, nullptr}, id, &context, bufferSize,
                                         bufferSize > 0 ? reply.buffer.data() : nullptr, &reply.sizeOut);
        return reply;
    }

    ImageBuilder b;
    SideTables tables{};
};

// ---- Attribute lists --------------------------------------------------------------------------

// The list side tables of one type, 5, with the candidates 1, 2 and 3.
struct ListTableData {
    std::vector<uint16_t> types{5};
    std::vector<uint16_t> counts{3};
    std::vector<uint32_t> starts{0};
    std::vector<uint16_t> values{1, 2, 3};
    std::vector<uint32_t> attributes{0x11, 0x22, 0x33};

    ListTables Tables() const {
        return {types.data(), counts.data(), starts.data(), static_cast<uint32_t>(types.size()),
                values.data(), attributes.data(), static_cast<uint32_t>(values.size())};
    }
};

struct ListTableCase {
    const char* name;
    std::function<void(ListTables&)> damage;
    uint32_t bufferSize;
    int32_t status;
    uint32_t sizeOut;
};

// The default pair of the slot-5 lists: item 2, mark 1.
void IndexSlot5Default(ImageBuilder& b) { b.Index(LIST4110_DEFAULT_ID, b.Int32s(LIST4110_DEFAULT_ID, {2, 1})); }

TEST_F(CompositeTablesTest, FullListsSurviveMalformedSideTables) {
    IndexSlot5Default(b);
    const ListTableData data;
    const ListTableCase cases[] = {
        {"intact, sizing", [](ListTables&) {}, 0, DBR_MORE_DATA, 60},
        {"intact", [](ListTables&) {}, 60, DBR_OK, kUntouchedSize},
        {"no side tables at all", [](ListTables& t) { t = {}; }, 60, DBR_NOT_FOUND, kUntouchedSize},
        {"type table absent", [](ListTables& t) { t.types = nullptr; }, 60, DBR_NOT_FOUND, kUntouchedSize},
        {"count table absent", [](ListTables& t) { t.counts = nullptr; }, 60, DBR_NOT_FOUND, kUntouchedSize},
        {"start table absent", [](ListTables& t) { t.starts = nullptr; }, 60, DBR_NOT_FOUND, kUntouchedSize},
        {"value pool absent", [](ListTables& t) { t.values = nullptr; }, 60, DBR_NOT_FOUND, kUntouchedSize},
        {"attribute pool absent", [](ListTables& t) { t.attributes = nullptr; }, 60, DBR_NOT_FOUND, kUntouchedSize},
        {"no types", [](ListTables& t) { t.typeCount = 0; }, 60, DBR_NOT_FOUND, kUntouchedSize},
        {"pool shorter than the candidates", [](ListTables& t) { t.poolCount = 2; }, 60, DBR_FAILED,
         kUntouchedSize},
        {"empty pool", [](ListTables& t) { t.poolCount = 0; }, 60, DBR_FAILED, kUntouchedSize},
    };
    for (const ListTableCase& c : cases) {
        tables.lists = data.Tables();
        c.damage(tables.lists);
        const Reply reply = Ask(kFullSlot5List, c.bufferSize);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.sizeOut, c.sizeOut) << c.name;
    }
    tables.lists = data.Tables();
    // The words that no step writes keep the caller's bytes, unless the spread cleared them.
    const std::vector<int32_t> entries{1, 0x11, 0, kKept, 0, 2, 0x22, kKept, kKept, 1, 3, 0x33, kKept, kKept, 0};
    const Reply intact = Ask(kFullSlot5List, 60);
    ASSERT_EQ(intact.status, DBR_OK);
    EXPECT_EQ(Words(intact.buffer), entries);
}

// Counts and starts that point past the pool, or that would wrap around 32 bits, fail before
// anything is read from the pools.
TEST_F(CompositeTablesTest, CandidateRangesThatLeaveThePoolFail) {
    struct RangeCase {
        const char* name;
        uint16_t count;
        uint32_t start;
    };
    const RangeCase cases[] = {
        {"start past the pool", 1, 3},
        {"count past the pool", 4, 0},
        {"start that wraps around", 2, 0xFFFFFFFFu},
        {"largest count", 0xFFFF, 0},
    };
    IndexSlot5Default(b);
    ListTableData data;
    for (const RangeCase& c : cases) {
        data.counts = {c.count};
        data.starts = {c.start};
        tables.lists = data.Tables();
        const Reply reply = Ask(kFullSlot5List, 20u * c.count);
        EXPECT_EQ(reply.status, DBR_FAILED) << c.name;
    }
}

TEST_F(CompositeTablesTest, AListOfNoItemsWritesNothing) {
    IndexSlot5Default(b);
    ListTableData data;
    data.counts = {0};
    tables.lists = data.Tables();
    const Reply sizing = Ask(kFullSlot5List, 0);
    EXPECT_EQ(sizing.status, DBR_MORE_DATA);
    EXPECT_EQ(sizing.sizeOut, 0u);
    const Reply answer = Ask(kFullSlot5List, 8);
    EXPECT_EQ(answer.status, DBR_OK);
    EXPECT_TRUE(answer.Untouched());
}

// A tree list may hold no more items than its type has candidates, and only candidates.
TEST_F(CompositeTablesTest, TreeListItemsMustBeCandidates) {
    struct ItemsCase {
        const char* name;
        std::vector<int32_t> items;
        int32_t status;
    };
    const ItemsCase cases[] = {
        {"more items than candidates", {1, 2, 3, 1}, DBR_FAILED},
        {"an item that is no candidate", {1, 9}, DBR_NOT_FOUND},
        {"a negative item", {-1}, DBR_NOT_FOUND},
    };
    const ListTableData data;
    for (const ItemsCase& c : cases) {
        b = ImageBuilder();
        b.Index(4110, b.Int32s(4110, c.items));
        tables.lists = data.Tables();
        const Reply reply = Ask(4110, static_cast<uint32_t>(20 * c.items.size()));
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.sizeOut, kUntouchedSize) << c.name;
    }
}

// Each entry's attribute word is that of the first candidate equal to its item, whatever the
// order of the items and however often a value stands among the candidates.
TEST_F(CompositeTablesTest, EachItemTakesTheAttributeOfItsFirstCandidate) {
    struct OrderCase {
        const char* name;
        std::vector<int32_t> items;
        std::vector<int32_t> attributes;
    };
    const OrderCase cases[] = {
        {"in the candidates' order", {3, 1, 2}, {0x31, 0x11, 0x22}},
        {"an item whose first candidate was passed already", {2, 3, 1}, {0x22, 0x31, 0x11}},
        {"reversed", {2, 1, 3}, {0x22, 0x11, 0x31}},
        {"an item twice", {1, 1, 3, 3}, {0x11, 0x11, 0x31, 0x31}},
    };
    ListTableData data;
    data.counts = {5};
    data.values = {3, 1, 3, 2, 1};
    data.attributes = {0x31, 0x11, 0x32, 0x22, 0x12};
    for (const OrderCase& c : cases) {
        b = ImageBuilder();
        b.Index(4110, b.Int32s(4110, c.items));
        IndexSlot5Default(b);
        tables.lists = data.Tables();
        const Reply reply = Ask(4110, static_cast<uint32_t>(20 * c.items.size()));
        ASSERT_EQ(reply.status, DBR_OK) << c.name;
        const std::vector<int32_t> words = Words(reply.buffer);
        for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(words[5 * i + 1], c.attributes[i]) << c.name << " entry " << i;
    }
}

// An internal answer larger than the words it is read into fails the list: reporting DBR_MORE_DATA
// with the size word unchanged would make a caller retry with the same size for ever. A shorter
// one fails it too: the rest of its word would keep the caller's bytes.
TEST_F(CompositeTablesTest, InternalAnswersOfAnotherSizeThanTheirWordsFail) {
    using MakeLeaf = std::function<DbNode(ImageBuilder&, uint16_t)>;
    auto integers = [](std::vector<int32_t> values) -> MakeLeaf {
        return [values](ImageBuilder& b, uint16_t id) { return b.Int32s(id, values); };
    };
    auto bytes = [](std::string text) -> MakeLeaf {
        return [text](ImageBuilder& b, uint16_t id) { return b.Bytes(id, text); };
    };
    struct MisfitCase {
        const char* name;
        uint16_t list;
        uint16_t misfitId;
        MakeLeaf misfit;
    };
    const MisfitCase cases[] = {
        {"per-item attribute of two integers", kSlot8List, LIST4118_ATTRIBUTE_ID, integers({1, 2})},
        {"per-item extra value of three integers", kSlot8List, LIST4118_EXTRA1_ID, integers({1, 2, 3})},
        {"per-item attribute of two bytes", kSlot8List, LIST4118_ATTRIBUTE_ID, bytes("ab")},
        {"per-item extra value of three bytes", kSlot8List, LIST4118_EXTRA1_ID, bytes("abc")},
        {"per-item extra value of nothing", kSlot8List, LIST4118_EXTRA1_ID, integers({})},
        {"default of three integers", kSlot6List, LIST4116_DEFAULT_ID, integers({1, 1, 1})},
        {"pair default of three integers", kSlot8List, LIST4118_DEFAULT_ID, integers({1, 1, 1})},
    };
    for (const MisfitCase& c : cases) {
        b = ImageBuilder();
        b.Index(c.list, b.Int32s(c.list, {1, 2}));
        // Every internal item answers one integer, or two for a default, except the misfit.
        for (uint16_t id : {LIST4118_ATTRIBUTE_ID, LIST4118_EXTRA1_ID, LIST4116_DEFAULT_ID, LIST4118_DEFAULT_ID}) {
            const bool isDefault = id == LIST4116_DEFAULT_ID || id == LIST4118_DEFAULT_ID;
            if (id == c.misfitId) {
                b.Index(id, c.misfit(b, id));
            } else {
                b.Index(id, b.Int32s(id, isDefault ? std::vector<int32_t>{1, 1} : std::vector<int32_t>{7}));
            }
        }
        const Reply reply = Ask(c.list, 40);
        EXPECT_EQ(reply.status, DBR_FAILED) << c.name;
        EXPECT_EQ(reply.sizeOut, kUntouchedSize) << c.name;
    }
}

// Precomputed per-item answers (written by the content compiler for its images) stand in for an
// item's walk only when they name that very item of that very leaf and the budget can pay for the
// walk; every other item is walked. Here the table's answers differ from the tree's on purpose, to
// show which one each entry got.
TEST_F(CompositeTablesTest, PrecomputedItemAnswersStandInOnlyForTheirOwnItems) {
    struct ItemAnswerCase {
        const char* name;
        std::function<void(ItemAnswerRow&, std::vector<ItemAnswer>&)> change;
        int32_t first;
        int32_t second;
    };
    const ItemAnswerCase cases[] = {
        {"both items answered from the table", [](ItemAnswerRow&, std::vector<ItemAnswer>&) {}, 70, 71},
        {"an answer for another item", [](ItemAnswerRow&, std::vector<ItemAnswer>& a) { a[1].item = 5; }, 70, 7},
        {"a row for another item count", [](ItemAnswerRow& row, std::vector<ItemAnswer>&) { row.itemCount = 3; }, 7, 7},
        {"a row for another leaf", [](ItemAnswerRow& row, std::vector<ItemAnswer>&) { row.leaf.b ^= 1; }, 7, 7},
        {"a row of another ID", [](ItemAnswerRow& row, std::vector<ItemAnswer>&) { row.askId = LIST4118_EXTRA1_ID; }, 7, 7},
        {"more evaluations than the budget holds",
         [](ItemAnswerRow&, std::vector<ItemAnswer>& a) { a[0].evaluations = kMaxEvaluationsPerQuery + 1; }, 7, 71},
        {"answers past the pool", [](ItemAnswerRow& row, std::vector<ItemAnswer>&) { row.firstAnswer = 1; }, 7, 7},
    };
    const DbNode list = b.Int32s(kSlot8List, {1, 2});
    b.Index(kSlot8List, list);
    b.Index(LIST4118_ATTRIBUTE_ID, b.Int32s(LIST4118_ATTRIBUTE_ID, {7}));
    b.Index(LIST4118_EXTRA1_ID, b.Int32s(LIST4118_EXTRA1_ID, {8}));
    b.Index(LIST4118_DEFAULT_ID, b.Int32s(LIST4118_DEFAULT_ID, {1, 1}));
    for (const ItemAnswerCase& c : cases) {
        ItemAnswerRow row{list, LIST4118_ATTRIBUTE_ID, 2, 0};
        std::vector<ItemAnswer> answers{{1, 70, 1}, {2, 71, 1}};
        c.change(row, answers);
        tables.itemAnswers = {&row, 1, answers.data(), static_cast<uint32_t>(answers.size())};
        const Reply reply = Ask(kSlot8List, 40);
        ASSERT_EQ(reply.status, DBR_OK) << c.name;
        const std::vector<int32_t> words = Words(reply.buffer);
        EXPECT_EQ(words[1], c.first) << c.name;
        EXPECT_EQ(words[6], c.second) << c.name;
        // The other ask is walked, unless the row now names it.
        EXPECT_EQ(words[2], row.askId == LIST4118_EXTRA1_ID ? 70 : 8) << c.name;
    }
}

// ---- Command sets ---------------------------------------------------------------------------

struct CommandTableData {
    std::vector<CommandSetRow> sets;
    std::vector<uint32_t> pieces;

    CommandTables Tables() const {
        return {sets.empty() ? nullptr : sets.data(), static_cast<uint32_t>(sets.size()),
                pieces.empty() ? nullptr : pieces.data(), static_cast<uint32_t>(pieces.size())};
    }
};

TEST_F(CompositeTablesTest, CommandSetsSurviveMalformedSideTables) {
    const uint32_t first = b.Add(b.Bytes(COMMAND_ID, "AB"));
    const uint32_t second = b.Add(b.Bytes(COMMAND_ID, "CDE"));
    const uint32_t other = b.Add(b.Bytes(0x5009, "other"));
    struct CommandCase {
        const char* name;
        CommandTableData data;
        int32_t status;
        uint32_t sizeOut;
    };
    const CommandCase cases[] = {
        {"intact", {{{kCommandSet, 2, 0}}, {first, second}}, DBR_OK, 5},
        {"no command tables", {}, DBR_NOT_FOUND, kUntouchedSize},
        {"piece list absent", {{{kCommandSet, 2, 0}}, {}}, DBR_NOT_FOUND, kUntouchedSize},
        {"set not in the table", {{{4122, 2, 0}}, {first, second}}, DBR_NOT_FOUND, kUntouchedSize},
        {"set without pieces", {{{kCommandSet, 0, 0}}, {first, second}}, DBR_NOT_FOUND, kUntouchedSize},
        {"pieces past the piece list", {{{kCommandSet, 3, 0}}, {first, second}}, DBR_FAILED, kUntouchedSize},
        {"first piece past the piece list", {{{kCommandSet, 1, 2}}, {first, second}}, DBR_FAILED, kUntouchedSize},
        {"first piece that wraps around", {{{kCommandSet, 2, 0xFFFFFFFFu}}, {first, second}}, DBR_FAILED,
         kUntouchedSize},
        {"piece node past the node table", {{{kCommandSet, 1, 0}}, {b.NodeCount()}}, DBR_FAILED, kUntouchedSize},
        {"piece without a command", {{{kCommandSet, 2, 0}}, {first, other}}, DBR_NOT_FOUND, kUntouchedSize},
    };
    for (const CommandCase& c : cases) {
        tables.commands = c.data.Tables();
        const Reply reply = Ask(kCommandSet, 16);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.sizeOut, c.sizeOut) << c.name;
    }
}

// 16,385 pieces of 262,140 bytes need more than 32 bits to count: summed in 32 bits they would
// report 196,604 bytes.
TEST_F(CompositeTablesTest, ACommandSetLargerThan32BitsFails) {
    const uint32_t largest = b.Add(MakeNode(NK_INT32, 0, KeyCount(COMMAND_ID, 0xFFFF)));
    CommandTableData data{{{kCommandSet, 16385, 0}}, std::vector<uint32_t>(16385, largest)};
    tables.commands = data.Tables();
    const Reply sizing = Ask(kCommandSet, 0);
    EXPECT_EQ(sizing.status, DBR_FAILED);
    EXPECT_EQ(sizing.sizeOut, kUntouchedSize);
}

// ---- One work budget per query ----------------------------------------------------------------

// A subtree that answers COMMAND_ID (or `id`) only after `misses` leaves for another ID: one
// evaluation for the sequence, one per leaf.
DbNode CostlySubtree(ImageBuilder& b, uint16_t id, int32_t value, uint32_t misses) {
    std::vector<DbNode> children(misses, b.Bytes(0x5009, "x"));
    children.push_back(b.Int32s(id, {value}));
    return b.Sequence(children);
}

constexpr uint32_t kThirdOfTheBudget = kMaxEvaluationsPerQuery / 3 + 1;

// Each piece stays within the budget; two fit it together, three do not. A budget per piece
// would let a set of many pieces run for billions of evaluations.
TEST_F(CompositeTablesTest, CommandSetPiecesShareOneWorkBudget) {
    const uint32_t piece = b.Add(CostlySubtree(b, COMMAND_ID, 0, kThirdOfTheBudget));
    for (const uint16_t pieceCount : {2, 3}) {
        CommandTableData data{{{kCommandSet, pieceCount, 0}}, std::vector<uint32_t>(pieceCount, piece)};
        tables.commands = data.Tables();
        const Reply reply = Ask(kCommandSet, 64);
        EXPECT_EQ(reply.status, pieceCount == 2 ? DBR_OK : DBR_FAILED) << pieceCount << " pieces";
    }
}

// Each item of 4118 asks its attribute, which costs a third of the budget: two items fit it,
// three do not.
TEST_F(CompositeTablesTest, ListItemsShareOneWorkBudget) {
    for (const int32_t itemCount : {2, 3}) {
        b = ImageBuilder();
        std::vector<int32_t> items(static_cast<size_t>(itemCount), 1);
        b.Index(kSlot8List, b.Int32s(kSlot8List, items));
        b.Index(LIST4118_ATTRIBUTE_ID, CostlySubtree(b, LIST4118_ATTRIBUTE_ID, 0, kThirdOfTheBudget));
        b.Index(LIST4118_EXTRA1_ID, b.Int32s(LIST4118_EXTRA1_ID, {0}));
        b.Index(LIST4118_DEFAULT_ID, b.Int32s(LIST4118_DEFAULT_ID, {1, 1}));
        const Reply reply = Ask(kSlot8List, static_cast<uint32_t>(20 * itemCount));
        EXPECT_EQ(reply.status, itemCount == 2 ? DBR_OK : DBR_FAILED) << itemCount << " items";
    }
}

// `count` items from count - 1 down to 0.
std::vector<int32_t> Descending(uint32_t count) {
    std::vector<int32_t> items(count);
    for (uint32_t i = 0; i < count; ++i) items[i] = static_cast<int32_t>(count - 1 - i);
    return items;
}

// Items in the reverse order of their candidates: each item's search goes back to the first
// candidate, quadratic in the list. A long list runs out the entries a query may read.
TEST_F(CompositeTablesTest, ACandidateSearchRunsOutTheEntriesRead) {
    for (const uint32_t count : {100u, 0xFFFFu}) {
        b = ImageBuilder();
        b.Index(kSlot5List, b.Int32s(kSlot5List, Descending(count)));
        IndexSlot5Default(b);
        ListTableData data{{5}, {static_cast<uint16_t>(count)}, {0}, {}, {}};
        for (uint32_t candidate = 0; candidate < count; ++candidate) {
            data.values.push_back(static_cast<uint16_t>(candidate));
            data.attributes.push_back(candidate);
        }
        tables.lists = data.Tables();
        const Reply reply = Ask(kSlot5List, 20 * count);
        EXPECT_EQ(reply.status, count == 100 ? DBR_OK : DBR_FAILED) << count << " items";
    }
}

// Items in the reverse order of the guards that answer their attribute: each item's walk goes back
// to the first guard. As many items as the evaluations allow (four for each) run out the entries.
TEST_F(CompositeTablesTest, AGuardScanPerItemRunsOutTheEntriesRead) {
    for (const uint32_t count : {100u, kMaxEvaluationsPerQuery / 4 - 16}) {
        b = ImageBuilder();
        b.Index(kSlot8List, b.Int32s(kSlot8List, Descending(count)));
        std::vector<DbNode> guards;
        for (uint32_t key = 0; key < count; ++key) {
            const auto item = static_cast<int32_t>(key);
            guards.push_back(b.Guard(static_cast<uint16_t>(key), {b.Int32s(LIST4118_ATTRIBUTE_ID, {item})}));
        }
        b.Index(LIST4118_ATTRIBUTE_ID, b.GuardedList(8, guards));
        b.Index(LIST4118_EXTRA1_ID, b.Int32s(LIST4118_EXTRA1_ID, {0}));
        b.Index(LIST4118_DEFAULT_ID, b.Int32s(LIST4118_DEFAULT_ID, {1, 1}));
        const Reply reply = Ask(kSlot8List, 20 * count);
        EXPECT_EQ(reply.status, count == 100 ? DBR_OK : DBR_FAILED) << count << " items";
    }
}

// ---- Colour records -----------------------------------------------------------------------------

struct ColourTableData {
    std::vector<ColourKeyRecord> keys{{4, 0, 1, 2, 1, 0, 0, 0, 0}};
    std::vector<uint8_t> a = std::vector<uint8_t>(kColourRowSizeA, 0xA0);
    std::vector<uint8_t> b = std::vector<uint8_t>(kColourRowSizeB, 0xB0);
    std::vector<uint8_t> c = std::vector<uint8_t>(kColourRowSizeC, 0xC0);
    std::vector<uint8_t> d = std::vector<uint8_t>(kColourRowSizeD, 0xD0);

    ColourTables Tables() const {
        return {keys.data(), static_cast<uint32_t>(keys.size()), {a.data(), 1}, {b.data(), 1}, {c.data(), 1},
                {d.data(), 1}};
    }
};

TEST_F(CompositeTablesTest, ColourRecordsSurviveMalformedSideTables) {
    const std::vector<int32_t> matching{0, 0, 0, 0, 4, 1, 1, 0, 2, 0};
    struct ColourCase {
        const char* name;
        std::function<void(ColourTables&)> damage;
        int32_t status;
    };
    const ColourCase cases[] = {
        {"intact", [](ColourTables&) {}, DBR_OK},
        {"no colour tables", [](ColourTables& t) { t = {}; }, DBR_FAILED},
        {"key table absent", [](ColourTables& t) { t.keys = nullptr; }, DBR_FAILED},
        {"a row table absent", [](ColourTables& t) { t.c.rows = nullptr; }, DBR_FAILED},
        {"no key records", [](ColourTables& t) { t.keyCount = 0; }, DBR_NOT_FOUND},
        {"row A past its table", [](ColourTables& t) { t.a.rowCount = 0; }, DBR_FAILED},
        {"row D past its table", [](ColourTables& t) { t.d.rowCount = 0; }, DBR_FAILED},
    };
    const ColourTableData data;
    for (const ColourCase& c : cases) {
        tables.colours = data.Tables();
        c.damage(tables.colours);
        const Reply reply = Ask(kColourRecord, 192, matching);
        EXPECT_EQ(reply.status, c.status) << c.name;
        if (c.status != DBR_OK) {
            EXPECT_TRUE(reply.Untouched()) << c.name;
        }
    }
}

}  // namespace
}  // namespace xrb::test
