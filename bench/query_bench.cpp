// What a query costs next to the cheapest thing it could be: an answer computed in advance and
// copied out. Every query of the corpus (bench/corpus_generator.cpp) is asked with the size
// protocol of a real caller, and the same queries are served by the precomputed-answer baseline
// in the same run, interleaved, so a ratio stays meaningful on a loaded machine. Each group measures
// the queries that answer; the failing ones are measured in groups of their own.
//
//   query_bench                  the share of answering and failing queries in each group, time
//                                ratios by group, then two threads against one
//   query_bench --instructions   the same passes under callgrind, one dump per group and side
//                                (bench/run.sh runs it and prints the instruction ratios)
//   query_bench --save-answers FILE / --check-answers FILE
//                                write every answer, or compare with those of another build
//   query_bench --write-groups FILE
//                                write every group's queries and answers (bench/group_file.h)
//
// Every answer is checked again after the measured passes: a library that answers differently
// from its own recorded answer (state kept between calls) fails the run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "bench/corpus.h"
#include "bench/group_file.h"
#include "xrb/host.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define XRB_HAVE_CALLGRIND 1
#endif

namespace xrb::bench {
namespace {

using tools::DatabaseName;

// Rounds of the per-ID mix: each round asks every indexed ID once, each time under its next
// corpus setting, so that every ID weighs the same whatever the number of its settings.
constexpr size_t kPerIdRounds = 16;
// Passes over each group in the instruction mode, after one pass that warms up.
constexpr int kInstructionPasses = 3;

// The queries a group measures: those that answer (DBR_OK on the real call), or, in a failure
// group, those that fail. `others` counts the queries of the group's kind it leaves out.
struct Group {
    std::string name;
    std::vector<const Query*> queries;
    size_t others = 0;
    bool failures = false;
};

// The baseline: every answer was computed in advance and is found again from what an accessor
// is given, the ID and every word of the context, then served with the size protocol.
class PrecomputedAnswers {
public:
    void Add(const Query& query) {
        const auto [entry, added] = answers_.emplace(Key(query.id, &query.context), &query.answer);
        if (!added && *entry->second != query.answer)
            throw std::runtime_error("two queries with one key and different answers: " + query.key);
    }

    const Answer* Find(uint32_t id, const QueryContext* context) const {
        const auto found = answers_.find(Key(id, context));
        return found != answers_.end() ? found->second : nullptr;
    }

private:
    // FNV-1a over the ID, the printer, every value slot and every string slot's text.
    static uint64_t Key(uint32_t id, const QueryContext* context) {
        uint64_t hash = 0xcbf29ce484222325u;
        const auto mix = [&hash](uint64_t word) { hash = (hash ^ word) * 0x100000001b3u; };
        mix(id);
        mix(reinterpret_cast<uintptr_t>(context->hPrinter));
        for (uint32_t i = 0; i < context->valueCount; ++i) mix(static_cast<uint32_t>(context->values[i]));
        for (uint32_t i = 0; i < context->stringCount; ++i)
            for (const char* c = context->strings[i]; *c != '\0'; ++c) mix(static_cast<uint8_t>(*c));
        return hash;
    }

    std::unordered_map<uint64_t, const Answer*> answers_;
};

// One table per library: both answer Root and Drv, each in its own way.
PrecomputedAnswers precomputedAnswers[2];

template <size_t library>
int32_t Precomputed(uint32_t id, const QueryContext* context, uint32_t bufferSize, void* buffer, uint32_t* sizeOut) {
    const Answer* answer = precomputedAnswers[library].Find(id, context);
    if (answer == nullptr) return DBR_NO_ENTRY;
    if (buffer == nullptr || bufferSize < answer->neededSize) {
        *sizeOut = answer->neededSize;
        return answer->sizingStatus;
    }
    std::memcpy(buffer, answer->bytes.data(), answer->bytes.size());
    *sizeOut = answer->sizeOut;
    return answer->status;
}

// Fills the baseline's tables and points every query at its library's baseline.
void Precompute(Corpus& corpus) {
    for (auto* list : {&corpus.plain, &corpus.composite}) {
        for (auto& query : *list) {
            const size_t library = query->library == "VXKK7120" ? 0 : 1;
            precomputedAnswers[library].Add(*query);
            query->baseline = library == 0 ? Precomputed<0> : Precomputed<1>;
        }
    }
}

void LibraryPass(const std::vector<const Query*>& queries, uint8_t* buffer) {
    for (const Query* query : queries) {
        uint32_t size = 0;
        int32_t status = query->access(query->id, &query->context, 0, nullptr, &size);
        if (status == DBR_MORE_DATA) status = query->access(query->id, &query->context, size, buffer, &size);
        benchmark::DoNotOptimize(status);
    }
    benchmark::ClobberMemory();
}

void BaselinePass(const std::vector<const Query*>& queries, uint8_t* buffer) {
    for (const Query* query : queries) {
        const auto serve = query->baseline;
        uint32_t size = 0;
        int32_t status = serve(query->id, &query->context, 0, nullptr, &size);
        if (status == DBR_MORE_DATA) status = serve(query->id, &query->context, size, buffer, &size);
        benchmark::DoNotOptimize(status);
    }
    benchmark::ClobberMemory();
}

std::vector<const Query*> All(const std::vector<std::unique_ptr<Query>>& queries) {
    std::vector<const Query*> all;
    for (const auto& query : queries) all.push_back(query.get());
    return all;
}

// Every (library, ID) once per round, under its settings in turn.
std::vector<const Query*> PerIdMix(const Corpus& corpus) {
    std::map<std::pair<std::string, uint32_t>, std::vector<const Query*>> byId;
    for (const auto& query : corpus.plain) byId[{query->library, query->id}].push_back(query.get());
    std::vector<const Query*> mix;
    for (size_t round = 0; round < kPerIdRounds; ++round)
        for (const auto& [id, settings] : byId) mix.push_back(settings[round % settings.size()]);
    return mix;
}

bool Answers(const Query* query) { return query->answer.status == DBR_OK; }

// The answering queries of `queries` under `name`.
Group AnsweringGroup(std::string name, const std::vector<const Query*>& queries) {
    Group group{std::move(name), {}, 0, false};
    for (const Query* query : queries) {
        if (Answers(query)) {
            group.queries.push_back(query);
        } else {
            ++group.others;
        }
    }
    return group;
}

// The failing queries of `queries` under `name`.
Group FailureGroup(std::string name, const std::vector<std::unique_ptr<Query>>& queries) {
    Group group{std::move(name), {}, 0, true};
    for (const auto& query : queries) {
        if (Answers(query.get())) {
            ++group.others;
        } else {
            group.queries.push_back(query.get());
        }
    }
    return group;
}

// Every group, empty ones included: PrintShares shows them all, the measurements skip the empty.
std::vector<Group> Groups(const Corpus& corpus) {
    std::vector<Group> groups{AnsweringGroup("plain, each indexed ID once", PerIdMix(corpus)),
                              AnsweringGroup("plain, the corpus", All(corpus.plain))};
    std::map<std::string, std::vector<const Query*>> byDatabase;
    for (const auto& query : corpus.plain)
        byDatabase[fmt::format("{} {}", query->library, tools::ToString(query->database))].push_back(query.get());
    std::map<uint32_t, std::vector<const Query*>> byComposite;
    for (const auto& query : corpus.composite) byComposite[query->id].push_back(query.get());
    for (const auto& [name, queries] : byDatabase) groups.push_back(AnsweringGroup(name, queries));
    for (const auto& [id, queries] : byComposite) groups.push_back(AnsweringGroup(fmt::format("composite {}", id), queries));
    groups.push_back(FailureGroup("plain, failing", corpus.plain));
    groups.push_back(FailureGroup("composite, failing", corpus.composite));
    return groups;
}

// How many queries of each group answer and how many fail.
void PrintShares(const std::vector<Group>& groups) {
    std::printf("\n%-40s %8s %17s %17s\n", "group", "queries", "answering", "failing");
    for (const Group& group : groups) {
        const size_t answering = group.failures ? group.others : group.queries.size();
        const size_t failing = group.failures ? group.queries.size() : group.others;
        const double total = static_cast<double>(answering + failing);
        std::printf("%-40s %8zu %8zu (%5.1f%%) %8zu (%5.1f%%)\n", group.name.c_str(), answering + failing, answering,
                    100.0 * static_cast<double>(answering) / total, failing,
                    100.0 * static_cast<double>(failing) / total);
    }
    std::printf("\n");
}

// Asks every query again and compares with its recorded answer; the number that differ.
size_t Recheck(const Corpus& corpus, std::vector<uint8_t>& buffer) {
    size_t differences = 0;
    for (const auto* list : {&corpus.plain, &corpus.composite}) {
        for (const auto& query : *list) {
            if (Ask(*query, buffer) == query->answer) continue;
            ++differences;
            std::fprintf(stderr, "answer changed between calls: %s\n", query->key.c_str());
        }
    }
    return differences;
}

using Clock = std::chrono::steady_clock;

// Runs one pass, adds its time to `total` and returns it.
double Seconds(void (*pass)(const std::vector<const Query*>&, uint8_t*), const Group& group, uint8_t* buffer,
               double& total) {
    const auto start = Clock::now();
    pass(group.queries, buffer);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    total += seconds;
    return seconds;
}

// Library and baseline take turns within every iteration, each going first every other time.
void TimeGroup(benchmark::State& state, const Group& group, size_t bufferSize) {
    std::vector<uint8_t> buffer(bufferSize);
    double librarySeconds = 0;
    double baselineSeconds = 0;
    bool libraryFirst = true;
    for (auto _ : state) {
        double seconds = 0;
        if (libraryFirst) seconds += Seconds(LibraryPass, group, buffer.data(), librarySeconds);
        seconds += Seconds(BaselinePass, group, buffer.data(), baselineSeconds);
        if (!libraryFirst) seconds += Seconds(LibraryPass, group, buffer.data(), librarySeconds);
        state.SetIterationTime(seconds);
        libraryFirst = !libraryFirst;
    }
    const double queries = static_cast<double>(state.iterations()) * static_cast<double>(group.queries.size());
    state.counters["library_ns"] = librarySeconds * 1e9 / queries;
    state.counters["baseline_ns"] = baselineSeconds * 1e9 / queries;
    state.counters["ratio"] = librarySeconds / baselineSeconds;
}

// The whole mix from one thread or several; items per second compare the two.
void Throughput(benchmark::State& state, const std::vector<const Query*>& mix, size_t bufferSize) {
    std::vector<uint8_t> buffer(bufferSize);
    for (auto _ : state) LibraryPass(mix, buffer.data());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mix.size()));
}

// Google Benchmark's table, then the ratios in one short table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) runs_.push_back(run);
    }

    void PrintSummary() const {
        std::printf("\n%-40s %12s %12s %8s\n", "group", "library ns", "baseline ns", "ratio");
        double oneThread = 0;
        double twoThreads = 0;
        for (const Run& run : runs_) {
            const auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) {
                std::printf("%-40s %12.1f %12.1f %7.2fx\n", run.run_name.function_name.c_str(),
                            run.counters.at("library_ns").value, run.counters.at("baseline_ns").value,
                            ratio->second.value);
            } else if (run.threads == 1) {
                oneThread = run.counters.at("items_per_second").value;
            } else {
                twoThreads = run.counters.at("items_per_second").value;
            }
        }
        if (oneThread > 0 && twoThreads > 0)
            std::printf("\nwhole mix: two threads give %.2fx the queries per second of one\n", twoThreads / oneThread);
    }

private:
    std::vector<Run> runs_;
};

int RunTimed(const Corpus& corpus, int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const size_t bufferSize = LargestAnswer(corpus);
    static std::vector<Group> groups;
    groups = Groups(corpus);
    for (const Group& group : groups) {
        if (group.queries.empty()) continue;
        benchmark::RegisterBenchmark(group.name.c_str(), [&group, bufferSize](benchmark::State& state) {
            TimeGroup(state, group, bufferSize);
        })->UseManualTime();
    }
    static std::vector<const Query*> whole;
    whole = All(corpus.plain);
    for (const Query* query : All(corpus.composite)) whole.push_back(query);
    benchmark::RegisterBenchmark("whole mix, throughput", [bufferSize](benchmark::State& state) {
        Throughput(state, whole, bufferSize);
    })->Threads(1)->Threads(2)->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}

#ifdef XRB_HAVE_CALLGRIND
// One dump per group and side, named "<group>|<side>|<queries asked>" for bench/callgrind_ratios.py.
void CountPass(const Group& group, const char* side, void (*pass)(const std::vector<const Query*>&, uint8_t*),
               uint8_t* buffer) {
    pass(group.queries, buffer);  // warms up lazy binding and caches outside the count
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < kInstructionPasses; ++i) pass(group.queries, buffer);
    CALLGRIND_TOGGLE_COLLECT;
    const std::string name = fmt::format("{}|{}|{}", group.name, side, kInstructionPasses * group.queries.size());
    CALLGRIND_DUMP_STATS_AT(name.c_str());
}

int RunCounted(const Corpus& corpus) {
    if (!RUNNING_ON_VALGRIND) {
        std::fprintf(stderr, "--instructions runs under callgrind with --collect-atstart=no (see bench/run.sh)\n");
        return 2;
    }
    std::vector<uint8_t> buffer(LargestAnswer(corpus));
    for (const Group& group : Groups(corpus)) {
        if (group.queries.empty()) continue;
        CountPass(group, "library", LibraryPass, buffer.data());
        CountPass(group, "baseline", BaselinePass, buffer.data());
    }
    return 0;
}
#else
int RunCounted(const Corpus&) {
    std::fprintf(stderr, "built without valgrind/callgrind.h: no instruction mode\n");
    return 2;
}
#endif

}  // namespace
}  // namespace xrb::bench

int main(int argc, char** argv) {
    using namespace xrb::bench;
    // Google Benchmark's own options go to it untouched; the rest are ours.
    std::vector<char*> benchmarkArgs{argv[0]};
    std::vector<std::string> ownArgs;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_", 12) == 0) {
            benchmarkArgs.push_back(argv[i]);
        } else {
            ownArgs.emplace_back(argv[i]);
        }
    }
    CLI::App app{"Queries against a precomputed-answer baseline; --benchmark_* options go to Google Benchmark"};
    std::string corpusDir = XRB_BENCH_CORPUS_DIR;
    std::string saveAnswers;
    std::string checkAnswers;
    std::string writeGroups;
    bool instructions = false;
    app.add_option("--corpus-dir", corpusDir, "where corpus_vxkk7120.json and corpus_vxmk7120.json are");
    app.add_option("--save-answers", saveAnswers, "write every answer to this file and stop");
    app.add_option("--check-answers", checkAnswers, "compare every answer with this file and stop");
    app.add_option("--write-groups", writeGroups, "write every group's queries and answers to this file and stop");
    app.add_flag("--instructions", instructions, "count instructions under callgrind");
    std::reverse(ownArgs.begin(), ownArgs.end());  // CLI11 takes them last first
    try {
        app.parse(ownArgs);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }

    xrbhost_reset();
    static const auto kernel = xrb::tools::Library::Open(xrb::tools::LibraryKind::Kernel);
    static const auto user = xrb::tools::Library::Open(xrb::tools::LibraryKind::User);
    const FrozenClock& clock = kFrozenClock;
    xrbhost_set_local_time(clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second);
    Corpus corpus = LoadCorpus(corpusDir, kernel, user);
    Precompute(corpus);
    std::printf("%zu plain and %zu composite queries\n", corpus.plain.size(), corpus.composite.size());
    PrintShares(Groups(corpus));
    if (!saveAnswers.empty()) {
        SaveAnswers(corpus, saveAnswers);
        return 0;
    }
    if (!writeGroups.empty()) {
        GroupFile file;
        for (const Group& group : Groups(corpus)) file.Add(group.name, group.queries);
        file.Save(writeGroups);
        return 0;
    }
    if (!checkAnswers.empty()) {
        const size_t differences = CompareAnswers(corpus, checkAnswers);
        std::printf("%zu answers differ from %s\n", differences, checkAnswers.c_str());
        return differences == 0 ? 0 : 1;
    }

    int benchmarkArgCount = static_cast<int>(benchmarkArgs.size());
    const int status = instructions ? RunCounted(corpus) : RunTimed(corpus, benchmarkArgCount, benchmarkArgs.data());
    std::vector<uint8_t> buffer(LargestAnswer(corpus));
    const size_t changed = Recheck(corpus, buffer);
    if (changed != 0) std::fprintf(stderr, "%zu answers changed during the run\n", changed);
    return changed == 0 ? status : 1;
}
