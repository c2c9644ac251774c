// The stand-in's clock and locale, read directly through the functions the libraries call.
#include <gtest/gtest.h>
#include <locale.h>

#include <array>
#include <ostream>
#include <string>

#include "host_fixture.h"
#include "platform/kernel/eng_api.h"
#include "platform/user/win32_api.h"

namespace xrb::host_test {
namespace {

using HostClockTest = HostTest;

// GetLocalTime and EngQueryLocalTime must both report the frozen calendar case field by field,
// with 0 milliseconds and the case's weekday.
TEST_F(HostClockTest, BothClocksReportTheFrozenMoment) {
    for (const CalendarCase& c : kCalendarCases) {
        SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day);
        FreezeClock(c);
        SystemTime user{};
        GetLocalTime(&user);
        EXPECT_EQ((std::array{user.wYear, user.wMonth, user.wDay, user.wHour, user.wMinute,
                              user.wSecond, user.wMilliseconds, user.wDayOfWeek}),
                  (std::array<uint16_t, 8>{c.year, c.month, c.day, c.hour, c.minute, c.second, 0,
                                           c.weekday}));
        EngTimeFields engine{};
        EngQueryLocalTime(&engine);
        EXPECT_EQ((std::array{engine.usYear, engine.usMonth, engine.usDay, engine.usHour,
                              engine.usMinute, engine.usSecond, engine.usMilliseconds,
                              engine.usWeekday}),
                  (std::array<uint16_t, 8>{c.year, c.month, c.day, c.hour, c.minute, c.second, 0,
                                           c.weekday}));
    }
}

TEST_F(HostClockTest, ResetReturnsBothClocksToTheRealLocalTime) {
    FreezeClock(kCalendarCases[0]);
    // The reset unfreezes both clocks. Each must then report a moment between the two time()
    // readings, milliseconds below 1000, and the weekday localtime_r gives for that moment.
    xrbhost_reset();
    const time_t before = time(nullptr);
    SystemTime user{};
    GetLocalTime(&user);
    EngTimeFields engine{};
    EngQueryLocalTime(&engine);
    const time_t after = time(nullptr);

    const time_t userMoment =
        LocalMoment(user.wYear, user.wMonth, user.wDay, user.wHour, user.wMinute, user.wSecond);
    const time_t engineMoment = LocalMoment(engine.usYear, engine.usMonth, engine.usDay,
                                            engine.usHour, engine.usMinute, engine.usSecond);
    EXPECT_GE(userMoment, before);
    EXPECT_LE(userMoment, after);
    EXPECT_GE(engineMoment, before);
    EXPECT_LE(engineMoment, after);
    EXPECT_LT(user.wMilliseconds, 1000);
    tm local{};
    localtime_r(&userMoment, &local);
    EXPECT_EQ(user.wDayOfWeek, local.tm_wday);
}

// The buffer is filled with 0xEE, which contains no NUL, and then LOCALE_IMEASURE is requested
// into it. A return of 0 or less becomes "<failed>". Otherwise the text up to the first NUL is
// kept, so any missing terminator would show up as filler in the result.
std::string MeasurementText(int32_t bufferSize) {
    std::string text(static_cast<size_t>(bufferSize), '\xEE');
    const int32_t written =
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text.data(), bufferSize);
    return written > 0 ? std::string(text.c_str()) : "<failed>";
}

struct MeasurementCase {
    int32_t configured;
    const char* text;
};

void PrintTo(const MeasurementCase& c, std::ostream* out) {
    *out << c.configured << " -> \"" << c.text << '"';
}

class HostLocaleTest : public HostTest, public ::testing::WithParamInterface<MeasurementCase> {};

// A null buffer of size 0 returns the length including the NUL: "0" needs 2 and "2147483647" needs
// 11. One byte less fails outright instead of truncating, and a different locale ID gets the same
// length.
TEST_P(HostLocaleTest, AnswersTheConfiguredMeasurementSystemAsDecimalText) {
    const MeasurementCase c = GetParam();
    xrbhost_set_measurement_system(c.configured);
    const int32_t length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, nullptr, 0);
    ASSERT_EQ(length, static_cast<int32_t>(std::string(c.text).size()) + 1);
    EXPECT_EQ(MeasurementText(length), c.text);
    EXPECT_EQ(MeasurementText(length - 1), "<failed>") << "no room for the NUL";
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_IMEASURE, nullptr, 0), length) << "any locale";
}

INSTANTIATE_TEST_SUITE_P(Values, HostLocaleTest,
                         ::testing::Values(MeasurementCase{0, "0"}, MeasurementCase{1, "1"},
                                           MeasurementCase{2147483647, "2147483647"}));

using HostLocaleFailureTest = HostTest;

// With -1 configured, both the length query and the read into a buffer return 0.
TEST_F(HostLocaleFailureTest, MinusOneMakesEveryReadFail) {
    xrbhost_set_measurement_system(-1);
    char text[8] = {};
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, nullptr, 0), 0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text, sizeof text), 0);
}

// Only LOCALE_IMEASURE is answered. Any other item returns 0, whether or not a buffer is given.
TEST_F(HostLocaleFailureTest, OtherItemsAreNotAnswered) {
    constexpr uint32_t kDecimalSeparator = 0x0E;
    char text[8] = {};
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, kDecimalSeparator, nullptr, 0), 0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, kDecimalSeparator, text, sizeof text), 0);
}

TEST_F(HostLocaleFailureTest, ResetReturnsToTheProcessLocale) {
    ScopedEnvironment cLocale("LC_ALL", "C");  // the C locale measures in metric
    xrbhost_set_measurement_system(1);
    xrbhost_reset();
    // After the reset the answer comes from the process locale again, so a buffer of 2 holds "0"
    // and its NUL.
    EXPECT_EQ(MeasurementText(2), "0");
}

TEST_F(HostLocaleFailureTest, DefaultFollowsAUnitedStatesLocale) {
    ScopedEnvironment unitedStates("LC_ALL", "en_US.UTF-8");
    // newlocale only checks that en_US.UTF-8 is installed and is freed at once. The measurement
    // read itself follows LC_ALL and yields "1".
    locale_t installed = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    ASSERT_NE(installed, static_cast<locale_t>(nullptr))
        << "the en_US.UTF-8 locale is not installed; scripts/install-deps.sh generates it";
    freelocale(installed);
    EXPECT_EQ(MeasurementText(2), "1");
}

}  // namespace
}  // namespace xrb::host_test
