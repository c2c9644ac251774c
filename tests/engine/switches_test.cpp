// Value, masked, range, string and system switches.
#include <limits>

#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST_F(EngineTest, ValueSwitchTakesTheFirstMatchingCase) {
    ImageBuilder b;
    const DbNode start = b.SwitchValue(0, {
        b.Case(1, b.Bytes(kId, "one")),
        b.Case(0xFFFFFFFF, b.Bytes(kId, "minus one")),
        b.Case(2, b.Bytes(kOtherId, "two, other id")),
        b.Case(1, b.Bytes(kId, "one again")),
        b.Default(b.Bytes(kId, "default")),
    });
    ExpectOutcomes(b.Image(), start, {
        {"case 1", {{1}}, Answer("one")},
        {"all 32 bits set matches -1", {{-1}}, Answer("minus one")},
        {"matching target without answer ends the switch", {{2}}, Status(DBR_NOT_FOUND)},
        {"no case matches", {{3}}, Answer("default")},
        {"slot missing", {}, Status(DBR_NO_VALUE_PARAM)},
    });
}

TEST_F(EngineTest, ValueSwitchCaseOrderDecides) {
    ExpectTreeOutcomes({
        {"no match and no default",
         [](ImageBuilder& b) { return b.SwitchValue(1, {b.Case(1, b.Bytes(kId, "one"))}); },
         {{1, 2}}, Status(DBR_NOT_FOUND)},
        {"slot past valueCount",
         [](ImageBuilder& b) { return b.SwitchValue(1, {b.Case(1, b.Bytes(kId, "one"))}); },
         {{1}}, Status(DBR_NO_VALUE_PARAM)},
        {"default ahead of a matching case",
         [](ImageBuilder& b) {
             return b.SwitchValue(0, {b.Default(b.Bytes(kId, "default")),
                                      b.Case(1, b.Bytes(kId, "one"))});
         },
         {{1}}, Answer("default")},
        {"empty switch still reads its slot", [](ImageBuilder& b) { return b.SwitchValue(0, {}); },
         {}, Status(DBR_NO_VALUE_PARAM)},
        {"empty switch", [](ImageBuilder& b) { return b.SwitchValue(0, {}); }, {{0}},
         Status(DBR_NOT_FOUND)},
    });
}

TEST_F(EngineTest, MaskedSwitchMatchesTheMaskedSlotValue) {
    ImageBuilder b;
    const DbNode start = b.SwitchMasked(0, 0xF00, {
        b.Case(0x300, b.Bytes(kId, "three")),
        b.Default(b.Bytes(kId, "other")),
    });
    ExpectOutcomes(b.Image(), start, {
        {"0x300", {{0x300}}, Answer("three")},
        {"0x1300", {{0x1300}}, Answer("three")},
        {"0x3FF", {{0x3FF}}, Answer("three")},
        {"0x200", {{0x200}}, Answer("other")},
        {"0x30", {{0x30}}, Answer("other")},
        {"slot missing", {}, Status(DBR_NO_VALUE_PARAM)},
    });
}

TEST_F(EngineTest, RangeCasesAreSignedAndInclusive) {
    ImageBuilder b;
    const DbNode start = b.SwitchValue(0, {
        b.Range(1, kMax, b.Bytes(kId, "positive")),
        b.Range(kMin, -1, b.Bytes(kId, "negative")),
        b.Default(b.Bytes(kId, "zero")),
    });
    ExpectOutcomes(b.Image(), start, {
        {"0", {{0}}, Answer("zero")},
        {"1", {{1}}, Answer("positive")},
        {"largest", {{kMax}}, Answer("positive")},
        {"-1", {{-1}}, Answer("negative")},
        {"smallest", {{kMin}}, Answer("negative")},
    });
}

// Each malformed tree below fails the whole query with DBR_FAILED. None of them is passed over as
// a case that simply does not match.
TEST_F(EngineTest, MalformedCaseListsFail) {
    ExpectTreeOutcomes({
        {"string case in a value switch",
         [](ImageBuilder& b) { return b.SwitchValue(0, {b.CaseString("1", b.Bytes(kId, "x"))}); },
         {{1}}, Status(DBR_FAILED)},
        {"case list past the table",
         [](ImageBuilder& b) { return MakeNode(NK_SWITCH_VALUE, b.NodeCount(), KeyCount(0, 1)); },
         {{1}}, Status(DBR_FAILED)},
        {"matching case with its target past the table",
         [](ImageBuilder& b) {
             // The operand 500 is a target index beyond the table, and the count 1 is the case
             // value. Slot 0 holds 1, so the case matches and the bad target is followed only
             // because of that match.
             const uint32_t caseNode = b.Add(MakeNode(NK_CASE, 500, 1));
             return MakeNode(NK_SWITCH_VALUE, caseNode, KeyCount(0, 1));
         },
         {{1}}, Status(DBR_FAILED)},
        {"masked switch whose mask is not a mask",
         [](ImageBuilder& b) {
             // A sequence node stands where the mask node belongs. The row gives no slots and
             // still expects DBR_FAILED rather than DBR_NO_VALUE_PARAM, so the mask's kind is
             // checked before slot 0 is read.
             const uint32_t notMask = b.Add(b.Sequence({}));
             return MakeNode(NK_SWITCH_MASKED, notMask, KeyCount(0, 0));
         },
         {}, Status(DBR_FAILED)},
        {"masked switch whose mask is past the table",
         [](ImageBuilder& b) { return MakeNode(NK_SWITCH_MASKED, b.NodeCount(), KeyCount(0, 0)); },
         {{1}}, Status(DBR_FAILED)},
        {"range pair running past the Int32Pool",
         [](ImageBuilder& b) {
             // AddInt32s returns the index of the first of its three values. pair + 2 names the
             // last entry, so the second number of that pair would lie past the end of the pool.
             const uint32_t pair = b.AddInt32s({0, 10, 20});
             const uint32_t target = b.Add(b.Bytes(kId, "x"));
             return b.SwitchValue(0, {MakeNode(NK_CASE_RANGE, target, pair + 2)});
         },
         {{5}}, Status(DBR_FAILED)},
        {"range pair index that wraps around",
         [](ImageBuilder& b) {
             b.AddInt32s({0, 10});
             const uint32_t target = b.Add(b.Bytes(kId, "x"));
             // In 32-bit arithmetic, index 0xFFFFFFFF plus one wraps to 0, which is back inside
             // the two-entry pool. The row still expects DBR_FAILED.
             return b.SwitchValue(0, {MakeNode(NK_CASE_RANGE, target, 0xFFFFFFFF)});
         },
         {{5}}, Status(DBR_FAILED)},
        {"range case without an Int32Pool",
         [](ImageBuilder& b) {
             const uint32_t target = b.Add(b.Bytes(kId, "x"));
             // This tree never calls AddInt32s, so the image has no Int32Pool, and even index 0
             // fails.
             return b.SwitchValue(0, {MakeNode(NK_CASE_RANGE, target, 0)});
         },
         {{5}}, Status(DBR_FAILED)},
    });
}

// Case texts are compared byte for byte over their whole length. A prefix, a longer text and a
// different letter case all fall through to the default. A null string slot compares as the empty
// string, and a missing slot 1 gives DBR_NO_STRING_PARAM.
TEST_F(EngineTest, StringSwitchMatchesWholeStringsExactly) {
    ImageBuilder b;
    const DbNode start = b.SwitchString(1, {
        b.CaseString("BK,NO", b.Bytes(kId, "exact")),
        b.CaseString("", b.Bytes(kId, "empty")),
        b.Default(b.Bytes(kId, "default")),
    });
    // In each row the first braces hold the value slots (none here) and the second hold the
    // strings. So "x" fills slot 0 and the text under test fills slot 1, the slot this switch
    // reads.
    ExpectOutcomes(b.Image(), start, {
        {"same text", {{}, {"x", "BK,NO"}}, Answer("exact")},
        {"prefix", {{}, {"x", "BK,N"}}, Answer("default")},
        {"longer", {{}, {"x", "BK,NOX"}}, Answer("default")},
        {"lower case", {{}, {"x", "bk,no"}}, Answer("default")},
        {"null slot reads as empty", {{}, {"x", nullptr}}, Answer("empty")},
        {"empty slot", {{}, {"x", ""}}, Answer("empty")},
        {"slot past stringCount", {{}, {"BK,NO"}}, Status(DBR_NO_STRING_PARAM)},
        {"no strings", {}, Status(DBR_NO_STRING_PARAM)},
    });
}

// The string slot is read only when a string case is reached. A default ahead of the cases answers
// with no strings at all. An empty switch gives DBR_NOT_FOUND, unlike the empty value switch,
// which reads its slot first.
TEST_F(EngineTest, StringSwitchReadsItsSlotOnlyAtAStringCase) {
    ExpectTreeOutcomes({
        {"default ahead of the string cases",
         [](ImageBuilder& b) {
             return b.SwitchString(0, {b.Default(b.Bytes(kId, "default")),
                                       b.CaseString("A", b.Bytes(kId, "a"))});
         },
         {}, Answer("default")},
        {"no match and no default",
         [](ImageBuilder& b) { return b.SwitchString(0, {b.CaseString("A", b.Bytes(kId, "a"))}); },
         {{}, {"B"}}, Status(DBR_NOT_FOUND)},
        {"empty switch", [](ImageBuilder& b) { return b.SwitchString(0, {}); }, {},
         Status(DBR_NOT_FOUND)},
        {"matching target without answer ends the switch",
         [](ImageBuilder& b) {
             // The matching case's target answers kOtherId, not kId. The switch stops there with
             // DBR_NOT_FOUND and does not go on to the default.
             return b.SwitchString(0, {b.CaseString("A", b.Bytes(kOtherId, "a")),
                                       b.Default(b.Bytes(kId, "default"))});
         },
         {{}, {"A"}}, Status(DBR_NOT_FOUND)},
    });
}

// Value cases and range cases are rejected inside a string switch, just as a string case is
// rejected inside a value switch.
TEST_F(EngineTest, MalformedStringCasesFail) {
    ExpectTreeOutcomes({
        {"value case in a string switch",
         [](ImageBuilder& b) { return b.SwitchString(0, {b.Case(0, b.Bytes(kId, "x"))}); },
         {{}, {"A"}}, Status(DBR_FAILED)},
        {"range case in a string switch",
         [](ImageBuilder& b) { return b.SwitchString(0, {b.Range(0, 1, b.Bytes(kId, "x"))}); },
         {{}, {"A"}}, Status(DBR_FAILED)},
        {"text node of the wrong kind, tested before the slot",
         [](ImageBuilder& b) {
             // This row gives no strings and still expects DBR_FAILED, so the kind of the case's
             // text node is checked before slot 0 is read.
             const uint32_t text = b.Add(b.WideText(0, "A"));
             const uint32_t target = b.Add(b.Bytes(kId, "x"));
             return b.SwitchString(0, {MakeNode(NK_CASE_STRING, target, text)});
         },
         {}, Status(DBR_FAILED)},
        {"text node past the table",
         [](ImageBuilder& b) {
             const uint32_t target = b.Add(b.Bytes(kId, "x"));
             // 0x80000000 as a text node index lies far past the end of the node table.
             return b.SwitchString(0, {MakeNode(NK_CASE_STRING, target, 0x80000000)});
         },
         {{}, {"A"}}, Status(DBR_FAILED)},
        {"text running past the MatchTextPool",
         [](ImageBuilder& b) {
             // AddMatchText returns where "AB" starts. Starting one byte in, with a length of 2,
             // reaches past the end of the pool, so the row fails even though the slot "B" equals
             // the first byte in range.
             const uint32_t offset = b.AddMatchText("AB");
             const uint32_t text = b.Add(MakeNode(NK_BYTES, offset + 1, KeyCount(0, 2)));
             const uint32_t target = b.Add(b.Bytes(kId, "x"));
             return b.SwitchString(0, {MakeNode(NK_CASE_STRING, target, text)});
         },
         {{}, {"B"}}, Status(DBR_FAILED)},
        {"MatchTextPool absent",
         [](ImageBuilder& b) {
             // No AddMatchText call is made, so the image has no MatchTextPool. Even a zero-length
             // text fails here instead of matching the empty slot.
             const uint32_t text = b.Add(MakeNode(NK_BYTES, 0, KeyCount(0, 0)));
             const uint32_t target = b.Add(b.Bytes(kId, "x"));
             return b.SwitchString(0, {MakeNode(NK_CASE_STRING, target, text)});
         },
         {{}, {""}}, Status(DBR_FAILED)},
    });
}

// One row of the system-switch table: the system value ID the switch reads, the measurement answer
// set on the host before the query, and the expected outcome.
struct SystemCase {
    const char* name;
    uint16_t systemValueId;
    int32_t measurement;  // what the host's locale answers; -1: the read fails
    Outcome expected;
};

// The system switch picks its case by the measurement system the host reports: 0 selects "metric"
// and 1 selects "us". A failing locale read, or any ID other than MEASUREMENT_SYSTEM_ID, gives
// DBR_FAILED.
TEST_F(EngineTest, SystemSwitchReadsTheMeasurementSystem) {
    const SystemCase cases[] = {
        {"metric", MEASUREMENT_SYSTEM_ID, 0, Answer("metric")},
        {"U.S.", MEASUREMENT_SYSTEM_ID, 1, Answer("us")},
        {"locale unreadable", MEASUREMENT_SYSTEM_ID, -1, Status(DBR_FAILED)},
        {"unknown system value", 0x5010, 1, Status(DBR_FAILED)},
        {"another unknown system value", 0x000F, 0, Status(DBR_FAILED)},
    };
    for (const SystemCase& c : cases) {
        // The host's measurement setting is shared state, so each row sets it before building and
        // evaluating its own image.
        xrbhost_set_measurement_system(c.measurement);
        ImageBuilder b;
        const DbNode start = b.SwitchSystem(c.systemValueId, {
            b.Case(0, b.Bytes(kId, "metric")),
            b.Case(1, b.Bytes(kId, "us")),
        });
        // An empty context supplies no value or string slots, and the system switch reads none.
        const QueryContext context{};
        EXPECT_EQ(Evaluate(b.Image(), start, &context), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace xrb::test
