// The content views and the traced walk over the images of the built libraries.
#include "tools/xrbq/content_view.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "tools/xrbq/settings_space.h"

namespace xrb::xrbq {
namespace {

using tools::DatabaseName;
using tools::LibraryKind;

Content ContentOf(LibraryKind kind) { return Content::ForLibrary(tools::Library::Open(kind).path()); }

// --list names every ID, and each has a tree and a DOT drawing that shows its leaves.
TEST(ContentView, EveryListedIdHasATreeAndADrawing) {
    for (const LibraryKind kind : {LibraryKind::Kernel, LibraryKind::User}) {
        const Content content = ContentOf(kind);
        const nlohmann::json items = nlohmann::json::parse(RenderList(content, kSpaceEnvironment, true));
        ASSERT_GE(items.size(), content.IndexedIds().size());
        for (const auto& item : items) {
            const auto id = item["id"].get<uint16_t>();
            const DatabaseName database = tools::DatabaseForId(id).value_or(DatabaseName::Drv);
            const std::string tree = RenderTree(content, database, id);
            const std::string dot = RenderDot(content, database, id);
            const bool composite = RouteOf(database, id) != AnswerRoute::Tree;
            EXPECT_TRUE(composite || tree.find("leaf " + std::to_string(id) + ": ") != std::string::npos)
                << id << "\n" << tree;
            EXPECT_TRUE(dot.starts_with("digraph item_" + std::to_string(id) + " {\n")) << dot;
            EXPECT_TRUE(dot.ends_with("}\n")) << dot;
        }
    }
}

// The tree keeps only the paths to the item's own leaves: the paper block answers several IDs.
TEST(ContentView, TreeShowsOnlyTheItemsLeaves) {
    const Content content = ContentOf(LibraryKind::User);
    const std::string tree = RenderTree(content, DatabaseName::Drv, 4099);
    EXPECT_EQ(tree.find("leaf 4100"), std::string::npos) << tree;
    EXPECT_NE(tree.find("slot 28 = 9: guard 9"), std::string::npos) << tree;
}

// The settings of an ID's points in a golden file, in order: the shipped content's settings space
// as it was last reviewed.
std::vector<std::string> GoldenSettings(const std::string& golden, uint32_t id) {
    std::ifstream in(std::string(XRB_GOLDEN_DIR) + "/" + golden);
    const std::string prefix = std::to_string(id) + " ";
    std::vector<std::string> settings;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) settings.push_back(line.substr(prefix.size(), line.find(" => ") - prefix.size()));
    }
    return settings;
}

// The space of the paper size is one point per paper guard, then one for a code that matches
// none, then one without the slot: the points of the golden answers, in their order.
TEST(SettingsSpace, PaperSizeHasAPointPerGuardAndTwoMore) {
    const Content content = ContentOf(LibraryKind::Kernel);
    const SettingsSpace space = EnumerateSettings(content, DatabaseName::Drv, 4099, Request{}, kSpaceEnvironment);
    EXPECT_EQ(space.valueSlotsRead, std::set<uint16_t>{28});
    std::vector<std::string> settings;
    for (const auto& point : space.points) settings.push_back(SettingsAsOptions(point));
    EXPECT_EQ(settings, GoldenSettings("vxkk7120.txt", 4099));
    ASSERT_GE(settings.size(), 3u);
    for (size_t i = 0; i + 2 < settings.size(); ++i) EXPECT_TRUE(settings[i].starts_with("--value-count 29 --value 28="));
    EXPECT_EQ(settings[settings.size() - 2], "--value-count 29 --value 28=9999");
    EXPECT_EQ(settings.back(), "--value-count 28");
}

struct TracedCase {
    const char* name;
    LibraryKind library;
    uint32_t id;
    std::vector<int32_t> values;
    int32_t status;
    std::vector<std::string> steps;  // texts that the steps hold, in order
};

void PrintTo(const TracedCase& c, std::ostream* out) { *out << c.name; }

class TraceTest : public testing::TestWithParam<TracedCase> {};

TEST_P(TraceTest, NotesEachStepInOrder) {
    const Content content = ContentOf(GetParam().library);
    Request request;
    request.values = GetParam().values;
    RequestSettings settings(request, content.kernelMode());
    const auto database = tools::DatabaseForId(GetParam().id);
    const TracedAnswer traced = TraceQuery(content, database, GetParam().id, settings, kSpaceEnvironment, std::nullopt);
    EXPECT_EQ(traced.answer.status, GetParam().status);
    size_t next = 0;
    for (const TraceStep& step : traced.steps) {
        if (next < GetParam().steps.size() && step.text.find(GetParam().steps[next]) != std::string::npos) ++next;
    }
    EXPECT_EQ(next, GetParam().steps.size()) << "missing: " << GetParam().steps[std::min(next, GetParam().steps.size() - 1)];
}

INSTANTIATE_TEST_SUITE_P(
    Trace, TraceTest,
    testing::Values(
        TracedCase{"MissingSlot", LibraryKind::User, 4099, {}, DBR_NO_VALUE_PARAM,
                   {"item 4099 (0x1003): the walk starts at node 10",
                    "value slot 28 is missing (the context has 0 value slots): the guarded list at data/drv.xrb:"}},
        TracedCase{"SlotOneTooFew", LibraryKind::User, 4099, std::vector<int32_t>(28, 0), DBR_NO_VALUE_PARAM,
                   {"value slot 28 is missing (the context has 28 value slots)"}},
        TracedCase{"GuardTaken", LibraryKind::Kernel, 4099, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9},
                   DBR_OK, {"guard 9 taken: value slot 28 = 9", "leaf 4099 (0x1003): int16, count 2"}},
        TracedCase{"ColourRecordOfNoKeys", LibraryKind::Kernel, 4126, std::vector<int32_t>(10, 0), DBR_NOT_FOUND,
                   {"colour record", "no key record matches slot 4 = 0, slot 9 = 0"}},
        TracedCase{"NoColourTablesInUserMode", LibraryKind::User, 4126, std::vector<int32_t>(10, 0), DBR_FAILED,
                   {"failed: this library has no colour tables"}},
        TracedCase{"ComputedNeedsItsSlots", LibraryKind::User, 4146, std::vector<int32_t>(26, 0),
                   DBR_NO_VALUE_PARAM, {"computed value the printable area needs 27 value slots (the context has 26"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace xrb::xrbq
