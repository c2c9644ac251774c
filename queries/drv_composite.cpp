#include "queries/drv_composite.h"

#include "engine/answer_item.h"
#include "queries/attribute_lists.h"
#include "queries/colour_records.h"
#include "queries/command_sets.h"

namespace xrb {

int32_t QueryDrvComposite(const Database& db, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                          void* buffer, uint32_t* sizeOut) {
    if (db.image == nullptr) return DBR_FAILED;
    // Every walk of the query draws on one budget, however many pieces or items it has.
    WorkBudget budget;
    Database query = db;
    if (query.budget == nullptr) query.budget = &budget;
    const auto item = static_cast<uint16_t>(id);
    // Every composite ID lies in one range, so most plain Drv IDs need no further test.
    if (item < kCompositeIds.first || item > kCompositeIds.last) return AnswerItem(query, id, context, bufferSize, buffer, sizeOut);
    // The two range tests first: the attribute lists are found by a search of their routes.
    if (kCommandSetIds.Holds(item)) return QueryCommandSet(query, item, context, bufferSize, buffer, sizeOut);
    if (item == COLOUR_RECORD_ID) return QueryColourRecord(query, context, bufferSize, buffer, sizeOut);
    if (IsAttributeListId(item)) return QueryAttributeList(query, item, context, bufferSize, buffer, sizeOut);
    return AnswerItem(query, id, context, bufferSize, buffer, sizeOut);
}

}  // namespace xrb
