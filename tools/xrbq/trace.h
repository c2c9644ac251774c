// A traced query: the tool's own walk over a library's image, answering as the library does and
// noting every step it takes (switches with the slot read and the value found, the case or guard
// taken, scratch contexts and internal IDs asked by the composite queries, the answering leaf),
// each with the node it stands on. The library's own answer comes from the library; comparing
// the two over the settings space checks both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/loader/library.h"
#include "tools/xrbq/ask.h"
#include "tools/xrbq/content.h"
#include "tools/xrbq/request.h"
#include "tools/xrbq/settings.h"

namespace xrb::xrbq {

struct TraceStep {
    uint32_t depth = 0;
    std::optional<uint32_t> node;  // where the step stands in the image
    std::string text;
};

// What the traced query needs besides the settings: the clock and the locale it runs under.
struct TraceEnvironment {
    LocalTime time;
    int32_t measurement = 0;  // what the user-mode locale answers
};

struct TracedAnswer {
    Answer answer;                 // as Ask would report the library's
    std::vector<TraceStep> steps;  // of the last call made
};

// Asks `id` of `database` the way Ask asks a library: the size first, then the value into a
// buffer filled like Ask's (or one call with `bufferSize` bytes). Without a database the item
// is asked directly, as the composite queries ask an internal ID.
TracedAnswer TraceQuery(const Content& content, std::optional<tools::DatabaseName> database, uint32_t id,
                        Settings& settings, const TraceEnvironment& environment,
                        std::optional<uint32_t> bufferSize);

// How the accessor answers an ID: from one leaf of its tree, or by code that assembles it.
enum class AnswerRoute { Tree, AttributeList, CommandSet, ColourRecord };
AnswerRoute RouteOf(tools::DatabaseName database, uint16_t id);

// The Drv IDs answered by code.
std::vector<uint32_t> CompositeIds();

// The internal IDs a composite ID asks, in the order it asks them.
std::vector<uint16_t> InternalIdsAsked(uint16_t id);

// The name of an internal ID the composite queries ask, or "".
std::string InternalIdName(uint16_t id);

}  // namespace xrb::xrbq
