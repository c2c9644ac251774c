// The time-set command under a frozen clock. The same tests run once against each platform
// binding's clock.
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "queries/computed_values.h"
#include "tests/queries/compute_call.h"
#include "xrb/host.h"

namespace xrb::testing {
namespace {

// Checks that CV_TIME_SET_COMMAND renders the host's local time as one fixed 65-byte frame: a
// seven-byte header followed by text lines, where the SetTime line holds four year digits and two
// digits each for month, day, hour, minute and second. Each test freezes the host clock, asks
// Compute for the value into a GuardedBuffer, and compares the status, the reported size and the
// bytes. UntouchedFrom shows how far the value wrote, which lets the tests require that failures
// and short buffers write nothing and that a success adds no terminator. SetUp and TearDown both
// reset the host, so a frozen clock never carries over into another test.
constexpr uint32_t kCommandSize = 65;
// The offset 43 is the 7 header bytes, the 9 of the RXLSTART line, the 19 of the ControlMode line
// and the 8 of SetTime=. The 14 digits, one newline and the 7-byte RXLEND line then bring the
// total to 65.
constexpr size_t kDigitsOffset = 43;
constexpr size_t kDigitsLength = 14;

std::vector<uint8_t> BytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The command around the given fourteen digits.
std::vector<uint8_t> CommandWith(const std::string& digits) {
    // The length is given explicitly because the header contains zero bytes, and a C-string
    // constructor would stop at the first one.
    const std::string head("\x1b[K\x02\x00\x00\x1f", 7);
    return BytesOf(head + "RXLSTART\nControlMode=Common\nSetTime=" + digits + "\nRXLEND\n");
}

// Sixteen-bit fields let the overflow cases reach 65535, a value that still needs five digits.
struct ClockTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};

class TimeSetCommand : public ::testing::Test {
protected:
    void SetUp() override { xrbhost_reset(); }
    void TearDown() override { xrbhost_reset(); }

    static void FreezeClock(const ClockTime& t) {
        xrbhost_set_local_time(t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
};

// The fields 2000, 3, 7, 9, 5, 2 give the digits 20000307090502. The expected frame is spelled out
// in hex so that each header byte is checked on its own.
TEST_F(TimeSetCommand, WorkedExampleByteForByte) {
    FreezeClock({2000, 3, 7, 9, 5, 2});
    GuardedBuffer buffer;
    const Outcome outcome = Compute(CV_TIME_SET_COMMAND, nullptr, kCommandSize, &buffer);
    ASSERT_EQ(outcome.status, DBR_OK);
    EXPECT_EQ(outcome.size, kCommandSize);
    const std::string expected(
        "\x1b\x5b\x4b" "\x02\x00" "\x00\x1f"
        "RXLSTART\x0a"
        "ControlMode=Common\x0a"
        "SetTime=20000307090502\x0a"
        "RXLEND\x0a",
        kCommandSize);
    EXPECT_EQ(buffer.Bytes(kCommandSize), BytesOf(expected));
    EXPECT_TRUE(buffer.UntouchedFrom(kCommandSize)) << "the command carries no terminating zero";
}

struct FormatCase {
    const char* name;
    ClockTime time;
    const char* digits;
};

// Lets gtest name a failing case by its name and digits instead of dumping its raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name << ": " << c.digits; }

class TimeSetDigits : public TimeSetCommand, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TimeSetDigits, AreZeroPaddedFields) {
    const FormatCase& c = GetParam();
    FreezeClock(c.time);
    GuardedBuffer buffer;
    const Outcome outcome = Compute(CV_TIME_SET_COMMAND, nullptr, kCommandSize, &buffer);
    ASSERT_EQ(outcome.status, DBR_OK);
    EXPECT_EQ(outcome.size, kCommandSize);
    EXPECT_EQ(buffer.Bytes(kCommandSize), CommandWith(c.digits));
    EXPECT_TRUE(buffer.UntouchedFrom(kCommandSize));
}

// The cases pad short fields to their widths (year 12 becomes 0012) and cross the boundary to ten.
// They also reach the largest values that still fit, so out-of-calendar months and days are
// formatted, not rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSetDigits,
    ::testing::Values(FormatCase{"AllZero", {0, 0, 0, 0, 0, 0}, "00000000000000"},
                      FormatCase{"TwoDigitYear", {12, 1, 2, 3, 4, 5}, "00120102030405"},
                      FormatCase{"ThreeDigitYear", {999, 12, 31, 23, 59, 59}, "09991231235959"},
                      FormatCase{"TenBoundaries", {1000, 10, 10, 10, 10, 10}, "10001010101010"},
                      FormatCase{"LargestFitting", {9999, 99, 99, 99, 99, 99}, "99999999999999"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OverflowCase {
    const char* name;
    ClockTime time;
};

void PrintTo(const OverflowCase& c, std::ostream* out) { *out << c.name; }

// A field too wide for its place lengthens the text; nothing is written.
class TimeSetOverflow : public TimeSetCommand, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(TimeSetOverflow, FailsWithoutWriting) {
    FreezeClock(GetParam().time);
    GuardedBuffer buffer;
    // The buffer is given its full capacity so the failure can only come from field width, not
    // from a short buffer. The reported size is still 65.
    const Outcome outcome = Compute(CV_TIME_SET_COMMAND, nullptr, GuardedBuffer::kCapacity, &buffer);
    EXPECT_EQ(outcome.status, DBR_FAILED);
    EXPECT_EQ(outcome.size, kCommandSize);
    EXPECT_TRUE(buffer.UntouchedFrom(0));
}

// Each case makes exactly one field one digit too wide (year 10000 has five digits, minute 100 has
// three), so every field's width check is exercised alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSetOverflow,
    ::testing::Values(OverflowCase{"Year10000", {10000, 1, 1, 0, 0, 0}},
                      OverflowCase{"LargestYear", {65535, 1, 1, 0, 0, 0}},
                      OverflowCase{"Month100", {2000, 100, 1, 0, 0, 0}},
                      OverflowCase{"Day100", {2000, 1, 100, 0, 0, 0}},
                      OverflowCase{"Hour100", {2000, 1, 1, 100, 0, 0}},
                      OverflowCase{"Minute100", {2000, 1, 1, 0, 100, 0}},
                      OverflowCase{"Second100", {2000, 1, 1, 0, 0, 100}},
                      OverflowCase{"LargestSecond", {2000, 1, 1, 0, 0, 65535}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SizingCase {
    const char* name;
    uint32_t bufferSize;
    bool bufferGiven;
};

void PrintTo(const SizingCase& c, std::ostream* out) { *out << c.name; }

class TimeSetSizing : public TimeSetCommand, public ::testing::WithParamInterface<SizingCase> {};

TEST_P(TimeSetSizing, AsksForSixtyFiveBytes) {
    FreezeClock({2000, 3, 7, 9, 5, 2});
    GuardedBuffer buffer;
    // A buffer one byte short, a buffer of zero bytes, and no buffer at all, even with a size of
    // 96, each return DBR_MORE_DATA with size 65 and write nothing.
    const Outcome outcome = Compute(CV_TIME_SET_COMMAND, nullptr, GetParam().bufferSize,
                                    GetParam().bufferGiven ? &buffer : nullptr);
    EXPECT_EQ(outcome.status, DBR_MORE_DATA);
    EXPECT_EQ(outcome.size, kCommandSize);
    EXPECT_TRUE(buffer.UntouchedFrom(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeSetSizing,
                         ::testing::Values(SizingCase{"SixtyFourBytes", 64, true},
                                           SizingCase{"NoBytes", 0, true},
                                           SizingCase{"NullBuffer", 0, false},
                                           SizingCase{"NullBufferDespiteLargeSize", 96, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeSetCommand, RunningClockGivesFourteenDigitsInTheFrame) {
    GuardedBuffer buffer;
    const Outcome outcome = Compute(CV_TIME_SET_COMMAND, nullptr, kCommandSize, &buffer);
    ASSERT_EQ(outcome.status, DBR_OK);
    const std::vector<uint8_t> bytes = buffer.Bytes(kCommandSize);
    // With the clock running the digits cannot be known in advance, so they are read back from
    // offset 43 and the expected frame is rebuilt around them. This checks the frame itself and
    // that all 14 places are decimal digits.
    std::string digits(bytes.begin() + kDigitsOffset, bytes.begin() + kDigitsOffset + kDigitsLength);
    for (char digit : digits) {
        EXPECT_TRUE(digit >= '0' && digit <= '9') << digits;
    }
    EXPECT_EQ(bytes, CommandWith(digits));
}

}  // namespace
}  // namespace xrb::testing
