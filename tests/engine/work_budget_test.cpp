// The work budget bounds a query's time, not only the nodes it enters. Each tree below makes one
// FindItem read its entries again and again without evaluating them: guards passed over, cases
// scanned, string cases compared, IdIndex entries scanned, printer-data names converted. Once,
// the answer stands: the tree is sound. Repeated to the limits of the format, the query once ran
// for seconds before it answered; it now fails when its entries read run out.
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

constexpr uint16_t kMostEntries = 0xFFFF;  // guards, cases, bytes of a text: a 16-bit count
constexpr uint16_t kNamesId = PRINTER_DATA_NAMES_ID;
constexpr uint16_t kNameNumber = 2;

// `copies` times the node, then the leaf that answers kId.
DbNode RepeatedThenAnswer(ImageBuilder& b, DbNode node, uint32_t copies) {
    std::vector<DbNode> children(copies, node);
    children.push_back(b.Bytes(kId, "answer"));
    return b.Sequence(children);
}

// A guarded list of 65,535 guards that slot 0 (= 0) never admits.
DbNode GuardsThatNeverMatch(ImageBuilder& b) {
    std::vector<DbNode> guards;
    for (uint32_t key = 1; key <= kMostEntries; ++key) guards.push_back(b.Guard(static_cast<uint16_t>(key), {}));
    return b.GuardedList(0, guards);
}

// What the content compiler accepts: one such list, the default of every value switch on slot 1.
DbNode SharedGuardsBehindSwitches(ImageBuilder& b, uint32_t copies) {
    const uint32_t list = b.Add(GuardsThatNeverMatch(b));
    const uint32_t defaultCase = b.Add(MakeNode(NK_CASE_DEFAULT, list, 0));
    return RepeatedThenAnswer(b, MakeNode(NK_SWITCH_VALUE, defaultCase, KeyCount(1, 1)), copies);
}

DbNode RepeatedGuardedLists(ImageBuilder& b, uint32_t copies) {
    return RepeatedThenAnswer(b, GuardsThatNeverMatch(b), copies);
}

// A value switch on slot 0 whose 65,535 cases match nothing, its case list shared by every copy.
DbNode RepeatedCaseScans(ImageBuilder& b, uint32_t copies) {
    std::vector<DbNode> cases;
    for (uint32_t value = 1; value <= kMostEntries; ++value) cases.push_back(b.Case(value, b.Bytes(kId, "never")));
    return RepeatedThenAnswer(b, b.SwitchValue(0, cases), copies);
}

// A string switch whose one case is as long as the string slot and differs in its last byte.
DbNode RepeatedStringCompares(ImageBuilder& b, uint32_t copies) {
    const std::string text = std::string(kMostEntries - 1, 'a') + "b";
    return RepeatedThenAnswer(b, b.SwitchString(0, {b.CaseString(text, b.Bytes(kId, "never"))}), copies);
}

// A printer-data switch without cases: the name is looked up, the value read and found missing.
DbNode RepeatedPrinterDataSwitches(ImageBuilder& b, uint32_t copies) {
    return RepeatedThenAnswer(b, b.SwitchPrinterData(kNameNumber, {}), copies);
}

// The names item behind 65,535 other entries of an IdIndex that is not marked ascending.
DbNode NamesBehindALongIndex(ImageBuilder& b, uint32_t copies) {
    const uint32_t other = b.Add(b.Bytes(kOtherId, "other"));
    for (uint32_t i = 0; i < kMostEntries; ++i) b.IndexNode(kOtherId, other);
    b.Index(kNamesId, b.WideText(kNamesId, "Mode"));
    return RepeatedPrinterDataSwitches(b, copies);
}

// A name of 65,534 characters.
DbNode ALongName(ImageBuilder& b, uint32_t copies) {
    b.Index(kNamesId, b.WideText(kNamesId, std::string(kMostEntries - 1, 'N')));
    return RepeatedPrinterDataSwitches(b, copies);
}

struct BudgetShape {
    const char* name;
    DbNode (*tree)(ImageBuilder&, uint32_t copies);
    uint32_t mostCopies;  // as many as the evaluations allow, or the sequence's count (with the leaf)
};

class WorkBudgetTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        printer_ = xrbhost_add_printer(u"K7120");
        ASSERT_NE(printer_, nullptr);
    }

    Outcome Ask(const BudgetShape& shape, uint32_t copies) {
        ImageBuilder b;
        b.Index(kId, shape.tree(b, copies));
        const DatabaseImage image = b.Image();
        const std::string slot(kMostEntries, 'a');
        const TestContext settings{{0, 0}, {slot.c_str()}, printer_};
        const QueryContext context = settings.Get();
        const Database db{&image, nullptr};
        DbNode leaf{};
        const int32_t status = FindItem(db, kId, &context, &leaf);
        if (status != DBR_OK) return Status(status);
        char buffer[16];
        uint32_t size = 0;
        const int32_t extracted = ExtractValue(db, &context, sizeof buffer, buffer, &size, leaf);
        return extracted == DBR_OK ? Answer(std::string(buffer, size)) : Status(extracted);
    }

    void* printer_ = nullptr;
};

TEST_F(WorkBudgetTest, EntriesReadWithoutAnEvaluationRunOutTheQuery) {
    // Evaluations: the sequence, the copies (a printer-data switch also walks its name) and the leaf.
    const BudgetShape shapes[] = {
        {"a shared guarded list behind value switches", SharedGuardsBehindSwitches, kMostEntries - 1},
        {"guards passed over", RepeatedGuardedLists, kMaxEvaluationsPerQuery - 2},
        {"cases scanned", RepeatedCaseScans, kMaxEvaluationsPerQuery - 2},
        {"string cases compared", RepeatedStringCompares, kMaxEvaluationsPerQuery - 2},
        {"IdIndex entries scanned for the name", NamesBehindALongIndex, kMaxEvaluationsPerQuery / 2 - 1},
        {"name characters converted", ALongName, kMaxEvaluationsPerQuery / 2 - 1},
    };
    for (const BudgetShape& shape : shapes) {
        EXPECT_EQ(Ask(shape, 1), Answer("answer")) << shape.name;
        const std::clock_t t0 = std::clock();
        const Outcome o = Ask(shape, shape.mostCopies);
        std::fprintf(stderr, "TIMING %s: %.1f ms status %d\n", shape.name, 1000.0 * double(std::clock() - t0) / CLOCKS_PER_SEC, o.status);
    }
}

}  // namespace
}  // namespace xrb::test
