// The walks of one ID for many values of one slot: where they part ways, walks started there, and
// walks through a guarded list on the slot that go on from the last guard. Each must answer, and
// charge the budget, exactly as the walk from the top.
#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

// Slot 1 is the slot that differs between the walks (the item slot of an attribute list).
constexpr uint16_t kItemSlot = 1;

// The walk from the top, and the walk from the parting point, each under its own fresh budget.
struct TwoWalks {
    int32_t fromTop;
    int32_t fromPoint;
    DbNode topLeaf{};
    DbNode pointLeaf{};
    uint32_t topLeft = 0;
    uint32_t pointLeft = 0;
};

// The parting point is found under another value of the item slot than the walks use, as a
// query finds it once for all its items.
TwoWalks WalkBothWays(const DatabaseImage& image, DbNode start, const TestContext& walkContext, uint32_t budget) {
    TestContext otherItem = walkContext;
    if (otherItem.values.size() > kItemSlot) otherItem.values[kItemSlot] = 0x7FFF;
    const QueryContext pointContext = otherItem.Get();
    const QueryContext context = walkContext.Get();
    TwoWalks walks{};
    WorkBudget top{budget};
    walks.fromTop = EvaluateNode({&image, nullptr, &top}, kId, &context, start, &walks.topLeaf);
    WorkBudget point{budget};
    const Database db{&image, nullptr, &point};
    const WalkPoint parting = FindPartingPoint(db, &pointContext, start, kItemSlot);
    ItemWalks fromParting{parting, false, {}};
    walks.fromPoint = EvaluateItemWalk(db, kId, &context, &fromParting, &walks.pointLeaf);
    walks.topLeft = top.evaluationsLeft;
    walks.pointLeft = point.evaluationsLeft;
    return walks;
}

// Down a one-child sequence, a value switch on slot 0 and a masked switch on slot 2 to the switch
// on the item slot, whose cases lead on through a guarded list on slot 0 again.
DbNode DeepTree(ImageBuilder& b) {
    const DbNode itemSwitch = b.SwitchValue(kItemSlot, {
        b.Case(1, b.Bytes(kId, "one")),
        b.Case(2, b.GuardedList(0, {b.Guard(7, {b.Bytes(kId, "two, seven")}), b.Bytes(kOtherId, "other")})),
        b.Default(b.Sequence({b.Bytes(kOtherId, "x"), b.Bytes(kId, "default")})),
    });
    return b.Sequence({b.SwitchValue(0, {
        b.Case(5, b.Bytes(kId, "five")),
        b.Case(7, b.SwitchMasked(2, 0x0F, {b.Case(3, itemSwitch)})),
    })});
}

TEST_F(EngineTest, WalksFromThePartingPointAnswerAndChargeAsFromTheTop) {
    ImageBuilder b;
    const DbNode start = DeepTree(b);
    const DatabaseImage image = b.Image();
    for (const std::vector<int32_t>& values : std::vector<std::vector<int32_t>>{
             {7, 1, 0x33}, {7, 2, 3}, {7, 3, 3}, {7, 0x10001, 3}, {5, 1, 3}, {6, 1, 3}, {7, 1, 4}, {7, 2}, {7}}) {
        for (const uint32_t budget : {kMaxEvaluationsPerQuery, 1u, 2u, 3u, 4u, 5u, 6u}) {
            const TwoWalks walks = WalkBothWays(image, start, TestContext{values}, budget);
            const std::string where = ::testing::PrintToString(values) + " budget " + std::to_string(budget);
            EXPECT_EQ(walks.fromPoint, walks.fromTop) << where;
            EXPECT_EQ(walks.pointLeft, walks.topLeft) << where;
            if (walks.fromTop == DBR_OK) {
                EXPECT_EQ(walks.pointLeaf.b, walks.topLeaf.b) << where;
            }
        }
    }
}

TEST_F(EngineTest, WalksPartWhereTheSlotIsReadOrTheWayIsNotPlain) {
    struct PointCase {
        const char* name;
        DbNode (*tree)(ImageBuilder&);
        TestContext context;
        uint32_t depth;
    };
    const PointCase cases[] = {
        {"at the switch on the item slot", DeepTree, {{7, 1, 3}}, 3},
        {"at a switch whose slot is missing", DeepTree, {{}}, 1},
        {"at a switch with no matching case", DeepTree, {{6, 1, 3}}, 1},
        {"at a sequence of two children",
         [](ImageBuilder& b) { return b.Sequence({b.Bytes(kOtherId, "a"), b.Bytes(kId, "b")}); }, {{0, 1}}, 0},
        {"at a guarded list, which reads its slot only at a guard",
         [](ImageBuilder& b) { return b.GuardedList(0, {b.Guard(0, {b.Bytes(kId, "g")})}); }, {{0, 1}}, 0},
        {"at a printer-data switch, which asks the platform",
         [](ImageBuilder& b) { return b.Sequence({b.SwitchPrinterData(1, {b.Default(b.Bytes(kId, "p"))})}); },
         {{0, 1}}, 1},
        {"at a string switch",
         [](ImageBuilder& b) { return b.Sequence({b.SwitchString(0, {b.Default(b.Bytes(kId, "s"))})}); },
         {{0, 1}}, 1},
        {"at a leaf", [](ImageBuilder& b) { return b.Sequence({b.Bytes(kId, "leaf")}); }, {{0, 1}}, 1},
    };
    for (const PointCase& c : cases) {
        ImageBuilder b;
        const DbNode start = c.tree(b);
        const DatabaseImage image = b.Image();
        const QueryContext context = c.context.Get();
        EXPECT_EQ(FindPartingPoint({&image, nullptr}, &context, start, kItemSlot).depth, c.depth) << c.name;
    }
}

// A chain of one-child sequences deeper than any walk may go: the point stays where a walk from
// the top can still arrive, and the walk from it fails as the walk from the top does.
TEST_F(EngineTest, PartingPointStaysWithinTheDepthAWalkMayReach) {
    ImageBuilder b;
    DbNode node = b.Bytes(kId, "too deep");
    for (uint32_t level = 0; level < 2 * kMaxNestedEvaluations; ++level) node = b.Sequence({node});
    const DatabaseImage image = b.Image();
    const QueryContext context = TestContext{{0, 1}}.Get();
    EXPECT_LT(FindPartingPoint({&image, nullptr}, &context, node, kItemSlot).depth, kMaxNestedEvaluations);
    const TwoWalks walks = WalkBothWays(image, node, TestContext{{0, 1}}, kMaxEvaluationsPerQuery);
    EXPECT_EQ(walks.fromTop, DBR_FAILED);
    EXPECT_EQ(walks.fromPoint, DBR_FAILED);
    EXPECT_EQ(walks.pointLeft, walks.topLeft);
}

// A guarded list on the item slot with keys out of order, a key twice (its first guard does not
// answer the ID, its second does), a guard that fails for lack of slot 0, and a key no item has.
DbNode GuardTree(ImageBuilder& b) {
    return b.GuardedList(kItemSlot, {
        b.Guard(5, {b.Bytes(kId, "five")}),
        b.Guard(3, {b.Bytes(kOtherId, "three, other id")}),
        b.Guard(9, {b.SwitchValue(2, {b.Case(1, b.Bytes(kId, "nine"))})}),
        b.Guard(3, {b.Bytes(kId, "three")}),
        b.Guard(7, {b.Bytes(kId, "seven")}),
        b.Guard(0xFFFF, {b.Bytes(kId, "ffff")}),
        b.Guard(12, {b.Bytes(kOtherId, "twelve, other id")}),
    });
}

// One ItemWalks serves a whole sequence of items, as in a list query; every walk must match the
// walk from the top under the same budget, whatever came before it.
TEST_F(EngineTest, GuardWalksAnswerAsFromTheTopWhateverTheOrderOfTheItems) {
    ImageBuilder b;
    const DbNode start = GuardTree(b);
    const DatabaseImage image = b.Image();
    const std::vector<std::vector<int32_t>> sequences = {
        {5, 3, 9, 7, 12},             // in the guards' order
        {12, 7, 9, 3, 5},             // reversed
        {3, 3, 5, 5, 9, 9},           // each twice
        {4, -1, 0x10003, 0xFFFF, 5},  // no guard, negative, past 16 bits, the largest key
        {7, 3, 5, 7},                 // back to one already passed
    };
    for (const std::vector<int32_t>& items : sequences) {
        for (const uint32_t budget : {kMaxEvaluationsPerQuery, 1u, 2u, 3u}) {
            TestContext walkContext{{0, 0, 1}};
            const QueryContext prepared = walkContext.Get();
            ItemWalks walks = PrepareItemWalks({&image, nullptr}, &prepared, start, kItemSlot);
            ASSERT_TRUE(walks.guardsOnly);
            for (const int32_t item : items) {
                walkContext.values[kItemSlot] = item;
                const QueryContext context = walkContext.Get();
                WorkBudget top{budget};
                DbNode topLeaf{};
                const int32_t fromTop = EvaluateNode({&image, nullptr, &top}, kId, &context, start, &topLeaf);
                WorkBudget itemBudget{budget};
                DbNode itemLeaf{};
                const int32_t fromItem = EvaluateItemWalk({&image, nullptr, &itemBudget}, kId, &context, &walks, &itemLeaf);
                const std::string where = ::testing::PrintToString(items) + " item " + std::to_string(item) +
                                          " budget " + std::to_string(budget);
                EXPECT_EQ(fromItem, fromTop) << where;
                EXPECT_EQ(itemBudget.evaluationsLeft, top.evaluationsLeft) << where;
                if (fromTop == DBR_OK) {
                    EXPECT_EQ(itemLeaf.b, topLeaf.b) << where;
                }
            }
        }
    }
}

// Only a guarded list on the item slot itself whose children are all guards is walked guard by
// guard; anything else is walked from the parting point as usual.
TEST_F(EngineTest, OnlyAListOfGuardsOnTheItemSlotIsWalkedGuardByGuard) {
    struct ListCase {
        const char* name;
        DbNode (*tree)(ImageBuilder&);
        bool guardsOnly;
    };
    const ListCase cases[] = {
        {"guards on the item slot", GuardTree, true},
        {"below a one-child sequence", [](ImageBuilder& b) { return b.Sequence({GuardTree(b)}); }, true},
        {"guards on another slot",
         [](ImageBuilder& b) { return b.GuardedList(0, {b.Guard(1, {b.Bytes(kId, "g")})}); }, false},
        {"a child that is no guard",
         [](ImageBuilder& b) { return b.GuardedList(kItemSlot, {b.Guard(1, {b.Bytes(kId, "g")}), b.Bytes(kId, "x")}); },
         false},
    };
    for (const ListCase& c : cases) {
        ImageBuilder b;
        const DbNode start = c.tree(b);
        const DatabaseImage image = b.Image();
        const QueryContext context = TestContext{{0, 1}}.Get();
        EXPECT_EQ(PrepareItemWalks({&image, nullptr}, &context, start, kItemSlot).guardsOnly, c.guardsOnly) << c.name;
    }
}

}  // namespace
}  // namespace xrb::test
