// The content case tables of the Linux suite, run against any build of either library whose
// accessors can be called from here: a DLL loaded by Windows, or one run under a CPU emulator.
#pragma once

#include <cstdint>
#include <functional>

#include "tests/windows/runner.h"
#include "xrb/xrb.h"

namespace xrb::test {

enum class LibraryKind { Kernel, User };

// One call of an accessor, with the caller's objects on this side.
using Access = std::function<int32_t(uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                     void* buffer, uint32_t* sizeOut)>;

struct ContentTarget {
    LibraryKind kind;
    // The accessor of the database that holds an ID; empty when the library exports none.
    std::function<Access(uint32_t id)> accessor;
    // Runs after each case and adds what the calls did wrong beyond their answers; may be empty.
    std::function<void(Checks&)> afterCase;
};

// Runs every case that concerns the target's library; the rest are counted as skipped.
void RunContentCases(Runner& runner, const ContentTarget& target);

}  // namespace xrb::test
