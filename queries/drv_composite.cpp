#include "queries/drv_composite.h"

#include "engine/answer_item.h"

namespace xrb {

int32_t QueryDrvComposite(const Database& db, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                          void* buffer, uint32_t* sizeOut) {
    return AnswerItem(db, id, context, bufferSize, buffer, sizeOut);
}

}  // namespace xrb
