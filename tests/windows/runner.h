// A small test runner for the programs that run on Windows, where GoogleTest is not at hand.
// A case is a named function that records what it finds wrong; the runner prints every failure
// with its case and ends with the line "N passed, M failed".
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace xrb::test {

inline std::string Describe(int64_t value) { return std::to_string(value); }

inline std::string Describe(const std::vector<uint8_t>& bytes) {
    std::string text = std::to_string(bytes.size()) + " bytes:";
    for (uint8_t byte : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", byte);
        text += hex;
    }
    return text;
}

// What one case found wrong.
class Checks {
public:
    // Each returns whether the check held, so that a case can stop where going on says nothing.
    bool Expect(bool ok, const std::string& what) {
        if (!ok) failures_.push_back(what);
        return ok;
    }

    template <typename Value>
    bool ExpectEqual(const Value& actual, const Value& expected, const std::string& what) {
        const bool equal = actual == expected;
        if (!equal)
            failures_.push_back(what + "\n      expected " + Describe(expected) + "\n      actual   " + Describe(actual));
        return equal;
    }

    const std::vector<std::string>& failures() const { return failures_; }

private:
    std::vector<std::string> failures_;
};

class Runner {
public:
    void Run(const std::string& name, const std::function<void(Checks&)>& body) {
        Checks checks;
        body(checks);
        if (checks.failures().empty()) {
            ++passed_;
            return;
        }
        ++failed_;
        std::printf("FAILED %s\n", name.c_str());
        for (const std::string& failure : checks.failures()) std::printf("    %s\n", failure.c_str());
    }

    // Counts a case that concerns only the other library: it is not run on this one.
    void Skip() { ++skipped_; }

    // Prints the summary; the program's exit code: 0 when every case passed.
    int Finish() const {
        std::printf("%d passed, %d failed", passed_, failed_);
        if (skipped_ > 0) std::printf(", %d skipped (cases of the other library only)", skipped_);
        std::printf("\n");
        return failed_ == 0 && passed_ > 0 ? 0 : 1;
    }

private:
    int passed_ = 0;
    int failed_ = 0;
    int skipped_ = 0;
};

}  // namespace xrb::test
