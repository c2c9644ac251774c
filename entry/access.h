// What every accessor does once it has its own copy of the caller's context: route the query
// to the database engine or, for the composite Drv items, to the composite queries.
#pragma once

#include <stdint.h>

#include "xrb/xrb.h"

namespace xrb {

enum class DatabaseKind { Root, Drv, LM, Mnt, PA, SM };

// Whether the low 16 bits of `id` lie in the database's range.
bool IdInRange(DatabaseKind database, uint32_t id);

// Answers `id` from this library's image under `context` (the accessor's private copy).
int32_t RunQuery(DatabaseKind database, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                 void* buffer, uint32_t* sizeOut);

}  // namespace xrb
