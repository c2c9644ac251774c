#include "host/state.h"

#include "xrb/host.h"

extern "C" void xrbhost_reset(void) {
    using namespace xrb::host;
    // Live blocks and invalid releases are kept: a reset between tests must not hide a leak.
    TheAllocations().untilFailure.store(0);
    Printers& printers = ThePrinters();
    {
        std::unique_lock<std::shared_mutex> lock(printers.mutex);
        printers.byHandle.clear();
    }
    printers.opened.Clear();
    ResetClock();
    ResetLocale();
}
