#include "entry/access.h"

#include "engine/answer_item.h"
#include "queries/computed_values.h"
#include "queries/drv_composite.h"

namespace xrb {

namespace {

int32_t RunQuery(DatabaseKind database, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                 void* buffer, uint32_t* sizeOut) {
    const Database db{&LibraryImage(), &ComputeValue};
    if (database == DatabaseKind::Drv) return QueryDrvComposite(db, id, context, bufferSize, buffer, sizeOut);
    return AnswerItem(db, id, context, bufferSize, buffer, sizeOut);
}

}  // namespace

bool IdInRange(DatabaseKind database, uint32_t id) {
    const IdBlock& block = BlockOf(database);
    return block.accessor != nullptr && block.ids.Holds(id);
}

int32_t Access(DatabaseKind database, uint32_t id, const QueryContext* context, uint32_t bufferSize,
               void* buffer, uint32_t* sizeOut, const PrinterOpener* opener) {
    if (!IdInRange(database, id)) return DBR_NOT_FOUND;
    // A missing context or size word would be dereferenced below; refuse instead of crashing.
    if (context == nullptr || sizeOut == nullptr) return DBR_FAILED;
    QueryContext copy = *context;
    const bool opensPrinter = opener != nullptr && copy.hPrinter == nullptr && copy.printerName != nullptr;
    // A printer that cannot be opened leaves the handle null: the query runs as without a printer.
    const bool opened = opensPrinter && opener->open(copy.printerName, &copy.hPrinter);
    const int32_t result = RunQuery(database, id, &copy, bufferSize, buffer, sizeOut);
    if (opened) opener->close(copy.hPrinter);
    return result;
}

}  // namespace xrb
