// Plain queries take no memory from the host: every indexed ID of both libraries, asked with the
// size protocol under every setting its case table lists and under no settings at all, makes no
// allocation request. (The composite IDs use scratch contexts; their tables check that every
// block comes back.)

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/content/case_tables.h"
#include "tests/content/library_fixture.h"

namespace xrb::test {
namespace {

constexpr uint32_t kFirstCompositeId = 4108;
constexpr uint32_t kLastCompositeId = 4126;
constexpr uint32_t kPlainIdAmongComposites = 4117;

bool IsComposite(uint32_t id) {
    return id >= kFirstCompositeId && id <= kLastCompositeId && id != kPlainIdAmongComposites;
}

// The IDs of a library's IdIndex, from the node map the content compiler writes.
std::set<uint32_t> IndexedIds(const std::string& library) {
    std::ifstream in(std::string(XRB_NODE_MAP_DIR) + "/nodes_" + library + ".json");
    const nlohmann::json nodeMap = nlohmann::json::parse(in);
    std::set<uint32_t> ids;
    for (const auto& item : nodeMap.at("items")) ids.insert(item.at("id").get<uint32_t>());
    return ids;
}

std::vector<QueryCase> AllCases() {
    std::vector<QueryCase> all;
    for (auto cases : {RootCases, DrvCases, LMCases, MntCases, PACases, SMCases}) {
        std::vector<QueryCase> more = cases();
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

// Asks like a caller who does not know the size: first without a buffer, then with one.
void AskWithSizeProtocol(tools::Accessor access, uint32_t id, const QueryContext* context) {
    uint32_t size = 0;
    if (access(id, context, 0, nullptr, &size) != DBR_MORE_DATA) return;
    std::vector<uint8_t> buffer(size);
    access(id, context, size, buffer.data(), &size);
}

struct LibraryName {
    const Library& (*library)();
    const char* file;
};

void PrintTo(const LibraryName& name, std::ostream* out) { *out << name.file; }

class AllocationFree : public LibraryTest, public testing::WithParamInterface<LibraryName> {};

TEST_P(AllocationFree, PlainQueriesRequestNoMemory) {
    const Library& library = GetParam().library();
    const std::vector<QueryCase> cases = AllCases();
    const std::set<uint32_t> ids = IndexedIds(GetParam().file);
    ASSERT_FALSE(ids.empty());
    for (const uint32_t id : ids) {
        const tools::Accessor access = library.accessor(id);
        if (access == nullptr || IsComposite(id)) continue;  // internal IDs have no accessor
        std::vector<ContextHolder> contexts;
        contexts.emplace_back(std::vector<int32_t>{}, std::vector<const char*>{});
        for (const QueryCase& c : cases) {
            const auto libraries = LibrariesFor(c);
            if (c.id == id && std::find(libraries.begin(), libraries.end(), &library) != libraries.end())
                contexts.emplace_back(c.values, c.strings);
        }
        for (const ContextHolder& context : contexts) {
            const uint32_t before = xrbhost_allocation_requests();
            AskWithSizeProtocol(access, id, context.get());
            EXPECT_EQ(xrbhost_allocation_requests(), before) << library.name << " ID " << id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, AllocationFree,
                         testing::Values(LibraryName{KernelLibrary, "vxkk7120"}, LibraryName{UserLibrary, "vxmk7120"}),
                         [](const testing::TestParamInfo<LibraryName>& info) { return std::string(info.param.file); });

}  // namespace
}  // namespace xrb::test
