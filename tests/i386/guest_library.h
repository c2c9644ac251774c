// One of the i386 DLLs loaded into its own emulated machine, with its own system, and its
// accessors callable from here with the caller's objects of this side: the context is copied
// into the i386 QueryContext layout, the buffer and size word are copied in and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/i386/machine.h"
#include "tests/i386/system.h"
#include "tests/windows/content_runner.h"

namespace xrb::i386 {

// The stack the kernel-mode DLL is run on: what a kernel-mode caller can leave it of the 12 KiB
// kernel stack, its arguments and return address included.
inline constexpr uint32_t kKernelStackLeft = 8 * 1024;

// Reads a whole file; empty with `error` set when it cannot.
std::optional<PeImage> ReadImage(const std::string& path, std::string& error);

class GuestLibrary {
public:
    GuestLibrary() : system_(machine_) {}

    // Loads the image at `base`; false with `error` set when it does not load.
    bool Load(const PeImage& image, uint32_t base, std::string& error);
    // Loads a program whose imports name this library, bound to its exports; its entry point.
    std::optional<uint32_t> LoadProgram(const PeImage& program, uint32_t base, std::string& error);

    // Counts from now on the instructions executed inside the library's image, its import stubs
    // left out: what the library itself executes for its callers.
    void CountInstructions() { machine_.CountInstructions(module_.base, module_.base + module_.size, module_.importStubs); }
    uint64_t instructionsCounted() const { return machine_.instructionsCounted(); }

    const Module& module() const { return module_; }
    Machine& machine() { return machine_; }
    System& system() { return system_; }

    // The accessor of the database that holds `id`, as a call from this side; empty when the
    // library does not export it. A call that breaks a rule answers DBR_FAILED and leaves its
    // fault to TakeFaults.
    test::Access accessor(uint32_t id);
    // The faults of the calls since the last time, one line each.
    std::vector<std::string> TakeFaults();

private:
    int32_t CallAccessor(uint32_t function, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                         void* buffer, uint32_t* sizeOut);
    uint32_t CopyContext(const QueryContext& context);

    Machine machine_;
    System system_;
    Module module_;
    std::vector<std::string> faults_;
};

}  // namespace xrb::i386
