// The Drv IDs the Drv accessor hands to the composite queries: attribute lists, command sets and
// the colour record. Shared by the corpus generator and the benchmark that asks its queries.
#pragma once

#include <stdint.h>

#include "common/model_constants.h"

namespace xrb::bench {

// The one ID of the composite range that is answered like any plain Drv ID.
inline constexpr uint16_t kPlainIdAmongComposites = 4117;

constexpr bool IsCompositeId(uint32_t id) {
    return kCompositeIds.Holds(id) && (id & 0xFFFFu) != kPlainIdAmongComposites;
}

}  // namespace xrb::bench
