#include "entry/access.h"

#include "engine/answer_item.h"
#include "queries/computed_values.h"
#include "queries/drv_composite.h"

namespace xrb {

namespace {

struct IdRange {
    uint16_t first;
    uint16_t last;
};

constexpr IdRange RangeOf(DatabaseKind database) {
    switch (database) {
        case DatabaseKind::Root: return {0x0001, 0x0FFF};
        case DatabaseKind::Drv: return {0x1001, 0x1FFF};
        case DatabaseKind::LM: return {0x2001, 0x2FFF};
        case DatabaseKind::Mnt: return {0x3001, 0x3FFF};
        case DatabaseKind::PA: return {0x4001, 0x4FFF};
        case DatabaseKind::SM: return {0x6001, 0x6FFF};
    }
    return {1, 0};
}

int32_t RunQuery(DatabaseKind database, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                 void* buffer, uint32_t* sizeOut) {
    const Database db{&LibraryImage(), &ComputeValue};
    if (database == DatabaseKind::Drv) return QueryDrvComposite(db, id, context, bufferSize, buffer, sizeOut);
    return AnswerItem(db, id, context, bufferSize, buffer, sizeOut);
}

}  // namespace

bool IdInRange(DatabaseKind database, uint32_t id) {
    const IdRange range = RangeOf(database);
    const uint32_t low = id & 0xFFFFu;
    return low >= range.first && low <= range.last;
}

int32_t Access(DatabaseKind database, uint32_t id, const QueryContext* context, uint32_t bufferSize,
               void* buffer, uint32_t* sizeOut, const PrinterOpener* opener) {
    if (!IdInRange(database, id)) return DBR_NOT_FOUND;
    // A missing context or size word would be dereferenced below; refuse instead of crashing.
    if (context == nullptr || sizeOut == nullptr) return DBR_FAILED;
    QueryContext copy = *context;
    const bool opensPrinter = opener != nullptr && copy.hPrinter == nullptr && copy.printerName != nullptr;
    if (opensPrinter) opener->open(copy.printerName, &copy.hPrinter);
    const int32_t result = RunQuery(database, id, &copy, bufferSize, buffer, sizeOut);
    if (opensPrinter && copy.hPrinter != nullptr) opener->close(copy.hPrinter);
    return result;
}

}  // namespace xrb
