// Leaves, sequences, guarded lists, malformed nodes and the nesting limit of the tree walk.
#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

TEST_F(EngineTest, LeafAnswersOnlyItsOwnId) {
    ImageBuilder b;
    const DbNode leaf = b.Bytes(kId, "leaf");
    const DatabaseImage image = b.Image();
    const QueryContext context{};
    EXPECT_EQ(Evaluate(image, leaf, &context, kId), Answer("leaf"));
    EXPECT_EQ(Evaluate(image, leaf, &context, kOtherId), Status(DBR_NOT_FOUND));

    const Database db{&image, nullptr};
    DbNode answer{};
    EXPECT_EQ(EvaluateNode(db, 0x70000u | kId, &context, leaf, &answer), DBR_OK);
    EXPECT_EQ(answer.a, leaf.a);
    EXPECT_EQ(answer.b, leaf.b);
}

TEST_F(EngineTest, EvaluateNodeNeedsSomewhereToPutTheAnswer) {
    ImageBuilder b;
    const DbNode leaf = b.Bytes(kId, "leaf");
    const DatabaseImage image = b.Image();
    const QueryContext context{};
    EXPECT_EQ(EvaluateNode({&image, nullptr}, kId, &context, leaf, nullptr), DBR_FAILED);
    DbNode answer{};
    EXPECT_EQ(EvaluateNode({nullptr, nullptr}, kId, &context, leaf, &answer), DBR_FAILED);
}

TEST_F(EngineTest, SequenceTakesTheFirstAnswerOrError) {
    ImageBuilder b;
    const DbNode start = b.Sequence({
        b.Bytes(kOtherId, "other"),
        b.SwitchValue(0, {b.Case(1, b.Bytes(kId, "switched"))}),
        b.Bytes(kId, "leaf"),
        b.Bytes(kId, "too late"),
    });
    ExpectOutcomes(b.Image(), start, {
        {"switch answers first", {{1}}, Answer("switched")},
        {"switch without a match lets the walk go on", {{2}}, Answer("leaf")},
        {"missing slot ends the walk", {}, Status(DBR_NO_VALUE_PARAM)},
    });
}

// Slot 1 is the guard slot; the value switch ahead of the first guard reads slot 0.
TEST_F(EngineTest, GuardedListEntersGuardsWhoseKeyEqualsTheWholeSlotValue) {
    ImageBuilder b;
    const DbNode start = b.GuardedList(1, {
        b.SwitchValue(0, {b.Case(7, b.Bytes(kId, "before guards"))}),
        b.Guard(5, {b.Bytes(kId, "five")}),
        b.Guard(0xFFFF, {b.Bytes(kId, "ffff")}),
        b.Guard(6, {b.Bytes(kOtherId, "six, other id")}),
        b.Guard(6, {b.Bytes(kId, "six")}),
        b.Bytes(kId, "after"),
    });
    ExpectOutcomes(b.Image(), start, {
        {"slot 5", {{0, 5}}, Answer("five")},
        {"slot 0x10005: low 16 bits alone do not count", {{0, 0x10005}}, Answer("after")},
        {"slot -65531 (0xFFFF0005)", {{0, -65531}}, Answer("after")},
        {"slot 65535", {{0, 65535}}, Answer("ffff")},
        {"slot -1 is not key 0xFFFF", {{0, -1}}, Answer("after")},
        {"admitted guard without answer lets the walk go on", {{0, 6}}, Answer("six")},
        {"no guard admitted", {{0, 9}}, Answer("after")},
        {"child before the guards needs no guard slot", {{7}}, Answer("before guards")},
        {"guard reached without its slot", {{0}}, Status(DBR_NO_VALUE_PARAM)},
        {"guard reached without any values", {}, Status(DBR_NO_VALUE_PARAM)},
    });
}

TEST_F(EngineTest, MalformedNodesFail) {
    ExpectTreeOutcomes({
        {"kind 0", [](ImageBuilder&) { return MakeNode(0, 0, KeyCount(kId, 0)); }, {},
         Status(DBR_FAILED)},
        {"kind 22", [](ImageBuilder&) { return MakeNode(22, 0, KeyCount(kId, 0)); }, {},
         Status(DBR_FAILED)},
        {"kind 255", [](ImageBuilder&) { return MakeNode(255, 0, KeyCount(kId, 0)); }, {},
         Status(DBR_FAILED)},
        {"a case evaluated as a node",
         [](ImageBuilder& b) { return b.Sequence({b.Case(1, b.Bytes(kId, "x"))}); }, {},
         Status(DBR_FAILED)},
        {"a mask evaluated as a node",
         [](ImageBuilder& b) { return b.Sequence({MakeNode(NK_MASK, 0, 0xFF)}); }, {},
         Status(DBR_FAILED)},
        {"sequence child past the table",
         [](ImageBuilder& b) { return MakeNode(NK_SEQUENCE, b.NodeCount(), KeyCount(0, 1)); },
         {}, Status(DBR_FAILED)},
        {"sequence with the highest operand and count",
         [](ImageBuilder& b) {
             b.Bytes(kId, "x");
             return MakeNode(NK_SEQUENCE, 0xFFFFFF, KeyCount(0, 0xFFFF));
         },
         {}, Status(DBR_FAILED)},
        {"guarded list child past the table",
         [](ImageBuilder& b) {
             return MakeNode(NK_GUARDED_LIST, b.NodeCount() + 7, KeyCount(0, 1));
         },
         {{5}}, Status(DBR_FAILED)},
        {"guard child past the table",
         [](ImageBuilder& b) {
             return b.GuardedList(0, {MakeNode(NK_GUARD, 900, KeyCount(5, 1))});
         },
         {{5}}, Status(DBR_FAILED)},
        {"children are read only as far as the walk goes",
         [](ImageBuilder& b) {
             const uint32_t first = b.Add(b.Bytes(kId, "first"));
             return MakeNode(NK_SEQUENCE, first, KeyCount(0, 3));
         },
         {}, Answer("first")},
        {"empty sequence", [](ImageBuilder& b) { return b.Sequence({}); }, {},
         Status(DBR_NOT_FOUND)},
        {"empty guarded list without its slot",
         [](ImageBuilder& b) { return b.GuardedList(3, {}); },
         {}, Status(DBR_NOT_FOUND)},
    });
}

TEST_F(EngineTest, ContainersNeedTheNodeTableButLeavesDoNot) {
    ImageBuilder b;
    const DbNode leaf = b.Bytes(kId, "leaf");
    const DbNode sequence = b.Sequence({leaf});
    const DbNode empty = b.Sequence({});
    const DbNode valueSwitch = b.SwitchValue(0, {});
    DatabaseImage image = b.Image();
    image.nodes = nullptr;
    const QueryContext context{};
    EXPECT_EQ(Evaluate(image, leaf, &context), Answer("leaf"));
    EXPECT_EQ(Evaluate(image, sequence, &context), Status(DBR_FAILED));
    EXPECT_EQ(Evaluate(image, empty, &context), Status(DBR_FAILED));
    EXPECT_EQ(Evaluate(image, valueSwitch, &context), Status(DBR_FAILED));
}

// Nested walks of the shipped content stay far below the limit; cycles and absurd depths fail
// instead of exhausting the stack.
TEST_F(EngineTest, CyclicOrAbsurdlyDeepTreesFail) {
    ExpectTreeOutcomes({
        {"sequence holding itself",
         [](ImageBuilder& b) {
             const uint32_t self = b.NodeCount();
             b.Add(MakeNode(NK_SEQUENCE, self, KeyCount(0, 1)));
             return b.Image().nodes[self];
         },
         {}, Status(DBR_FAILED)},
        {"switch whose default leads back to it",
         [](ImageBuilder& b) {
             const uint32_t self = b.NodeCount();
             b.Add(MakeNode(NK_SWITCH_VALUE, self + 1, KeyCount(0, 1)));
             b.Add(MakeNode(NK_CASE_DEFAULT, self, 0));
             return b.Image().nodes[self];
         },
         {{0}}, Status(DBR_FAILED)},
        {"30 levels, each leading twice to the next (2^30 paths)",
         [](ImageBuilder& b) {
             const uint32_t first = b.NodeCount();
             for (uint32_t level = 0; level < 30; ++level) {
                 // node first + 3k: a sequence of the two nodes after it, both leading to the next level
                 const uint32_t here = first + 3 * level;
                 b.Add(MakeNode(NK_SEQUENCE, here + 1, KeyCount(0, 2)));
                 b.Add(MakeNode(NK_SEQUENCE, here + 3, KeyCount(0, 1)));
                 b.Add(MakeNode(NK_SEQUENCE, here + 3, KeyCount(0, 1)));
             }
             b.Add(MakeNode(NK_SEQUENCE, 0, KeyCount(0, 0)));
             return b.Image().nodes[first];
         },
         {}, Status(DBR_FAILED)},
        {"as deep as the walk may nest",
         [](ImageBuilder& b) {
             DbNode node = b.Bytes(kId, "deep");
             for (uint32_t level = 1; level < kMaxNestedEvaluations; ++level) node = b.Sequence({node});
             return node;
         },
         {}, Answer("deep")},
        {"one level deeper than the walk may nest",
         [](ImageBuilder& b) {
             DbNode node = b.Bytes(kId, "deep");
             for (uint32_t level = 0; level < kMaxNestedEvaluations; ++level) node = b.Sequence({node});
             return node;
         },
         {}, Status(DBR_FAILED)},
        {"1000 nested sequences",
         [](ImageBuilder& b) {
             DbNode node = b.Bytes(kId, "deep");
             for (int level = 0; level < 1000; ++level) node = b.Sequence({node});
             return node;
         },
         {}, Status(DBR_FAILED)},
    });
}

}  // namespace
}  // namespace xrb::test
