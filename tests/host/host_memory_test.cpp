// The stand-in's allocators: one ledger for both, uncleared blocks, injected failures, the tag.
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "platform/kernel/eng_api.h"
#include "platform/user/win32_api.h"

namespace xrb::host_test {
namespace {

constexpr uint32_t kPoolTag = 0x6C625471;  // "qTbl" read little-endian
constexpr uint32_t kBlockSize = 64;

struct Allocator {
    const char* name;
    void* (*allocate)(uint32_t bytes);
    void (*release)(void* block);
};

const Allocator kGlobal{"GlobalAlloc", [](uint32_t bytes) { return GlobalAlloc(0, bytes); },
                        [](void* block) { EXPECT_EQ(GlobalFree(block), nullptr); }};
const Allocator kEngine{"EngAllocMem",
                        [](uint32_t bytes) { return EngAllocMem(0, bytes, kPoolTag); },
                        [](void* block) { EngFreeMem(block); }};
const std::array<Allocator, 2> kAllocators = {kGlobal, kEngine};

using HostMemoryTest = HostTest;

TEST_F(HostMemoryTest, CountsBlocksOfBothAllocatorsUntilReleased) {
    void* global = kGlobal.allocate(kBlockSize);
    void* engine = kEngine.allocate(kBlockSize);
    ASSERT_NE(global, nullptr);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(NewLiveAllocations(), 2);
    kGlobal.release(global);
    EXPECT_EQ(NewLiveAllocations(), 1);
    kEngine.release(engine);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

TEST_F(HostMemoryTest, HandsOutBlocksThatAreNotCleared) {
    for (const Allocator& allocator : kAllocators) {
        SCOPED_TRACE(allocator.name);
        auto* block = static_cast<uint8_t*>(allocator.allocate(kBlockSize));
        ASSERT_NE(block, nullptr);
        for (uint32_t i = 0; i < kBlockSize; ++i) {
            EXPECT_NE(block[i], 0) << "byte " << i;
        }
        allocator.release(block);
    }
}

TEST_F(HostMemoryTest, ZeroByteBlocksAreDistinctAndReleasable) {
    for (const Allocator& allocator : kAllocators) {
        SCOPED_TRACE(allocator.name);
        void* first = allocator.allocate(0);
        void* second = allocator.allocate(0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        allocator.release(first);
        allocator.release(second);
        EXPECT_EQ(NewLiveAllocations(), 0);
    }
}

// Allocations alternate between the two allocators, so the count must span both.
class InjectedFailureTest : public HostTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(InjectedFailureTest, FailsExactlyTheNthAllocationThenServesAgain) {
    const int32_t failing = GetParam();
    xrbhost_fail_allocation(failing);
    std::vector<std::pair<const Allocator*, void*>> served;
    for (int32_t n = 1; n <= 5; ++n) {
        const Allocator& allocator = kAllocators[n % 2];
        void* block = allocator.allocate(kBlockSize);
        EXPECT_EQ(block == nullptr, n == failing) << "allocation " << n;
        if (block != nullptr) {
            served.emplace_back(&allocator, block);
        }
    }
    EXPECT_EQ(NewLiveAllocations(), 4);
    for (auto [allocator, block] : served) {
        allocator->release(block);
    }
    EXPECT_EQ(NewLiveAllocations(), 0);
}

INSTANTIATE_TEST_SUITE_P(NthAllocation, InjectedFailureTest, ::testing::Values(1, 2, 3, 5));

TEST_F(HostMemoryTest, ZeroAndResetDisarmAnInjectedFailure) {
    for (void (*disarm)() : {+[] { xrbhost_fail_allocation(0); }, +[] { xrbhost_reset(); }}) {
        xrbhost_fail_allocation(1);
        disarm();
        for (const Allocator& allocator : kAllocators) {
            void* block = allocator.allocate(kBlockSize);
            EXPECT_NE(block, nullptr) << allocator.name;
            allocator.release(block);
        }
    }
}

TEST_F(HostMemoryTest, ResetKeepsCountingLiveBlocks) {
    void* leaked = kGlobal.allocate(kBlockSize);
    ASSERT_NE(leaked, nullptr);
    xrbhost_reset();
    EXPECT_EQ(NewLiveAllocations(), 1);
    kGlobal.release(leaked);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

TEST_F(HostMemoryTest, EngAllocMemRefusesEveryTagButTheLibrariesOwn) {
    constexpr uint32_t kWrongTags[] = {0, 0x7154626C /* byte-swapped */, 0x4C625471 /* "qTbL" */};
    for (uint32_t tag : kWrongTags) {
        EXPECT_EQ(EngAllocMem(0, kBlockSize, tag), nullptr) << std::hex << tag;
    }
    EXPECT_EQ(NewLiveAllocations(), 0);
}

TEST_F(HostMemoryTest, RefusesAnythingButFixedUnclearedMemory) {
    EXPECT_EQ(GlobalAlloc(0x0002 /* GMEM_MOVEABLE */, kBlockSize), nullptr);
    EXPECT_EQ(GlobalAlloc(0x0040 /* GMEM_ZEROINIT */, kBlockSize), nullptr);
    EXPECT_EQ(EngAllocMem(0x0001 /* FL_ZERO_MEMORY */, kBlockSize, kPoolTag), nullptr);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

TEST_F(HostMemoryTest, CountsEveryAllocationRequestRefusedOrNot) {
    const uint32_t before = xrbhost_allocation_requests();
    kGlobal.release(kGlobal.allocate(kBlockSize));
    kEngine.release(kEngine.allocate(kBlockSize));
    EXPECT_EQ(EngAllocMem(0, kBlockSize, 0), nullptr);  // refused: not the libraries' tag
    xrbhost_fail_allocation(1);
    EXPECT_EQ(GlobalAlloc(0, kBlockSize), nullptr);     // refused: an injected failure
    EXPECT_EQ(xrbhost_allocation_requests() - before, 4u);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

TEST_F(HostMemoryTest, ReleasingAnUnknownBlockIsCountedNotFatal) {
    void* block = kGlobal.allocate(kBlockSize);
    kGlobal.release(block);
    EXPECT_EQ(GlobalFree(block), block);  // released twice
    EXPECT_EQ(NewLiveAllocations(), 1);
    int notAllocated = 0;
    EngFreeMem(&notAllocated);
    EngFreeMem(nullptr);
    EXPECT_EQ(NewLiveAllocations(), 3);
}

TEST_F(HostMemoryTest, KeepsAnExactLedgerUnderConcurrentUse) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&allocator = kAllocators[t % 2]] {
            for (int round = 0; round < kRounds; ++round) {
                void* block = allocator.allocate(16);
                ASSERT_NE(block, nullptr);
                allocator.release(block);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(NewLiveAllocations(), 0);
}

}  // namespace
}  // namespace xrb::host_test
