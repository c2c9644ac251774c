/*
 * A traced counterpart of the library's accessors, together with lookups about the composite Drv
 * IDs. Tracer::Access sends an ID either to AnswerItem or to Composite. TraceQuery drives it the
 * way a caller does: first it asks for the size with no buffer, then it asks again with a buffer
 * of that size. RouteOf, CompositeIds, InternalIdsAsked and InternalIdName describe how composite
 * Drv IDs are answered and which internal IDs they read.
 */
#include "tools/xrbq/trace.h"

#include "tools/xrbq/tracer.h"

namespace xrb::xrbq {

namespace tracing {

// The evaluation budget is reset on every call, so the size probe and the second call each get the
// full budget. Only the low 16 bits of `id` are used: 0x10005 is answered as item 5.
int32_t Tracer::Access(std::optional<tools::DatabaseName> database, uint32_t id, Settings& settings,
                       uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    evaluationsLeft_ = kMaxEvaluationsPerQuery;
    const auto item = static_cast<uint16_t>(id);
    // Without a database there is no range check, and the ID goes straight to AnswerItem.
    if (!database) return AnswerItem(item, settings, bufferSize, buffer, sizeOut);
    if (tools::DatabaseForId(item) != database) {
        Note(std::nullopt, "ID " + std::to_string(id) + " lies outside the range of the " +
                               std::string(tools::ToString(*database)) + " accessor");
        return DBR_NOT_FOUND;
    }
    // Drv IDs go through Composite; the IDs of any other database go to AnswerItem.
    if (database == tools::DatabaseName::Drv) return Composite(item, settings, bufferSize, buffer, sizeOut);
    return AnswerItem(item, settings, bufferSize, buffer, sizeOut);
}

}  // namespace tracing

using tracing::DefaultRule;
using tracing::FindListRoute;
using tracing::ListRoute;
using tracing::ListRoutes;
using tracing::NamedId;
using tracing::PerItemAsk;
using tracing::Tracer;
using tracing::kInternalIds;

// Only Drv IDs can be composite, and the order of checks decides between routes: a list route wins
// over the command set, which wins over the colour record.
AnswerRoute RouteOf(tools::DatabaseName database, uint16_t id) {
    if (database != tools::DatabaseName::Drv) return AnswerRoute::Tree;
    if (FindListRoute(id) != nullptr) return AnswerRoute::AttributeList;
    if (kCommandSetIds.Holds(id)) return AnswerRoute::CommandSet;
    if (id == COLOUR_RECORD_ID) return AnswerRoute::ColourRecord;
    return AnswerRoute::Tree;
}

// Lists the list routes first, then every command-set ID from first to last inclusive, then the
// colour record; duplicates are left for the callers' sets to remove.
std::vector<uint32_t> CompositeIds() {
    std::vector<uint32_t> ids;
    for (const ListRoute& route : ListRoutes()) ids.push_back(route.id);
    for (uint32_t id = kCommandSetIds.first; id <= kCommandSetIds.last; ++id) ids.push_back(id);
    ids.push_back(COLOUR_RECORD_ID);
    return ids;
}

// A command-set ID reads COMMAND_ID. A list route reads its own ID unless it comes from side
// tables, then each per-item ask, then PAPER_LIST_ID with a membership step, then the default ID
// when it has a default rule.
std::vector<uint16_t> InternalIdsAsked(uint16_t id) {
    const ListRoute* route = FindListRoute(id);
    if (route == nullptr) return RouteOf(tools::DatabaseName::Drv, id) == AnswerRoute::CommandSet
                                     ? std::vector<uint16_t>{COMMAND_ID}
                                     : std::vector<uint16_t>{};
    std::vector<uint16_t> ids;
    if (!route->fromSideTables) ids.push_back(route->id);
    for (const PerItemAsk& ask : route->perItem.asks) ids.push_back(ask.id);
    if (route->membershipStep) ids.push_back(PAPER_LIST_ID);
    if (route->defaultRule != DefaultRule::None) ids.push_back(route->defaultId);
    return ids;
}

// Returns "" for an ID that has no name.
std::string InternalIdName(uint16_t id) {
    for (const NamedId& named : kInternalIds) {
        if (named.id == id) return named.name;
    }
    return "";
}

TracedAnswer TraceQuery(const Content& content, std::optional<tools::DatabaseName> database, uint32_t id, Settings& settings,
                        const TraceEnvironment& environment, std::optional<uint32_t> bufferSize) {
    TracedAnswer traced;
    Tracer tracer(content, environment, traced.steps);
    Answer& answer = traced.answer;
    // sizeWord starts at the offered size. Bytes are kept only on DBR_OK, and never more than were
    // offered, even when the reported size is larger.
    const auto call = [&](uint32_t size) {
        // One byte more than offered, so that even an empty buffer is a real one.
        std::vector<uint8_t> buffer(size + 1, kBufferFill);
        answer.sizeWord = size;
        answer.status = tracer.Access(database, id, settings, size, buffer.data(), &answer.sizeWord);
        if (answer.status == DBR_OK) answer.value.assign(buffer.begin(), buffer.begin() + std::min(answer.sizeWord, size));
    };
    // With a given buffer size, one call answers.
    if (bufferSize) {
        call(*bufferSize);
        return traced;
    }
    // Otherwise the size is probed without a buffer, and only DBR_MORE_DATA with a size within
    // kMaxBufferSize leads to a second call. Any other probe result, DBR_OK included, is returned
    // as it stands.
    answer.status = tracer.Access(database, id, settings, 0, nullptr, &answer.sizeWord);
    if (answer.status != DBR_MORE_DATA || answer.sizeWord > kMaxBufferSize) return traced;
    // The probe's steps are dropped, so the explanation shows only the call that filled the
    // buffer.
    traced.steps.clear();
    call(answer.sizeWord);
    return traced;
}

}  // namespace xrb::xrbq
