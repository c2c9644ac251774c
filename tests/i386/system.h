// The operating system of the images under emulation: the eleven graphics-engine, Win32 and
// spooler functions that the DLLs import, with the semantics of the Linux host stand-in.
// Printers, their configuration values, the clock and the locale are libxrbhost's own (a guest
// handle is a libxrbhost handle), so tests set them up with include/xrb/host.h; memory comes
// from the guest heap, with the host's fault injection and live count.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tests/i386/machine.h"

namespace xrb::i386 {

class System {
public:
    explicit System(Machine& machine);

    // The address of an imported function, or none for a function this system does not have.
    std::optional<uint32_t> Bind(const Import& import) const;

    // The n-th allocation from now fails (every call counts, even a refused one); 0: none.
    void FailAllocation(int32_t n) { allocationsUntilFailure_ = n > 0 ? n : 0; }
    // Blocks allocated and not released, plus releases of blocks that were not allocated.
    int32_t liveAllocations() const { return machine_.liveBlocks() + invalidReleases_; }

private:
    void Add(const std::string& module, const std::string& function, uint32_t argumentCount, StandIn body);
    uint32_t Allocate(uint32_t size, bool acceptable);
    bool Release(uint32_t block);
    void AddMemory();
    void AddPrinters();
    void AddClockAndLocale();

    Machine& machine_;
    std::map<std::string, uint32_t> functions_;  // "module!function", module in lower case
    int32_t allocationsUntilFailure_ = 0;
    int32_t invalidReleases_ = 0;
};

}  // namespace xrb::i386
