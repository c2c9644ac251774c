// The printer-data switch: chooses a case by a per-printer configuration value whose name it
// first asks from Root ID 8 under a scratch context holding the printer-data number.
#include "engine/engine.h"
#include "engine/image_access.h"
#include "engine/walk.h"

namespace xrb {
namespace {

// Asks Root ID 8 for the name leaf of printer-data number `number`. The nested walk continues the
// depth count of the outer one, so an image that loops through its own name lookup still ends.
int32_t LookUpValueName(const Walk& walk, uint16_t number, DbNode* nameLeaf, uint32_t depth) {
    DbNode start;
    const int32_t found = FindStartNode(walk.image, PRINTER_DATA_NAMES_ID, walk.budget, &start);
    if (found != DBR_OK) return found;
    QueryContext* scratch = CreateScratchContext(kNameLookupTemplate, nullptr);
    if (scratch == nullptr) return DBR_FAILED;
    // The value array lives in the scratch context's own writable block.
    const_cast<int32_t*>(scratch->values)[0] = number;
    const Walk nameWalk{walk.db, walk.image, PRINTER_DATA_NAMES_ID, scratch, nameLeaf, walk.budget};
    const int32_t named = EvaluateAt(nameWalk, start, depth + 1);
    FreeScratchContext(scratch);
    return named == DBR_OK ? DBR_OK : DBR_FAILED;
}

// When the value cannot be read, only a default standing as the last case answers.
int32_t TakeTrailingDefault(const Walk& walk, DbNode node, uint32_t depth) {
    if (node.count() == 0) return DBR_NOT_FOUND;
    DbNode lastCase;
    if (!ReadNode(walk.image, node.operand() + node.count() - 1, &lastCase)) return DBR_FAILED;
    if (lastCase.kind() != NK_CASE_DEFAULT) return DBR_NOT_FOUND;
    return EvaluateCaseTarget(walk, lastCase, depth);
}

}  // namespace

[[gnu::noinline]] int32_t EvaluatePrinterDataSwitch(const Walk& walk, DbNode node, uint32_t depth) {
    DbNode nameLeaf;
    const int32_t named = LookUpValueName(walk, node.key(), &nameLeaf, depth);
    if (named != DBR_OK) return named;
    if (walk.context == nullptr || walk.context->hPrinter == nullptr) return DBR_NO_PRINTER_DATA;
    // The name is converted character by character before the platform is asked.
    if (!ChargeEntries(walk.budget, nameLeaf.count())) return DBR_FAILED;
    // A stored value shorter than 4 bytes fills only its own bytes; the rest must read 0.
    int32_t selector = 0;
    const int32_t read =
        ReadPrinterDataValue(walk.image, walk.context->hPrinter, nameLeaf, &selector);
    if (read == DBR_NOT_FOUND) return TakeTrailingDefault(walk, node, depth);
    if (read != DBR_OK) return read;
    return ScanCases(walk, node.operand(), node.count(), selector, depth);
}

}  // namespace xrb
