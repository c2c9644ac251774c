// The kernel-mode binding's own services: a fixed measurement system, and tagged memory.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "platform/platform.h"
#include "xrb/xrb.h"

namespace xrb::host_test {
namespace {

namespace platform = xrb::platform;

class KernelMeasurementTest : public HostTest, public ::testing::WithParamInterface<int32_t> {};

// Whatever the locale says, even when it cannot be read, and without touching memory.
TEST_P(KernelMeasurementTest, IsAlwaysTheUnitedStatesSystem) {
    xrbhost_set_measurement_system(GetParam());
    xrbhost_fail_allocation(1);
    int32_t value = -1;
    EXPECT_EQ(platform::QueryMeasurementSystem(&value), DBR_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(platform::AllocateMemory(4), nullptr) << "the armed failure was not consumed";
}

INSTANTIATE_TEST_SUITE_P(LocaleValues, KernelMeasurementTest, ::testing::Values(0, 1, -1));

using KernelMemoryTest = HostTest;

// The host refuses EngAllocMem under any other tag than "qTbl".
TEST_F(KernelMemoryTest, EveryBlockCarriesThePoolTag) {
    for (uint32_t size : {0u, 1u, 4096u}) {
        void* block = platform::AllocateMemory(size);
        EXPECT_NE(block, nullptr) << size;
        if (block != nullptr) {
            platform::ReleaseMemory(block);
        }
    }
    EXPECT_EQ(NewLiveAllocations(), 0);
}

}  // namespace
}  // namespace xrb::host_test
