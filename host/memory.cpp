// GlobalAlloc/GlobalFree and EngAllocMem/EngFreeMem over one ledger of live blocks, which threads
// allocating at once change without waiting for each other.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_MAKE_MEM_UNDEFINED(address, bytes) ((void)0)
#endif

#include "host/os_api.h"
#include "host/state.h"
#include "xrb/host.h"

using xrb::host::Allocations;
using xrb::host::TheAllocations;

namespace {

// Fresh blocks are filled with this, so code that reads memory it never wrote is caught: by a
// wrong answer in any run, and, since the block is then marked unwritten again, by memcheck at
// the read itself under valgrind (where the fill alone would count as writing every byte).
constexpr int kGarbageByte = 0xCD;
// Only fixed, uncleared memory is modelled (GMEM_FIXED; EngAllocMem without FL_ZERO_MEMORY).
// Other flags are refused rather than served with the wrong kind of memory.
constexpr uint32_t kFixedUnclearedMemory = 0;
constexpr char kPoolTag[4] = {'q', 'T', 'b', 'l'};

// Counts one allocation towards an armed failure; true when this is the one that fails. Of any
// number of threads allocating at once, exactly one takes the count from 1 to 0.
bool ConsumeInjectedFailure(Allocations& allocations) {
    int32_t left = allocations.untilFailure.load();
    while (left > 0 && !allocations.untilFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

// Every call counts as an allocation for xrbhost_fail_allocation, even one that is refused.
void* Allocate(size_t bytes, bool acceptable) {
    Allocations& allocations = TheAllocations();
    allocations.requests.fetch_add(1, std::memory_order_relaxed);
    if (ConsumeInjectedFailure(allocations) || !acceptable) {
        return nullptr;
    }
    void* block = malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        return nullptr;
    }
    memset(block, kGarbageByte, bytes);
    VALGRIND_MAKE_MEM_UNDEFINED(block, bytes);
    allocations.liveBlocks.Insert(block, {});
    return block;
}

// Releases a block from Allocate. An unknown block (never handed out, already released, or
// null) is left alone and counted; xrbhost_live_allocations includes that count.
bool Release(void* block, const char* function) {
    Allocations& allocations = TheAllocations();
    if (allocations.liveBlocks.Erase(block)) {
        free(block);
        return true;
    }
    allocations.invalidReleases.fetch_add(1);
    fprintf(stderr, "xrbhost: %s of a block that is not allocated: %p\n", function, block);
    return false;
}

bool HasPoolTag(uint32_t tag) {
    return memcmp(&tag, kPoolTag, sizeof tag) == 0;
}

}  // namespace

extern "C" {

void* GlobalAlloc(uint32_t flags, size_t bytes) {
    return Allocate(bytes, flags == kFixedUnclearedMemory);
}

void* GlobalFree(void* block) {
    return Release(block, "GlobalFree") ? nullptr : block;
}

// A block asked for under any tag but the libraries' own is refused, so a binding that drops or
// byte-swaps the tag fails its tests instead of passing unnoticed.
void* EngAllocMem(uint32_t flags, uint32_t bytes, uint32_t tag) {
    return Allocate(bytes, flags == kFixedUnclearedMemory && HasPoolTag(tag));
}

void EngFreeMem(void* block) {
    Release(block, "EngFreeMem");
}

void xrbhost_fail_allocation(int32_t n) {
    TheAllocations().untilFailure.store(n > 0 ? n : 0);
}

uint32_t xrbhost_allocation_requests(void) {
    return TheAllocations().requests.load(std::memory_order_relaxed);
}

// A release of an unknown block counts as a leak would: either way the caller's bookkeeping is
// wrong, and a test that expects no change in this count notices it.
int32_t xrbhost_live_allocations(void) {
    const Allocations& allocations = TheAllocations();
    return static_cast<int32_t>(allocations.liveBlocks.Size()) + allocations.invalidReleases.load();
}

}  // extern "C"
