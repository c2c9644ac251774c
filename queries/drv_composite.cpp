#include "queries/drv_composite.h"

#include "engine/answer_item.h"
#include "queries/attribute_lists.h"
#include "queries/colour_records.h"
#include "queries/command_sets.h"

namespace xrb {
namespace {

// Every composite ID lies in this range, so most plain Drv IDs need no further test.
constexpr uint16_t kFirstCompositeId = 4108;
constexpr uint16_t kLastCompositeId = 4126;
constexpr uint16_t kFirstCommandSetId = 4120;
constexpr uint16_t kLastCommandSetId = 4125;
constexpr uint16_t kColourRecordId = 4126;

}  // namespace

int32_t QueryDrvComposite(const Database& db, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                          void* buffer, uint32_t* sizeOut) {
    if (db.image == nullptr) return DBR_FAILED;
    // Every walk of the query draws on one budget, however many pieces or items it has.
    WorkBudget budget;
    Database query = db;
    if (query.budget == nullptr) query.budget = &budget;
    const auto item = static_cast<uint16_t>(id);
    if (item < kFirstCompositeId || item > kLastCompositeId) return AnswerItem(query, id, context, bufferSize, buffer, sizeOut);
    // The two range tests first: the attribute lists are found by a search of their routes.
    if (item >= kFirstCommandSetId && item <= kLastCommandSetId)
        return QueryCommandSet(query, item, context, bufferSize, buffer, sizeOut);
    if (item == kColourRecordId) return QueryColourRecord(query, context, bufferSize, buffer, sizeOut);
    if (IsAttributeListId(item)) return QueryAttributeList(query, item, context, bufferSize, buffer, sizeOut);
    return AnswerItem(query, id, context, bufferSize, buffer, sizeOut);
}

}  // namespace xrb
