// Shared pieces of the engine tests: a fixture that resets the host stand-in and checks that
// nothing stays allocated, a context made from vectors, and a walk-and-extract helper.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/engine/image_builder.h"
#include "xrb/host.h"
#include "xrb/xrb.h"

namespace xrb::test {

// The ID the test trees answer; leaves for other IDs must not answer.
inline constexpr uint16_t kId = 0x1001;
inline constexpr uint16_t kOtherId = 0x1002;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { xrbhost_reset(); }
    void TearDown() override { EXPECT_EQ(xrbhost_live_allocations(), 0); }
};

// A QueryContext whose arrays are absent (null) when empty.
struct TestContext {
    std::vector<int32_t> values{};
    std::vector<const char*> strings{};
    void* printer = nullptr;

    QueryContext Get() const {
        QueryContext context{};
        context.hPrinter = printer;
        context.stringCount = static_cast<uint32_t>(strings.size());
        context.strings = strings.empty() ? nullptr : strings.data();
        context.valueCount = static_cast<uint32_t>(values.size());
        context.values = values.empty() ? nullptr : values.data();
        return context;
    }
};

// The result of a walk: its status and, with DBR_OK, the bytes the answering leaf delivers.
struct Outcome {
    int32_t status;
    std::string value;

    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << "{status " << outcome.status << ", \"" << outcome.value << "\"}";
}

inline Outcome Answer(const std::string& value) { return {DBR_OK, value}; }
inline Outcome Status(int32_t status) { return {status, ""}; }

// Evaluates `start` for `id` and extracts the answer of a byte leaf.
inline Outcome Evaluate(const DatabaseImage& image, DbNode start, const QueryContext* context,
                    uint16_t id = kId) {
    const Database db{&image, nullptr};
    DbNode leaf{};
    const int32_t status = EvaluateNode(db, id, context, start, &leaf);
    if (status != DBR_OK) return Status(status);
    char buffer[256];
    uint32_t size = 0;
    const int32_t extracted = ExtractValue(db, context, sizeof buffer, buffer, &size, leaf);
    if (extracted != DBR_OK) return Status(extracted);
    return Answer(std::string(buffer, size));
}

// One context under which a tree is walked, and what the walk should give.
struct ContextCase {
    const char* name;
    TestContext context;
    Outcome expected;
};

inline void ExpectOutcomes(const DatabaseImage& image, DbNode start,
                           std::initializer_list<ContextCase> cases) {
    for (const ContextCase& c : cases) {
        const QueryContext context = c.context.Get();
        EXPECT_EQ(Evaluate(image, start, &context), c.expected) << c.name;
    }
}

// A tree built from scratch, walked under one context.
struct TreeCase {
    const char* name;
    DbNode (*tree)(ImageBuilder&);
    TestContext context;
    Outcome expected;
};

inline void ExpectTreeOutcomes(std::initializer_list<TreeCase> cases) {
    for (const TreeCase& c : cases) {
        ImageBuilder b;
        const DbNode start = c.tree(b);
        const DatabaseImage image = b.Image();
        const QueryContext context = c.context.Get();
        EXPECT_EQ(Evaluate(image, start, &context), c.expected) << c.name;
    }
}

}  // namespace xrb::test
