// The exported accessor that takes an item ID, by the ID ranges of the databases.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace xrb::test {

struct DatabaseRange {
    const char* exportName;
    uint32_t first;
    uint32_t last;
};

inline constexpr DatabaseRange kDatabaseRanges[] = {
    {"XRB_AccessRootDataBase", 0x0001, 0x0FFF}, {"XRB_AccessDrvDataBase", 0x1001, 0x1FFF},
    {"XRB_AccessLMDataBase", 0x2001, 0x2FFF},   {"XRB_AccessMntDataBase", 0x3001, 0x3FFF},
    {"XRB_AccessPADataBase", 0x4001, 0x4FFF},   {"XRB_AccessSMDataBase", 0x6001, 0x6FFF},
};

// Root and Drv, the first two, are in both libraries; the others in VXMK7120 only.
inline constexpr uint32_t kLastKernelId = kDatabaseRanges[1].last;

// The name of the accessor whose database holds `id` (its low 16 bits), or null.
inline const char* AccessorName(uint32_t id) {
    const uint32_t low = id & 0xFFFFu;
    const auto* database = std::find_if(std::begin(kDatabaseRanges), std::end(kDatabaseRanges),
                                        [low](const DatabaseRange& range) { return low >= range.first && low <= range.last; });
    return database != std::end(kDatabaseRanges) ? database->exportName : nullptr;
}

}  // namespace xrb::test
