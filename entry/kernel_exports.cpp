// The exports of VXKK7120, the kernel-mode library: the Root and Drv accessors. The caller's
// printer handle is used as it is; a printer name is never read.

#include "entry/access.h"

namespace {

int32_t Access(xrb::DatabaseKind database, uint32_t id, const QueryContext* context, uint32_t bufferSize,
               void* buffer, uint32_t* sizeOut) {
    if (!xrb::IdInRange(database, id)) return DBR_NOT_FOUND;
    // A missing context or size word would be dereferenced below; refuse instead of crashing.
    if (context == nullptr || sizeOut == nullptr) return DBR_FAILED;
    const QueryContext copy = *context;
    return xrb::RunQuery(database, id, &copy, bufferSize, buffer, sizeOut);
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

}  // extern "C"
