// The settings space of an item: every combination of settings its tree can tell apart. The
// traced walk asks for each slot when it reads it, with the values its node tells apart (the
// case values of the switch, one value that matches no case); the enumeration branches there,
// adding a context that lacks the slot, and follows each branch until the walk ends.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/loader/library.h"
#include "tools/xrbq/content.h"
#include "tools/xrbq/request.h"
#include "tools/xrbq/trace.h"

namespace xrb::xrbq {

// The clock and locale of a settings-space walk unless the command line gives its own: a fixed
// time, so that the answers of the time-set command stay the same from run to run.
inline constexpr TraceEnvironment kSpaceEnvironment{{2000, 3, 7, 9, 5, 2}, 0};

// No item of the shipped content comes near this; an edit that does is refused, not run.
inline constexpr size_t kMaxSettingsPerId = 50000;

struct SettingsSpace {
    std::vector<Request> points;
    std::set<uint16_t> valueSlotsRead;
    std::set<uint16_t> stringSlotsRead;
    bool readsPrinterData = false;
};

// The settings of `base` varied over the space of `id`: value slots, string slots and the
// printer with its configuration values (passed by handle). Throws std::runtime_error when the
// space exceeds kMaxSettingsPerId.
SettingsSpace EnumerateSettings(const Content& content, std::optional<tools::DatabaseName> database, uint32_t id,
                                       const Request& base, const TraceEnvironment& environment);

// The settings of a request as xrbq options ("--value-count 29 --value 28=9 ..."), which ask
// the same query again.
std::string SettingsAsOptions(const Request& request);

// Every ID the accessors of this content answer: the indexed IDs in the ranges of its databases
// and the Drv IDs answered by code.
std::vector<uint32_t> AnsweredIds(const Content& content);

}  // namespace xrb::xrbq
