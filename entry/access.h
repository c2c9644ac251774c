// What every accessor does: the range test, the argument checks, a private copy of the caller's
// context, a printer opened by name for the call where the library does that, and the query
// itself, routed to the database engine or, for the composite Drv items, the composite queries.
#pragma once

#include <stdint.h>

#include "common/model_constants.h"
#include "xrb/xrb.h"

namespace xrb {

// How a library opens a printer that the caller named but did not pass a handle for.
struct PrinterOpener {
    bool (*open)(const char16_t* name, void** handle);  // false (and no handle) on failure
    void (*close)(void* handle);
};

// Whether the low 16 bits of `id` lie in the database's range.
bool IdInRange(DatabaseKind database, uint32_t id);

// One accessor call. `opener` is null in a library that never opens printers by name.
int32_t Access(DatabaseKind database, uint32_t id, const QueryContext* context, uint32_t bufferSize,
               void* buffer, uint32_t* sizeOut, const PrinterOpener* opener);

}  // namespace xrb

// Defines the exported accessor `name` of `database`.
#define XRB_DEFINE_ACCESSOR(name, database, opener)                                                    \
    extern "C" XRB_API int32_t XRB_CALL name(uint32_t id, const QueryContext* context,                 \
                                             uint32_t bufferSize, void* buffer, uint32_t* sizeOut) {   \
        return xrb::Access(xrb::DatabaseKind::database, id, context, bufferSize, buffer, sizeOut, opener); \
    }
