/*
 * Tests Ask, which drives an accessor through a sizing call and a value call, against a fake
 * accessor that records every call and can be set to fail, leave the size word alone, write past
 * the value or report odd sizes. The fake reaches its settings through a file-level pointer: SetUp
 * points it at the fixture's library and TearDown clears it, so FakeAccessor may run only inside a
 * test. With no buffer size, Ask first calls with a null buffer and then with the size it was
 * told. With a buffer size it makes one call with that buffer.
 */
#include "tools/xrbq/ask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace xrb::xrbq {
namespace {

// One recorded accessor call; sizeWordIn is the size word as the accessor found it, before the
// fake writes anything back.
struct Call {
    uint32_t id;
    const QueryContext* context;
    uint32_t bufferSize;
    bool nullBuffer;
    uint32_t sizeWordIn;
};

// A library with one value that keeps to the sizing rules unless told to misbehave.
struct FakeLibrary {
    std::vector<uint8_t> value;
    int32_t failure = DBR_OK;          // returned at once when not DBR_OK
    bool leavesSizeOnSuccess = false;  // as the attribute-list queries do
    uint32_t extraBytesWritten = 0;    // written past the value, whatever the buffer size
    uint32_t claimedSize = 0;          // when non-zero, the size word says so on success
    uint32_t neededSize = 0;           // when non-zero, the size word says so on DBR_MORE_DATA
    std::vector<Call> calls;
};

// Global because FakeAccessor is passed as a plain function pointer with no room for state; it is
// null outside a test.
FakeLibrary* fake = nullptr;

// Records the call before anything else, so failing calls are counted too. It answers
// DBR_MORE_DATA with the needed size when the buffer is null or too small, for example 8 bytes
// against the 10-byte value. Otherwise it copies the value, fills extraBytesWritten bytes after it
// with 0x11 and sets the size word unless leavesSizeOnSuccess is set.
int32_t FakeAccessor(uint32_t id, const QueryContext* context, uint32_t bufferSize, void* buffer,
                     uint32_t* sizeOut) {
    fake->calls.push_back({id, context, bufferSize, buffer == nullptr, *sizeOut});
    if (fake->failure != DBR_OK) return fake->failure;
    const auto size = static_cast<uint32_t>(fake->value.size());
    if (!buffer || bufferSize < size) {
        *sizeOut = fake->neededSize ? fake->neededSize : size;
        return DBR_MORE_DATA;
    }
    std::copy(fake->value.begin(), fake->value.end(), static_cast<uint8_t*>(buffer));
    std::memset(static_cast<uint8_t*>(buffer) + size, 0x11, fake->extraBytesWritten);
    if (!fake->leavesSizeOnSuccess) *sizeOut = fake->claimedSize ? fake->claimedSize : size;
    return DBR_OK;
}

// The 10-byte value that every test starts from, so each size of 10 in the expectations comes from
// here.
const std::vector<uint8_t> kVersion = {'4', 0, '.', 0, '3', 0, '2', 0, 0, 0};

class AskTest : public testing::Test {
protected:
    void SetUp() override {
        library_.value = kVersion;
        fake = &library_;
    }
    void TearDown() override { fake = nullptr; }

    // Always asks for ID 2 with the fixture's context; nullopt leaves the sizing to Ask.
    Answer AskFor(std::optional<uint32_t> bufferSize) {
        return Ask(FakeAccessor, 2, &context_, bufferSize);
    }

    FakeLibrary library_;
    QueryContext context_{};
};

TEST_F(AskTest, AsksSizeWithNullBufferThenValueWithExactlyThatSize) {
    const Answer answer = AskFor(std::nullopt);
    EXPECT_EQ(answer.status, DBR_OK);
    EXPECT_EQ(answer.sizeWord, 10u);
    EXPECT_EQ(answer.value, kVersion);
    EXPECT_TRUE(answer.faults.empty());
    ASSERT_EQ(library_.calls.size(), 2u);
    EXPECT_TRUE(library_.calls[0].nullBuffer);
    EXPECT_EQ(library_.calls[0].bufferSize, 0u);
    EXPECT_FALSE(library_.calls[1].nullBuffer);
    EXPECT_EQ(library_.calls[1].bufferSize, 10u);
    for (const Call& call : library_.calls) {
        EXPECT_EQ(call.id, 2u);
        EXPECT_EQ(call.context, &context_);
    }
}

// The fake leaves the size word alone on success, so the 10 can only have come from the sizing
// call.
TEST_F(AskTest, KeepsNeededSizeWhenTheQueryLeavesTheSizeWordOnSuccess) {
    library_.leavesSizeOnSuccess = true;
    const Answer answer = AskFor(std::nullopt);
    EXPECT_EQ(answer.status, DBR_OK);
    EXPECT_EQ(answer.sizeWord, 10u);
    EXPECT_EQ(answer.value, kVersion);
}

class AskFailureTest : public AskTest, public testing::WithParamInterface<int32_t> {};

// A failure on the sizing call ends Ask: the status is passed on, there is no value, and there is
// no second call.
TEST_P(AskFailureTest, StopsAfterAFailedSizingCall) {
    library_.failure = GetParam();
    const Answer answer = AskFor(std::nullopt);
    EXPECT_EQ(answer.status, GetParam());
    EXPECT_TRUE(answer.value.empty());
    EXPECT_EQ(library_.calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ask, AskFailureTest,
                         testing::Values(DBR_NOT_FOUND, DBR_NO_ENTRY, DBR_FAILED,
                                         DBR_NO_STRING_PARAM, DBR_NO_VALUE_PARAM,
                                         DBR_NO_PRINTER_DATA));

// One buffer size given to Ask and what it should yield: sizes below the 10-byte value give
// DBR_MORE_DATA, size word 10 and no value bytes; 10 or more give the whole value.
struct BufferCase {
    uint32_t bufferSize;
    int32_t status;
    uint32_t sizeWord;
    size_t valueBytes;
};

void PrintTo(const BufferCase& c, std::ostream* out) {
    *out << "buffer " << c.bufferSize << " bytes: status " << c.status << ", size word " << c.sizeWord << ", "
         << c.valueBytes << " value bytes";
}

class AskBufferTest : public AskTest, public testing::WithParamInterface<BufferCase> {};

TEST_P(AskBufferTest, MakesOneCallWithTheGivenBuffer) {
    const Answer answer = AskFor(GetParam().bufferSize);
    EXPECT_EQ(answer.status, GetParam().status);
    EXPECT_EQ(answer.sizeWord, GetParam().sizeWord);
    EXPECT_EQ(answer.value.size(), GetParam().valueBytes);
    ASSERT_EQ(library_.calls.size(), 1u);
    EXPECT_FALSE(library_.calls[0].nullBuffer);
    EXPECT_EQ(library_.calls[0].bufferSize, GetParam().bufferSize);
    // The size word handed in carries the buffer size, so the accessor sees the same size twice.
    EXPECT_EQ(library_.calls[0].sizeWordIn, GetParam().bufferSize);
}

INSTANTIATE_TEST_SUITE_P(Ask, AskBufferTest,
                         testing::Values(BufferCase{0, DBR_MORE_DATA, 10, 0},
                                         BufferCase{8, DBR_MORE_DATA, 10, 0},
                                         BufferCase{10, DBR_OK, 10, 10},
                                         BufferCase{64, DBR_OK, 10, 10}));

// Auto sizing makes the buffer exactly 10 bytes, so the two extra bytes land at offsets 10 and 11,
// outside it.
TEST_F(AskTest, ReportsWritesPastTheBuffer) {
    library_.extraBytesWritten = 2;
    const Answer answer = AskFor(std::nullopt);
    ASSERT_EQ(answer.faults.size(), 1u);
    EXPECT_NE(answer.faults[0].find("wrote past the end of the 10-byte buffer"), std::string::npos);
}

// With a 12-byte buffer, the same two extra bytes stay inside it.
TEST_F(AskTest, WritesWithinALargerBufferAreNoFault) {
    library_.extraBytesWritten = 2;
    EXPECT_TRUE(AskFor(12).faults.empty());
}

// A claimed size of 20 in a 10-byte buffer is reported as a fault, yet the value is cut to the
// buffer, not read past it.
TEST_F(AskTest, ReportsASizeWordBeyondTheBufferAndKeepsToTheBuffer) {
    library_.claimedSize = 20;
    const Answer answer = AskFor(std::nullopt);
    EXPECT_EQ(answer.status, DBR_OK);
    EXPECT_EQ(answer.value, kVersion);
    ASSERT_EQ(answer.faults.size(), 1u);
    EXPECT_NE(answer.faults[0].find("reports 20 bytes written into a 10-byte buffer"),
              std::string::npos);
}

// A needed size of 0xFFFFFFFF stops Ask after the sizing call. It keeps that status and size word
// and reports a fault instead of allocating.
TEST_F(AskTest, DoesNotAllocateAnAbsurdNeededSize) {
    library_.neededSize = 0xFFFFFFFF;
    const Answer answer = AskFor(std::nullopt);
    EXPECT_EQ(answer.status, DBR_MORE_DATA);
    EXPECT_EQ(answer.sizeWord, 0xFFFFFFFFu);
    EXPECT_EQ(library_.calls.size(), 1u);
    ASSERT_EQ(answer.faults.size(), 1u);
    EXPECT_NE(answer.faults[0].find("asks for 4294967295 bytes"), std::string::npos);
}

}  // namespace
}  // namespace xrb::xrbq
