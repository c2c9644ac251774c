#include "host/state.h"

#include "xrb/host.h"

namespace xrb::host {
namespace {

struct Host {
    std::mutex mutex;
    State state;
};

// Never destroyed: a library may still call in while the process runs its exit handlers.
Host& TheHost() {
    static Host* host = new Host;
    return *host;
}

}  // namespace

std::mutex& StateMutex() {
    return TheHost().mutex;
}

State& TheState() {
    return TheHost().state;
}

}  // namespace xrb::host

using xrb::host::State;
using xrb::host::WithState;

extern "C" void xrbhost_reset(void) {
    // Live blocks and invalid releases are kept: a reset between tests must not hide a leak.
    WithState([](State& state) {
        state.allocationsUntilFailure = 0;
        state.printers.clear();
        state.openPrinters.clear();
        state.frozenTime.reset();
        state.measurementSystem.reset();
    });
}
