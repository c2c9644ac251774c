// The stand-in's allocators: one ledger for both, uncleared blocks, injected failures, the tag.
#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <set>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "platform/kernel/eng_api.h"
#include "platform/user/win32_api.h"

namespace xrb::host_test {
namespace {

// Also the only tag the host accepts from EngAllocMem: any other tag is refused and leaves nothing
// live.
constexpr uint32_t kPoolTag = 0x6C625471;  // "qTbl" read little-endian
constexpr uint32_t kBlockSize = 64;

// One allocator's pair of entry points, so each test can run the same steps over both allocators.
// The release side also checks the freeing call's result where that call returns one.
struct Allocator {
    const char* name;
    void* (*allocate)(uint32_t bytes);
    void (*release)(void* block);
};

// GlobalAlloc with flags 0, the only flags the host serves. GlobalFree returns null on success and
// hands the pointer back when it refuses a release, so a null result is required here.
const Allocator kGlobal{"GlobalAlloc", [](uint32_t bytes) { return GlobalAlloc(0, bytes); },
                        [](void* block) { EXPECT_EQ(GlobalFree(block), nullptr); }};
// EngFreeMem returns nothing, so this release checks nothing itself; only the ledger shows whether
// it was accepted.
const Allocator kEngine{"EngAllocMem",
                        [](uint32_t bytes) { return EngAllocMem(0, bytes, kPoolTag); },
                        [](void* block) { EngFreeMem(block); }};
// The order matters to the tests that pick an allocator by n % 2 or t % 2: index 0 is GlobalAlloc
// and index 1 is EngAllocMem.
const std::array<Allocator, 2> kAllocators = {kGlobal, kEngine};

using HostMemoryTest = HostTest;

// Both allocators feed one ledger. One block from each counts 2, and releasing either one lowers
// the same count.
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

// Outside valgrind every byte of a fresh block must be nonzero. Under valgrind,
// ExpectUnwrittenUnderValgrind must run first: it checks the undefined marking and then marks the
// block defined, so that the reads in the loop raise no memcheck reports.
TEST_F(HostMemoryTest, HandsOutBlocksThatAreNotCleared) {
    for (const Allocator& allocator : kAllocators) {
        SCOPED_TRACE(allocator.name);
        auto* block = static_cast<uint8_t*>(allocator.allocate(kBlockSize));
        ASSERT_NE(block, nullptr);
        ExpectUnwrittenUnderValgrind(block, kBlockSize);
        for (uint32_t i = 0; i < kBlockSize; ++i) {
            EXPECT_NE(block[i], 0) << "byte " << i;
        }
        allocator.release(block);
    }
}

// A zero-byte request must still give a real, unique block that counts and releases like any
// other. The ledger is back at zero after each allocator's pair.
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

// With failing = 2, the requests for n = 1..5 go to kAllocators[1], [0], [1], [0], [1]. The second
// request, a GlobalAlloc, returns null and the other four are served.
TEST_P(InjectedFailureTest, FailsExactlyTheNthAllocationThenServesAgain) {
    const int32_t failing = GetParam();
    // Arms one failure for the n-th allocation request counted from this call. Requests after that
    // one are served again.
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
    // Each parameter fails exactly one of the five requests, so four blocks stay live whatever the
    // value of failing is.
    EXPECT_EQ(NewLiveAllocations(), 4);
    for (auto [allocator, block] : served) {
        allocator->release(block);
    }
    EXPECT_EQ(NewLiveAllocations(), 0);
}

// 1 and 5 are the first and last requests. 2 and 3 are middle requests, one going to each
// allocator.
INSTANTIATE_TEST_SUITE_P(NthAllocation, InjectedFailureTest, ::testing::Values(1, 2, 3, 5));

TEST_F(HostMemoryTest, ZeroAndResetDisarmAnInjectedFailure) {
    // Unary plus turns each captureless lambda into a plain function pointer, so the braced list
    // has one element type. After failure 1 is armed, either way of disarming must leave the very
    // next request served.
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

// A reset leaves blocks that are still live in the count. This is why SetUp reads the baseline
// after its reset.
TEST_F(HostMemoryTest, ResetKeepsCountingLiveBlocks) {
    void* leaked = kGlobal.allocate(kBlockSize);
    ASSERT_NE(leaked, nullptr);
    xrbhost_reset();
    EXPECT_EQ(NewLiveAllocations(), 1);
    kGlobal.release(leaked);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

// Each of these tags is refused, and a refused request adds nothing live.
TEST_F(HostMemoryTest, EngAllocMemRefusesEveryTagButTheLibrariesOwn) {
    constexpr uint32_t kWrongTags[] = {0, 0x7154626C /* byte-swapped */, 0x4C625471 /* "qTbL" */};
    for (uint32_t tag : kWrongTags) {
        EXPECT_EQ(EngAllocMem(0, kBlockSize, tag), nullptr) << std::hex << tag;
    }
    EXPECT_EQ(NewLiveAllocations(), 0);
}

// Each nonzero flag value here is refused rather than served, and nothing is counted live.
TEST_F(HostMemoryTest, RefusesAnythingButFixedUnclearedMemory) {
    EXPECT_EQ(GlobalAlloc(0x0002 /* GMEM_MOVEABLE */, kBlockSize), nullptr);
    EXPECT_EQ(GlobalAlloc(0x0040 /* GMEM_ZEROINIT */, kBlockSize), nullptr);
    EXPECT_EQ(EngAllocMem(0x0001 /* FL_ZERO_MEMORY */, kBlockSize, kPoolTag), nullptr);
    EXPECT_EQ(NewLiveAllocations(), 0);
}

// The request counter rises on every call, served or refused. Two served requests, one refused by
// tag and one refused by an injected failure give 4. The difference is taken in uint32_t.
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

// A refused release raises the live count by one instead of aborting. One double GlobalFree, one
// stack address and one null through EngFreeMem give 3.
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

// A page the process may not read: a pointer into it is released as unknown without the ledger
// ever looking behind it (a read would stop the test with a segmentation fault).
class UnreadablePage {
public:
    // size_ is declared before page_, so it is initialized first; mmap in page_'s initializer
    // relies on that. PROT_NONE makes any read of the page fault.
    UnreadablePage()
        : size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
          page_(mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    // Unmaps only if mmap succeeded. The test checks Mapped() before it uses Inside().
    ~UnreadablePage() {
        if (page_ != MAP_FAILED) munmap(page_, size_);
    }
    UnreadablePage(const UnreadablePage&) = delete;
    UnreadablePage& operator=(const UnreadablePage&) = delete;

    // The middle of the page, so a read a little before or after the pointer also faults.
    void* Inside() const { return static_cast<uint8_t*>(page_) + size_ / 2; }
    bool Mapped() const { return page_ != MAP_FAILED; }

private:
    size_t size_;
    void* page_;
};

// Each pointer goes through both release calls, so each adds two refused releases and the count
// runs 2, 4, 6.
TEST_F(HostMemoryTest, ReleasingAForeignPointerReadsNothingBehindIt) {
    const UnreadablePage page;
    ASSERT_TRUE(page.Mapped());
    // Besides the unreadable one: the two words the ledger could mistake for its own markings.
    void* const kForeign[] = {page.Inside(), nullptr, reinterpret_cast<void*>(UINTPTR_MAX)};
    int32_t expected = 0;
    for (void* pointer : kForeign) {
        SCOPED_TRACE(pointer);
        EXPECT_EQ(GlobalFree(pointer), pointer);
        EngFreeMem(pointer);
        expected += 2;
        EXPECT_EQ(NewLiveAllocations(), expected);
    }
}

// Far more blocks live at once than the ledger's table has slots, so many go to its overflow.
constexpr int kManyBlocks = 10000;

// Each allocator is measured against its own liveBefore, because the refused second releases from
// the first pass stay counted.
TEST_F(HostMemoryTest, KeepsManyThousandsOfLiveBlocksAndRefusesEachSecondRelease) {
    for (const Allocator& allocator : kAllocators) {
        SCOPED_TRACE(allocator.name);
        const int32_t liveBefore = NewLiveAllocations();
        std::vector<void*> blocks;
        for (int i = 0; i < kManyBlocks; ++i) blocks.push_back(allocator.allocate(kBlockSize));
        ASSERT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
        // All live blocks must sit at distinct addresses.
        ASSERT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
        EXPECT_EQ(NewLiveAllocations() - liveBefore, kManyBlocks);
        for (void* block : blocks) allocator.release(block);
        EXPECT_EQ(NewLiveAllocations() - liveBefore, 0);
        // A second release of any of them is refused and counted. The stand-in reports each on
        // stderr, so only every hundredth block is tried.
        int32_t refused = 0;
        // refused is stepped in the loop header together with i, so it ends equal to the number of
        // tries: blocks 0, 100, …, 9900 give 100. The second release always goes through
        // GlobalFree, whichever allocator served the block.
        for (size_t i = 0; i < blocks.size(); i += 100, ++refused) {
            EXPECT_EQ(GlobalFree(blocks[i]), blocks[i]) << "block " << i;
        }
        EXPECT_EQ(NewLiveAllocations() - liveBefore, refused);
    }
}

// Threads 0 and 2 use GlobalAlloc and threads 1 and 3 use EngAllocMem. Each thread allocates and
// releases 2000 times, so the ledger is updated from both allocators at once.
TEST_F(HostMemoryTest, KeepsAnExactLedgerUnderConcurrentUse) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The allocator is captured by reference to an element of the namespace-scope array, which
        // outlives every thread.
        threads.emplace_back([&allocator = kAllocators[t % 2]] {
            for (int round = 0; round < kRounds; ++round) {
                void* block = allocator.allocate(16);
                // An ASSERT inside the lambda returns only from that thread's body, not from the
                // test.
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

// 2500 blocks per thread, 10000 live in all. Thread t alone touches held[t], and the same thread
// number releases what it allocated.
TEST_F(HostMemoryTest, CountsBlocksThatManyThreadsHoldAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kBlocksPerThread = kManyBlocks / kThreads;
    std::vector<std::vector<void*>> held(kThreads);
    RunOnThreads(kThreads, [&](int t) {
        for (int i = 0; i < kBlocksPerThread; ++i) held[t].push_back(kAllocators[t % 2].allocate(16));
    });
    EXPECT_EQ(NewLiveAllocations(), kThreads * kBlocksPerThread);
    RunOnThreads(kThreads, [&](int t) {
        for (void* block : held[t]) kAllocators[t % 2].release(block);
    });
    EXPECT_EQ(NewLiveAllocations(), 0);
}

// Threads allocating at once share one count: exactly the n-th request of all of them fails, and
// every request is counted.
class InjectedFailureAcrossThreadsTest : public HostTest,
                                         public ::testing::WithParamInterface<int32_t> {};

// 4 threads × 500 gives 2000 requests. The parameters 1, 777 and 2000 are the first, a middle and
// the very last of them, so exactly one failure is expected even at the final request.
TEST_P(InjectedFailureAcrossThreadsTest, FailsExactlyOneRequest) {
    constexpr int kThreads = 4;
    constexpr int kRequestsPerThread = 500;
    const uint32_t requestsBefore = xrbhost_allocation_requests();
    xrbhost_fail_allocation(GetParam());
    std::atomic<int> failed{0};
    RunOnThreads(kThreads, [&](int t) {
        const Allocator& allocator = kAllocators[t % 2];
        for (int i = 0; i < kRequestsPerThread; ++i) {
            void* block = allocator.allocate(kBlockSize);
            if (block == nullptr) {
                failed.fetch_add(1);
            } else {
                allocator.release(block);
            }
        }
    });
    EXPECT_EQ(failed.load(), 1);
    // The product is a constant 2000, so the braced uint32_t conversion is allowed.
    EXPECT_EQ(xrbhost_allocation_requests() - requestsBefore, uint32_t{kThreads * kRequestsPerThread});
    EXPECT_EQ(NewLiveAllocations(), 0);
}

INSTANTIATE_TEST_SUITE_P(NthRequest, InjectedFailureAcrossThreadsTest,
                         ::testing::Values(1, 777, 2000));

// Two threads release the same block at once: one release succeeds, the other is refused and
// counted, however their steps interleave.
TEST_F(HostMemoryTest, OfTwoSimultaneousReleasesExactlyOneSucceeds) {
    constexpr int kRounds = 200;
    std::vector<void*> blocks;
    for (int i = 0; i < kRounds; ++i) blocks.push_back(kGlobal.allocate(kBlockSize));
    std::atomic<int> succeeded{0};
    // The barrier brings both threads to each GlobalFree together. Per round exactly one call
    // returns null, and the other call's refusal leaves one count, so both totals equal kRounds.
    std::barrier<> roundStart(2);
    RunOnThreads(2, [&](int) {
        for (void* block : blocks) {
            roundStart.arrive_and_wait();
            if (GlobalFree(block) == nullptr) succeeded.fetch_add(1);
        }
    });
    EXPECT_EQ(succeeded.load(), kRounds);
    EXPECT_EQ(NewLiveAllocations(), kRounds);  // the refused releases
}

}  // namespace
}  // namespace xrb::host_test
