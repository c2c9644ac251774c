// The benchmark's queries: the corpus the generator wrote from each library's image, turned into
// ready QueryContexts, and the answer of each query recorded once so that a precomputed-answer
// baseline can serve it and every later run can be checked against it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/composite_ids.h"
#include "tools/loader/library.h"
#include "xrb/xrb.h"

namespace xrb::bench {

// A fresh buffer is filled with this, so the recorded bytes show what a query left untouched.
inline constexpr uint8_t kAnswerFill = 0xA5;

// What a caller sees from one query asked with the size protocol: a sizing call with no buffer,
// then, when that asked for more data, a call with a buffer of exactly the size it named.
struct Answer {
    int32_t sizingStatus = 0;
    uint32_t neededSize = 0;
    int32_t status = 0;   // of the second call; the sizing status when there was none
    uint32_t sizeOut = 0;
    std::vector<uint8_t> bytes;  // the buffer after the second call

    bool operator==(const Answer&) const = default;
};

struct Query {
    std::string library;  // VXKK7120 or VXMK7120
    tools::DatabaseName database;
    uint32_t id;
    bool composite;
    tools::Accessor access;
    tools::Accessor baseline = nullptr;  // serves the recorded answer
    QueryContext context{};
    std::string key;  // library, ID and settings: names the query in messages and answer files
    Answer answer;    // recorded from the library when the corpus is loaded

    // Owned storage the context points at.
    std::vector<int32_t> values;
    std::vector<std::string> stringStorage;
    std::vector<const char*> strings;
    std::map<uint32_t, int32_t> printerData;  // the value the printer holds for each printer-data number
};

struct Corpus {
    std::vector<std::unique_ptr<Query>> plain;      // every indexed ID that has an accessor
    std::vector<std::unique_ptr<Query>> composite;  // every composite ID under the settings the corpus gives it
};

// Loads the corpus of both libraries from `directory`, sets up the printers its printer-data
// settings need and records every answer. Throws std::runtime_error on an unreadable corpus.
Corpus LoadCorpus(const std::filesystem::path& directory, const tools::Library& kernel,
                  const tools::Library& user);

// Asks the library with the size protocol; `buffer` must hold the largest answer.
Answer Ask(const Query& query, std::vector<uint8_t>& buffer);

// The largest answer of the corpus: the size of a buffer that serves every query.
size_t LargestAnswer(const Corpus& corpus);

// Writes every query's key and answer, or compares them with such a file; the number of queries
// whose answer differs (every difference is printed to stderr).
void SaveAnswers(const Corpus& corpus, const std::filesystem::path& file);
size_t CompareAnswers(const Corpus& corpus, const std::filesystem::path& file);

}  // namespace xrb::bench
