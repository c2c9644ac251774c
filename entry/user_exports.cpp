// The exports of a model's user-mode library: six accessors and the entry point. A caller
// that names a printer but passes no handle gets the printer opened for the length of the call.

#include "entry/access.h"
#include "platform/user/printer_session.h"

namespace {

constexpr xrb::PrinterOpener kSpooler{&xrb::platform::OpenPrinterByName, &xrb::platform::ClosePrinterHandle};

}  // namespace

XRB_DEFINE_ACCESSOR(XRB_AccessRootDataBase, Root, &kSpooler)
XRB_DEFINE_ACCESSOR(XRB_AccessDrvDataBase, Drv, &kSpooler)
XRB_DEFINE_ACCESSOR(XRB_AccessLMDataBase, LM, &kSpooler)
XRB_DEFINE_ACCESSOR(XRB_AccessMntDataBase, Mnt, &kSpooler)
XRB_DEFINE_ACCESSOR(XRB_AccessPADataBase, PA, &kSpooler)
XRB_DEFINE_ACCESSOR(XRB_AccessSMDataBase, SM, &kSpooler)

// The library has no per-process or per-thread set-up.
extern "C" XRB_API int32_t XRB_CALL DllInitialize(void* /*module*/, uint32_t /*reason*/, void* /*reserved*/) {
    return 1;
}
