// Runs every content case against the built libraries through their accessors: the size
// request, the exact buffer, a buffer one byte short, and the errors, in each library that
// holds the database. Nothing may stay allocated or open after a query.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "tests/content/case_tables.h"
#include "tests/content/library_fixture.h"

namespace xrb::test {
namespace {

// Written into sizeOut before every call, so a check can tell a size the accessor reported from
// one it never wrote; error calls must leave it in place.
constexpr uint32_t kUntouched = 0xDEADBEEF;
// Fill byte for every buffer handed to an accessor; any byte still equal to it after a call was
// not written by that call.
constexpr uint8_t kFill = 0xA5;

// Each parameter is one QueryCase, and the single test runs it once in every library that
// LibrariesFor returns for that case.
class ContentCase : public LibraryTest, public testing::WithParamInterface<QueryCase> {
protected:
    // Failures carry the library name through SCOPED_TRACE. A failed ASSERT_NE returns from this
    // helper only, so the loop in AnswersAsListed still goes on to the next library.
    void RunIn(const Library& library) {
        const QueryCase& c = GetParam();
        SCOPED_TRACE(library.name);
        const ContextHolder context(c.values, c.strings);
        const tools::Accessor access = library.accessor(c.id);
        ASSERT_NE(access, nullptr);
        // Only DBR_OK cases get the size, exact and one-short calls; every other status is checked
        // with a single call on a large buffer.
        if (c.status == DBR_OK) {
            ExpectAnswer(access, context.get());
        } else {
            ExpectError(access, context.get());
        }
    }

    void ExpectAnswer(tools::Accessor access, const QueryContext* context) {
        const QueryCase& c = GetParam();
        const auto size = static_cast<uint32_t>(c.expected.size());
        uint32_t sizeOut = kUntouched;
        // The first call has no buffer and capacity 0. It must give DBR_MORE_DATA together with
        // the full answer size.
        ASSERT_EQ(access(c.id, context, 0, nullptr, &sizeOut), DBR_MORE_DATA);
        ASSERT_EQ(sizeOut, size);
        ExpectNothingLeft();

        // The exact size, with guard bytes behind it that must stay as they were.
        Bytes buffer(size + 8, kFill);
        // Reset, so the exact call must write the size itself rather than leave the first call's
        // value standing.
        sizeOut = kUntouched;
        ASSERT_EQ(access(c.id, context, size, buffer.data(), &sizeOut), DBR_OK);
        EXPECT_EQ(sizeOut, size);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), c.expected);
        EXPECT_TRUE(std::all_of(buffer.begin() + size, buffer.end(), [](uint8_t b) { return b == kFill; }));
        ExpectNothingLeft();

        // An empty answer has no shorter buffer, and size - 1 would wrap to 0xFFFFFFFF as an
        // unsigned value.
        if (size == 0) return;
        Bytes shortBuffer(size, kFill);
        sizeOut = kUntouched;
        // One byte short must still report the full size and write no byte at all, not even a
        // prefix; the check over the whole buffer below enforces that.
        EXPECT_EQ(access(c.id, context, size - 1, shortBuffer.data(), &sizeOut), DBR_MORE_DATA);
        EXPECT_EQ(sizeOut, size);
        EXPECT_TRUE(std::all_of(shortBuffer.begin(), shortBuffer.end(), [](uint8_t b) { return b == kFill; }));
        ExpectNothingLeft();
    }

    // Error cases get a 4096-byte buffer, so for any answer up to that size the expected status
    // cannot come from a short buffer. Both sizeOut and every buffer byte must stay untouched.
    void ExpectError(tools::Accessor access, const QueryContext* context) {
        const QueryCase& c = GetParam();
        Bytes buffer(4096, kFill);
        uint32_t sizeOut = kUntouched;
        EXPECT_EQ(access(c.id, context, static_cast<uint32_t>(buffer.size()), buffer.data(), &sizeOut), c.status);
        EXPECT_EQ(sizeOut, kUntouched);
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == kFill; }));
        ExpectNothingLeft();
    }
};

TEST_P(ContentCase, AnswersAsListed) {
    for (const Library* library : LibrariesFor(GetParam())) RunIn(*library);
}

// Builds a name gtest accepts. The case index keeps equal case names apart, and every
// non-alphanumeric character becomes an underscore, so case 3 named "4130 papers of 263" becomes
// 3_4130_papers_of_263.
std::string CaseName(const testing::TestParamInfo<QueryCase>& info) {
    std::string name = std::to_string(info.index) + "_" + info.param.name;
    for (char& c : name) {
        // The cast keeps a negative char away from isalnum, where it would be undefined.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// One instantiation per table; the prefix separates tables whose indexes and case names repeat.
INSTANTIATE_TEST_SUITE_P(Root, ContentCase, testing::ValuesIn(RootCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Drv, ContentCase, testing::ValuesIn(DrvCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(LM, ContentCase, testing::ValuesIn(LMCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Mnt, ContentCase, testing::ValuesIn(MntCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(PA, ContentCase, testing::ValuesIn(PACases()), CaseName);
INSTANTIATE_TEST_SUITE_P(SM, ContentCase, testing::ValuesIn(SMCases()), CaseName);

}  // namespace
}  // namespace xrb::test
