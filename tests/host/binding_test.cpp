// What both platform bindings must do over the host stand-in. Built once against each binding.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "host_fixture.h"
#include "platform/platform.h"
#include "platform/user/win32_api.h"

namespace xrb::host_test {
namespace {

namespace platform = xrb::platform;

// This is filler the host never writes. It shows whether a failed query left the output alone, and
// which bytes a short value overwrote.
constexpr uint32_t kUntouched = 0xEEEEEEEE;

using BindingMemoryTest = HostTest;

// Blocks come from the host and are not cleared. Under Valgrind their bytes must read as
// unwritten, and the first byte is expected to be nonzero.
TEST_F(BindingMemoryTest, AllocatesUnclearedBlocksThroughTheHost) {
    auto* block = static_cast<uint8_t*>(platform::AllocateMemory(32));
    ASSERT_NE(block, nullptr) << "refused by the host: wrong flags or pool tag";
    EXPECT_EQ(NewLiveAllocations(), 1);
    ExpectUnwrittenUnderValgrind(block, 32);
    EXPECT_NE(block[0], 0);
    platform::ReleaseMemory(block);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

TEST_F(BindingMemoryTest, PassesAnInjectedFailureOnAsNull) {
    // Only the second allocation after this call fails. The binding passes it on as null, and the
    // third allocation succeeds again.
    xrbhost_fail_allocation(2);
    void* first = platform::AllocateMemory(8);
    void* second = platform::AllocateMemory(8);
    void* third = platform::AllocateMemory(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    platform::ReleaseMemory(first);
    platform::ReleaseMemory(third);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

// One query row: the value name, whether QueryPrinterData should succeed, and the expected output.
struct PrinterValueCase {
    const char* what;
    std::u16string name;
    bool read;
    uint32_t value;  // the 4 bytes afterwards, little-endian
};

// Of the values stored in SetUp, the 8-byte one is refused. The 2-byte one is written over only
// the low two bytes, so 0x1234 with filler above it reads 0xEEEE1234.
const PrinterValueCase kPrinterValueCases[] = {
    {"4-byte value", u"VxmUI_Dword", true, 0x11223344},
    {"missing value", u"VxmUI_Missing", false, kUntouched},
    {"8-byte value", u"VxmUI_Wide", false, kUntouched},
    {"2-byte value fills only its bytes", u"VxmUI_Short", true, 0xEEEE1234},
};

class BindingPrinterDataTest : public HostTest {
protected:
    // One printer named "Model" is added, with values of 4, 8 and 2 bytes stored under it.
    void SetUp() override {
        HostTest::SetUp();
        added_ = xrbhost_add_printer(u"Model");
        const uint32_t dword = 0x11223344;
        const uint8_t wide[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const uint16_t shortValue = 0x1234;
        xrbhost_set_printer_data(added_, u"VxmUI_Dword", &dword, sizeof dword);
        xrbhost_set_printer_data(added_, u"VxmUI_Wide", wide, sizeof wide);
        xrbhost_set_printer_data(added_, u"VxmUI_Short", &shortValue, sizeof shortValue);
    }

    void* added_ = nullptr;
};

// Every row must give the same result through the handle xrbhost_add_printer returned and through
// one that OpenPrinterW obtained by name. Closing the opened handle must leave no live
// allocations.
TEST_F(BindingPrinterDataTest, ReadsFourByteValuesThroughEitherHandle) {
    void* opened = nullptr;
    std::u16string name = u"Model";
    ASSERT_NE(OpenPrinterW(name.data(), &opened, nullptr), 0);
    for (void* handle : {added_, opened}) {
        SCOPED_TRACE(handle == added_ ? "added handle" : "opened handle");
        for (PrinterValueCase c : kPrinterValueCases) {
            SCOPED_TRACE(c.what);
            uint32_t value = kUntouched;
            EXPECT_EQ(platform::QueryPrinterData(handle, c.name.data(), &value), c.read);
            EXPECT_EQ(value, c.value);
        }
    }
    ClosePrinter(opened);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

TEST_F(BindingPrinterDataTest, AnUnknownHandleIsNotRead) {
    int notAPrinter = 0;
    std::u16string name = u"VxmUI_Dword";
    uint32_t value = kUntouched;
    // The address of a plain int is not a printer handle, so the query returns false and writes
    // nothing.
    EXPECT_FALSE(platform::QueryPrinterData(&notAPrinter, name.data(), &value));
    EXPECT_EQ(value, kUntouched);
}

using BindingClockTest = HostTest;

TEST_F(BindingClockTest, ReportsTheFrozenLocalTime) {
    for (const CalendarCase& c : kCalendarCases) {
        SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day);
        FreezeClock(c);
        const platform::LocalTime now = platform::QueryLocalTime();
        EXPECT_EQ((std::array{now.year, now.month, now.day, now.hour, now.minute, now.second}),
                  (std::array{c.year, c.month, c.day, c.hour, c.minute, c.second}));
    }
}

// With no frozen clock, the reported time, converted back to a moment, must lie between two time()
// readings taken around the call. Both ends are inclusive because the resolution is whole seconds.
TEST_F(BindingClockTest, ReportsTheRealLocalTimeByDefault) {
    const time_t before = time(nullptr);
    const platform::LocalTime now = platform::QueryLocalTime();
    const time_t after = time(nullptr);
    const time_t moment = LocalMoment(now.year, now.month, now.day, now.hour, now.minute,
                                      now.second);
    EXPECT_GE(moment, before);
    EXPECT_LE(moment, after);
}

}  // namespace
}  // namespace xrb::host_test
