// The user-mode binding's own services: the measurement system from the locale, and opening a
// printer by name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host_fixture.h"
#include "platform/platform.h"
#include "platform/user/printer_session.h"
#include "platform/user/win32_api.h"
#include "xrb/xrb.h"

namespace xrb::host_test {
namespace {

namespace platform = xrb::platform;

// A value the binding never produces, so a failed query can be seen to leave it unwritten.
constexpr int32_t kUntouched = -12345;

struct MeasurementCase {
    int32_t configured;
    int32_t reported;
};

// Names each parameter as "configured -> reported" in test output.
void PrintTo(const MeasurementCase& c, std::ostream* out) {
    *out << c.configured << " -> " << c.reported;
}

class UserMeasurementTest : public HostTest,
                            public ::testing::WithParamInterface<MeasurementCase> {};

// The configured number comes back unchanged, and the binding must release whatever it allocated.
TEST_P(UserMeasurementTest, ReadsTheLocaleAsADecimalNumber) {
    xrbhost_set_measurement_system(GetParam().configured);
    int32_t value = kUntouched;
    EXPECT_EQ(platform::QueryMeasurementSystem(&value), DBR_OK);
    EXPECT_EQ(value, GetParam().reported);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

// The longest value needs an 11-byte block: the binding must size it from the locale.
INSTANTIATE_TEST_SUITE_P(Values, UserMeasurementTest,
                         ::testing::Values(MeasurementCase{0, 0}, MeasurementCase{1, 1},
                                           MeasurementCase{2147483647, 2147483647}));

using UserMeasurementFailureTest = HostTest;

// -1 makes the locale unreadable. The query fails, leaves value as it was and frees its block.
TEST_F(UserMeasurementFailureTest, FailsCleanlyWhenTheLocaleCannotBeRead) {
    xrbhost_set_measurement_system(-1);
    int32_t value = kUntouched;
    EXPECT_EQ(platform::QueryMeasurementSystem(&value), DBR_FAILED);
    EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

// The armed failure hits the binding's own allocation. The next allocation must succeed, which
// shows the query consumed the failure.
TEST_F(UserMeasurementFailureTest, FailsCleanlyWhenItsBlockIsRefused) {
    xrbhost_set_measurement_system(1);
    xrbhost_fail_allocation(1);
    int32_t value = kUntouched;
    EXPECT_EQ(platform::QueryMeasurementSystem(&value), DBR_FAILED);
    EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(NewLiveAllocations(), 0);
    void* next = platform::AllocateMemory(4);
    EXPECT_NE(next, nullptr) << "the failure was meant for the binding's own allocation";
    platform::ReleaseMemory(next);
}

// A leading minus sign is not read as a number, so the query fails instead of reporting 0.
TEST_F(UserMeasurementFailureTest, TextWithoutLeadingDigitsIsAFailureNotMetric) {
    xrbhost_set_measurement_system(-2);  // the locale answers "-2"
    int32_t value = kUntouched;
    EXPECT_EQ(platform::QueryMeasurementSystem(&value), DBR_FAILED);
    EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

// With no configured value after the reset, the C locale from LC_ALL reports 0. ScopedEnvironment
// restores LC_ALL afterwards.
TEST_F(UserMeasurementFailureTest, FollowsTheProcessLocaleByDefault) {
    ScopedEnvironment cLocale("LC_ALL", "C");
    int32_t value = kUntouched;
    EXPECT_EQ(platform::QueryMeasurementSystem(&value), DBR_OK);
    EXPECT_EQ(value, 0);
}

// A null destination is refused, and nothing stays allocated.
TEST_F(UserMeasurementFailureTest, RefusesANullValue) {
    EXPECT_EQ(platform::QueryMeasurementSystem(nullptr), DBR_FAILED);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

using PrinterSessionTest = HostTest;

TEST_F(PrinterSessionTest, OpensANamedPrinterUntilClosed) {
    void* added = xrbhost_add_printer(u"Model");
    const uint32_t stored = 7;
    // Stored as 4 bytes, which QueryPrinterData reads into a uint32_t through the opened handle.
    xrbhost_set_printer_data(added, u"VxmUI_Value", &stored, sizeof stored);

    void* handle = nullptr;
    ASSERT_TRUE(platform::OpenPrinterByName(u"Model", &handle));
    EXPECT_EQ(xrbhost_open_printers(), 1);
    std::u16string name = u"VxmUI_Value";
    uint32_t value = 0;
    EXPECT_TRUE(platform::QueryPrinterData(handle, name.data(), &value));
    EXPECT_EQ(value, stored);

    platform::ClosePrinterHandle(handle);
    EXPECT_EQ(xrbhost_open_printers(), 0);
}

// handle starts non-null so the test can check that a failed open writes null. ClosePrinterHandle
// accepts null and changes no count.
TEST_F(PrinterSessionTest, AFailedOpenLeavesANullHandle) {
    xrbhost_add_printer(u"Model");
    for (const char16_t* name : {u"Other", static_cast<const char16_t*>(nullptr)}) {
        void* handle = &handle;
        EXPECT_FALSE(platform::OpenPrinterByName(name, &handle));
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_EQ(xrbhost_open_printers(), 0);
    platform::ClosePrinterHandle(nullptr);
}

}  // namespace
}  // namespace xrb::host_test
