// The content compiler precomputes, for the leaves of the tree lists that ask about their items,
// the integer each asked ID answers for each item, where the walk of that ask reads nothing but the
// item's slot. This test links one library's compiled image and checks every such answer against
// the walk it stands in for, under every value of the other slots it tries, and every list query
// that uses them against the same image without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "queries/computed_values.h"
#include "queries/drv_composite.h"
#include "queries/side_tables.h"
#include "xrb/host.h"

namespace xrb::test {
namespace {

// As many value slots as the attribute lists' scratch context has.
constexpr uint32_t kSlots = kScratchTemplates[kAttributeListTemplate].valueSlots;

int32_t Zero(uint32_t) { return 0; }
int32_t MinusOne(uint32_t) { return -1; }
int32_t Index(uint32_t slot) { return static_cast<int32_t>(slot); }
int32_t Large(uint32_t slot) { return static_cast<int32_t>(0x10000u + slot * 7919u); }
constexpr int32_t (*kFills[])(uint32_t) = {Zero, MinusOne, Index, Large};

std::vector<int32_t> Filled(int32_t (*fill)(uint32_t)) {
    std::vector<int32_t> values(kSlots);
    for (uint32_t i = 0; i < kSlots; ++i) values[i] = fill(i);
    return values;
}

QueryContext ContextOf(const std::vector<int32_t>& values) {
    QueryContext context{};
    context.values = values.data();
    context.valueCount = static_cast<uint32_t>(values.size());
    return context;
}

class ItemAnswersTest : public ::testing::Test {
protected:
    void SetUp() override { xrbhost_reset(); }

    const DatabaseImage& image_ = LibraryImage();
    const ItemAnswerTables& tables_ = SideTablesOf(LibraryImage()).itemAnswers;
};

// Each row names a leaf of a list that asks about its items, holds that leaf's items in order, and
// gives for each the integer its ask answers and the evaluations the ask's walk charges.
TEST_F(ItemAnswersTest, EveryAnswerIsTheWalksOwn) {
    ASSERT_NE(tables_.rows, nullptr);
    for (uint32_t r = 0; r < tables_.rowCount; ++r) {
        const ItemAnswerRow& row = tables_.rows[r];
        const ItemAsks asks = ItemAsksOfList(row.leaf.key());
        ASSERT_TRUE(std::find(asks.ids, asks.ids + asks.askCount, row.askId) != asks.ids + asks.askCount) << r;
        const Database db{&image_, &ComputeValue};
        std::vector<int32_t> items(row.itemCount);
        uint32_t size = 0;
        ASSERT_EQ(ExtractValue(db, nullptr, 4 * row.itemCount, items.data(), &size, row.leaf), DBR_OK);
        ASSERT_LE(uint64_t{row.firstAnswer} + row.itemCount, tables_.answerCount);
        for (uint32_t i = 0; i < row.itemCount; ++i) {
            const ItemAnswer& answer = tables_.answers[row.firstAnswer + i];
            EXPECT_EQ(answer.item, items[i]) << "row " << r << " item " << i;
            for (auto fill : kFills) {
                std::vector<int32_t> values = Filled(fill);
                values[asks.slot] = items[i];
                const QueryContext context = ContextOf(values);
                WorkBudget budget;
                const Database walked{&image_, &ComputeValue, &budget};
                DbNode leaf{};
                ASSERT_EQ(FindItem(walked, row.askId, &context, &leaf), DBR_OK) << "row " << r << " item " << items[i];
                int32_t value = 0;
                ASSERT_EQ(ExtractValue(walked, &context, 4, &value, &size, leaf), DBR_OK);
                EXPECT_EQ(size, 4u);
                EXPECT_EQ(answer.value, value) << "row " << r << " item " << items[i];
                EXPECT_EQ(answer.evaluations, kMaxEvaluationsPerQuery - budget.evaluationsLeft)
                    << "row " << r << " item " << items[i];
            }
        }
    }
}

// Every list that asks about its items answers the same with the precomputed answers as without,
// byte for byte, under the other slots filled every way above and each item slot value of its leaves.
TEST_F(ItemAnswersTest, TheListsAnswerAsWithoutThem) {
    SideTables withoutAnswers = SideTablesOf(image_);
    withoutAnswers.itemAnswers = {};
    DatabaseImage walked = image_;
    walked.sideTables = &withoutAnswers;
    for (const TreeListItemAsks& list : kTreeListItemAsks) {
        for (auto fill : kFills) {
            for (const uint32_t present : {kSlots, 29u, 10u, 5u}) {
                std::vector<int32_t> values = Filled(fill);
                QueryContext context = ContextOf(values);
                context.valueCount = present;
                std::vector<uint8_t> tabled(1024, 0xA5);
                std::vector<uint8_t> plain(1024, 0xA5);
                uint32_t tabledSize = 7;
                uint32_t plainSize = 7;
                const int32_t tabledStatus = QueryDrvComposite({&image_, &ComputeValue}, list.listId, &context,
                                                               1024, tabled.data(), &tabledSize);
                const int32_t plainStatus = QueryDrvComposite({&walked, &ComputeValue}, list.listId, &context,
                                                              1024, plain.data(), &plainSize);
                EXPECT_EQ(tabledStatus, plainStatus) << list.listId;
                EXPECT_EQ(tabledSize, plainSize) << list.listId;
                EXPECT_EQ(tabled, plain) << list.listId;
            }
        }
    }
    EXPECT_EQ(xrbhost_live_allocations(), 0);
}

}  // namespace
}  // namespace xrb::test
