// Query cost by shape of tree, in both libraries. Besides Google Benchmark's own table, the
// program ends with each query's time as a ratio to the cheapest query of the same library,
// measured in the same run, so that results compare across machines.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/loader/library.h"
#include "xrb/host.h"

namespace {

using xrb::tools::DatabaseName;
using xrb::tools::Library;
using xrb::tools::LibraryKind;

struct Query {
    const char* name;
    uint32_t id;
    std::vector<int32_t> values;
    std::vector<const char*> strings;
    bool userOnly = false;
};

std::vector<int32_t> Slots(std::initializer_list<std::pair<size_t, int32_t>> set, size_t count) {
    std::vector<int32_t> values(count, 0);
    for (const auto& [slot, value] : set) values[slot] = value;
    return values;
}

const std::vector<Query>& Queries() {
    static const std::vector<Query> queries = {
        {"constant (Root 2)", 0x0002, {}, {}},
        {"value switch, last case (Root 8, 325)", 0x0008, {325}, {}},
        {"string switch, last case (Root 18, DSC)", 0x0012, {}, {"DSC"}},
        {"paper block, last guard (Drv 4147, code 256)", 0x1033, Slots({{28, 256}, {29, 21000}, {30, 29700}}, 31), {}},
        {"print-mode block, deep (Drv 4104)", 0x1008, Slots({{4, 6}, {9, 1}, {5, 383}, {8, 4}, {6, 3}}, 10), {}},
        {"attribute list (Drv 4113)", 0x1011, Slots({{28, 9}}, 29), {}},
        {"command set (Drv 4121)", 0x1019, Slots({{4, 4}, {9, 0}, {5, 1}, {8, 3}, {6, 1}, {28, 9}, {7, 7}, {20, 1}}, 29), {}},
        {"catalogue (SM 0x6001, case 54)", 0x6001, Slots({{5, 54}}, 6), {}, true},
    };
    return queries;
}

void RunQuery(benchmark::State& state, const Library& library, const Query& query) {
    QueryContext context{};
    context.valueCount = static_cast<uint32_t>(query.values.size());
    context.values = query.values.empty() ? nullptr : query.values.data();
    context.stringCount = static_cast<uint32_t>(query.strings.size());
    context.strings = query.strings.empty() ? nullptr : query.strings.data();
    const auto access = library.accessor(*xrb::tools::DatabaseForId(query.id));
    std::vector<uint8_t> buffer(4096);
    for (auto _ : state) {
        uint32_t size = 0;
        const int32_t status = access(query.id, &context, static_cast<uint32_t>(buffer.size()), buffer.data(), &size);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(buffer.data());
    }
}

// Collects each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) times_.emplace_back(run.benchmark_name(), run.GetAdjustedRealTime());
    }

    void PrintRatios() const {
        std::map<std::string, double> cheapest;
        for (const auto& [name, time] : times_) {
            const std::string library = name.substr(0, name.find('/'));
            if (!cheapest.count(library) || time < cheapest[library]) cheapest[library] = time;
        }
        std::printf("\nTime relative to the cheapest query of the same library:\n");
        for (const auto& [name, time] : times_) {
            std::printf("  %-70s %6.1fx\n", name.c_str(), time / cheapest[name.substr(0, name.find('/'))]);
        }
    }

private:
    std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    xrbhost_reset();
    static const Library kernel = Library::Open(LibraryKind::Kernel);
    static const Library user = Library::Open(LibraryKind::User);
    for (const Query& query : Queries()) {
        if (!query.userOnly)
            benchmark::RegisterBenchmark((std::string("VXKK7120/") + query.name).c_str(),
                                         [&query](benchmark::State& state) { RunQuery(state, kernel, query); });
        benchmark::RegisterBenchmark((std::string("VXMK7120/") + query.name).c_str(),
                                     [&query](benchmark::State& state) { RunQuery(state, user, query); });
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
