// Both libraries asked from several threads at once: plain items, composite queries and printers
// opened by name, in a different order in every thread. Each answer must equal the one the same
// query gave on its own, and nothing may be left allocated or open. Under ThreadSanitizer this
// is the test that shows the libraries share nothing writable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/support/query_context.h"
#include "tools/loader/library.h"
#include "xrb/host.h"

namespace {

using xrb::fuzz::OwnedContext;
using xrb::tools::DatabaseName;

constexpr char16_t kPrinterName[] = u"Threads printer";
constexpr unsigned kThreads = 4;
constexpr unsigned kRoundsPerThread = 20;
constexpr uint32_t kLastOffsetInRange = 0x0FFE;  // each database holds IDs base + 1 to base + 0xFFF

struct Answer {
    int32_t status = 0;
    uint32_t size = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Answer&) const = default;
};

struct Query {
    xrb::tools::Accessor accessor;
    uint32_t id;
    const OwnedContext* context;
    Answer expected;
};

// Asks for the size, then for the value into a buffer of that size.
Answer Ask(const Query& query) {
    Answer answer;
    answer.size = 0;
    answer.status = query.accessor(query.id, query.context->get(), 0, nullptr, &answer.size);
    if (answer.status != DBR_MORE_DATA) return answer;
    answer.bytes.assign(answer.size, 0);
    answer.status = query.accessor(query.id, query.context->get(), answer.size, answer.bytes.data(), &answer.size);
    return answer;
}

class ConcurrentQueries : public testing::Test {
protected:
    void SetUp() override {
        xrbhost_reset();
        xrbhost_set_local_time(2026, 12, 12, 21, 30, 0);  // the time-set command answers the same in every thread
        void* printer = xrbhost_add_printer(kPrinterName);
        const uint32_t nibbleMode = 0;  // the printer's port-mode value, so that by name differs from none
        xrbhost_set_printer_data(printer, u"VxmUI_CustomECPMode", &nibbleMode, sizeof nibbleMode);

        // All slots 0; the A4 paper with the first media, quality and colour; the same by name.
        std::vector<int32_t> a4(40, 1);
        a4[28] = 9;
        contexts_.push_back(std::make_unique<OwnedContext>(std::vector<int32_t>(40, 0),
                                                           std::vector<std::optional<std::string>>{"A4", "ABC"}));
        contexts_.push_back(std::make_unique<OwnedContext>(a4, std::vector<std::optional<std::string>>{}));
        contexts_.push_back(std::make_unique<OwnedContext>(a4, std::vector<std::optional<std::string>>{std::nullopt},
                                                           nullptr, kPrinterName, true));
    }
    void TearDown() override {
        EXPECT_EQ(xrbhost_live_allocations(), 0);
        EXPECT_EQ(xrbhost_open_printers(), 0);
    }

    // Every ID of every database that has an entry, under every context, with its answer alone.
    std::vector<Query> AllQueries() const {
        std::vector<Query> queries;
        for (const auto* library : {&kernel_, &user_}) {
            for (DatabaseName database : xrb::tools::kAllDatabases) {
                const auto accessor = library->accessor(database);
                if (accessor == nullptr) continue;
                const uint32_t first = FirstId(database);
                for (uint32_t id = first; id <= first + kLastOffsetInRange; ++id) {
                    for (const auto& context : contexts_) {
                        Query query{accessor, id, context.get(), {}};
                        query.expected = Ask(query);
                        if (query.expected.status != DBR_NO_ENTRY) queries.push_back(std::move(query));
                    }
                }
            }
        }
        return queries;
    }

    // The first ID of a database's range: the lowest ID its accessor takes.
    static uint32_t FirstId(DatabaseName database) {
        uint32_t id = 1;
        while (xrb::tools::DatabaseForId(id) != database) id += 0x1000;
        return id;
    }

    const xrb::tools::Library kernel_ = xrb::tools::Library::Open(xrb::tools::LibraryKind::Kernel);
    const xrb::tools::Library user_ = xrb::tools::Library::Open(xrb::tools::LibraryKind::User);
    std::vector<std::unique_ptr<OwnedContext>> contexts_;
};

TEST_F(ConcurrentQueries, AnswerAsTheyDoAlone) {
    const std::vector<Query> queries = AllQueries();
    ASSERT_FALSE(queries.empty());

    std::vector<std::vector<std::string>> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<size_t> order(queries.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::mt19937 shuffle(t);
            for (unsigned round = 0; round < kRoundsPerThread; ++round) {
                std::shuffle(order.begin(), order.end(), shuffle);
                for (size_t i : order) {
                    if (!(Ask(queries[i]) == queries[i].expected))
                        mismatches[t].push_back("ID " + std::to_string(queries[i].id));
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (unsigned t = 0; t < kThreads; ++t) EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << ": " << mismatches[t].front();
}

}  // namespace
