// The tool's walk and the library's share their limits: on the same hand-made images both fail
// where the depth limit falls, and both charge every walk of a composite query to one budget. A
// tool with limits of its own (it once walked 64 levels deep, with a budget for each walk) fails
// here.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/answer_item.h"
#include "engine/engine.h"
#include "queries/drv_composite.h"
#include "queries/side_tables.h"
#include "tests/engine/image_builder.h"
#include "tools/xrbq/content.h"
#include "tools/xrbq/trace.h"
#include "xrb/host.h"

namespace xrb::test {
namespace {

constexpr uint16_t kItem = 0x1001;
constexpr uint16_t kCommandSet = 4121;

struct BothWalks {
    int32_t library;
    int32_t tool;
};

// Asks `id` of the image once, with a 64-byte buffer, from the library and from the tool.
BothWalks Ask(const DatabaseImage& image, std::optional<tools::DatabaseName> database, uint16_t id) {
    const std::vector<int32_t> values{0};
    QueryContext context{};
    context.valueCount = 1;
    context.values = values.data();
    std::vector<uint8_t> buffer(64);
    uint32_t size = 0;
    const Database db{&image, nullptr};
    BothWalks walks{};
    walks.library = database ? QueryDrvComposite(db, id, &context, 64, buffer.data(), &size)
                             : AnswerItem(db, id, &context, 64, buffer.data(), &size);
    const xrbq::Content content = xrbq::Content::ForImage(image, false);
    xrbq::Request request;
    request.id = id;
    request.values = values;
    xrbq::RequestSettings settings(request, false);
    walks.tool = xrbq::TraceQuery(content, database, id, settings, xrbq::TraceEnvironment{}, 64).answer.status;
    return walks;
}

class TraceLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { xrbhost_reset(); }
};

// The leaf below `levels` one-child sequences is evaluated at depth `levels`.
TEST_F(TraceLimitsTest, BothWalksStopAtTheLibrarysDepth) {
    for (const uint32_t levels : {kMaxNestedEvaluations - 1, kMaxNestedEvaluations}) {
        ImageBuilder b;
        DbNode node = b.Bytes(kItem, "deep");
        for (uint32_t level = 0; level < levels; ++level) node = b.Sequence({node});
        b.Index(kItem, node);
        const DatabaseImage image = b.Image();
        const BothWalks walks = Ask(image, std::nullopt, kItem);
        const int32_t expected = levels < kMaxNestedEvaluations ? DBR_OK : DBR_FAILED;
        EXPECT_EQ(walks.library, expected) << levels << " levels";
        EXPECT_EQ(walks.tool, expected) << levels << " levels";
    }
}

// Each piece costs a third of the budget: two fit one budget, three do not.
TEST_F(TraceLimitsTest, BothChargeACommandSetsPiecesToOneBudget) {
    for (const uint16_t pieceCount : {2, 3}) {
        ImageBuilder b;
        std::vector<DbNode> children(kMaxEvaluationsPerQuery / 3 + 1, b.Bytes(0x5009, "x"));
        children.push_back(b.Int32s(COMMAND_ID, {7}));
        const uint32_t piece = b.Add(b.Sequence(children));
        b.Index(kItem, b.Bytes(kItem, "index"));
        const std::vector<CommandSetRow> sets{{kCommandSet, pieceCount, 0}};
        const std::vector<uint32_t> pieces(pieceCount, piece);
        SideTables tables{};
        tables.commands = {sets.data(), 1, pieces.data(), pieceCount};
        DatabaseImage image = b.Image();
        image.sideTables = &tables;
        const BothWalks walks = Ask(image, tools::DatabaseName::Drv, kCommandSet);
        const int32_t expected = pieceCount == 2 ? DBR_OK : DBR_FAILED;
        EXPECT_EQ(walks.library, expected) << pieceCount << " pieces";
        EXPECT_EQ(walks.tool, expected) << pieceCount << " pieces";
    }
}

// 16,385 pieces of 262,140 bytes need more than 32 bits to count: both fail the set instead of
// reporting the sum's low 32 bits (196,604 bytes) as its size.
TEST_F(TraceLimitsTest, BothFailACommandSetLongerThanASizeWordCanSay) {
    ImageBuilder b;
    const uint32_t largest = b.Add(MakeNode(NK_INT32, 0, KeyCount(COMMAND_ID, 0xFFFF)));
    b.Index(kItem, b.Bytes(kItem, "index"));
    const std::vector<CommandSetRow> sets{{kCommandSet, 16385, 0}};
    const std::vector<uint32_t> pieces(16385, largest);
    SideTables tables{};
    tables.commands = {sets.data(), 1, pieces.data(), 16385};
    DatabaseImage image = b.Image();
    image.sideTables = &tables;
    const BothWalks walks = Ask(image, tools::DatabaseName::Drv, kCommandSet);
    EXPECT_EQ(walks.library, DBR_FAILED);
    EXPECT_EQ(walks.tool, DBR_FAILED);
}

}  // namespace
}  // namespace xrb::test
