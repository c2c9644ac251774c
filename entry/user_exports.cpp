// The exports of VXMK7120, the user-mode library: six accessors and the entry point. A caller
// that names a printer but passes no handle gets the printer opened for the length of the call.

#include "entry/access.h"
#include "platform/user/printer_session.h"

namespace {

int32_t Access(xrb::DatabaseKind database, uint32_t id, const QueryContext* context, uint32_t bufferSize,
               void* buffer, uint32_t* sizeOut) {
    if (!xrb::IdInRange(database, id)) return DBR_NOT_FOUND;
    // A missing context or size word would be dereferenced below; refuse instead of crashing.
    if (context == nullptr || sizeOut == nullptr) return DBR_FAILED;
    QueryContext copy = *context;
    const bool opened = copy.hPrinter == nullptr && copy.printerName != nullptr;
    if (opened) xrb::platform::OpenPrinterByName(copy.printerName, &copy.hPrinter);
    const int32_t result = xrb::RunQuery(database, id, &copy, bufferSize, buffer, sizeOut);
    if (opened && copy.hPrinter != nullptr) xrb::platform::ClosePrinterHandle(copy.hPrinter);
    return result;
}

}  // namespace

extern "C" {

XRB_API int32_t XRB_CALL XRB_AccessRootDataBase(uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                                void* buffer, uint32_t* sizeOut) {
    return Access(xrb::DatabaseKind::Root, id, context, bufferSize, buffer, sizeOut);
}

XRB_API int32_t XRB_CALL XRB_AccessDrvDataBase(uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                               void* buffer, uint32_t* sizeOut) {
    return Access(xrb::DatabaseKind::Drv, id, context, bufferSize, buffer, sizeOut);
}

XRB_API int32_t XRB_CALL XRB_AccessLMDataBase(uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                              void* buffer, uint32_t* sizeOut) {
    return Access(xrb::DatabaseKind::LM, id, context, bufferSize, buffer, sizeOut);
}

XRB_API int32_t XRB_CALL XRB_AccessMntDataBase(uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                               void* buffer, uint32_t* sizeOut) {
    return Access(xrb::DatabaseKind::Mnt, id, context, bufferSize, buffer, sizeOut);
}

XRB_API int32_t XRB_CALL XRB_AccessPADataBase(uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                              void* buffer, uint32_t* sizeOut) {
    return Access(xrb::DatabaseKind::PA, id, context, bufferSize, buffer, sizeOut);
}

XRB_API int32_t XRB_CALL XRB_AccessSMDataBase(uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                              void* buffer, uint32_t* sizeOut) {
    return Access(xrb::DatabaseKind::SM, id, context, bufferSize, buffer, sizeOut);
}

// The library has no per-process or per-thread set-up.
XRB_API int32_t XRB_CALL DllInitialize(void* /*module*/, uint32_t /*reason*/, void* /*reserved*/) { return 1; }

}  // extern "C"
