// The benchmark's groups written out for another runner of the same queries: the i386 DLLs under
// the CPU emulator (tests/i386/i386_bench), which counts their instructions group by group and
// checks every answer against the one the x86-64 library gave here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/corpus.h"

namespace xrb::bench {

// The clock stands still while the benchmark runs, so that a command that carries the time
// answers the same each time; year, month, day, hour, minute, second.
struct FrozenClock {
    uint16_t year, month, day, hour, minute, second;
};
inline constexpr FrozenClock kFrozenClock{2026, 12, 12, 12, 0, 0};

// {"clock": [...], "fill": the byte a fresh buffer holds, "groups": [{"name": ..., "queries": [{"library", "id", "values", "strings",
// "printerData", "answer": {"sizingStatus", "neededSize", "status", "sizeOut", "bytes"}}]}]};
// printerData maps a printer-data number to the value the printer holds for it.
class GroupFile {
public:
    void Add(const std::string& name, const std::vector<const Query*>& queries);
    void Save(const std::filesystem::path& file) const;

private:
    nlohmann::json groups_ = nlohmann::json::array();
};

}  // namespace xrb::bench
