// Colour records. A key record names a combination of value slots 4, 9, 5, 8 and 6 and, for
// it, one row of each of four row tables; the answer is those rows back to back. The rows are
// copied, never interpreted.
#include "queries/colour_records.h"

#include "engine/bytes.h"
#include "queries/side_tables.h"

namespace xrb {
namespace {

constexpr uint32_t kColourBlockSize = 192;
// Value slots 4, 9, 5, 8 and 6 are read: the context needs ten.
constexpr uint32_t kValueSlotsNeeded = 10;

bool ColourTablesPresent(const ColourTables& colours) {
    return colours.keys != nullptr && colours.a.rows != nullptr && colours.b.rows != nullptr &&
           colours.c.rows != nullptr && colours.d.rows != nullptr;
}

// Keys are compared as 32-bit numbers, so a slot beyond the 16-bit range matches no key.
bool KeysMatch(const ColourKeyRecord& record, const int32_t* values) {
    return record.slot4Key == values[4] && record.slot9Key == values[9] && record.slot5Key == values[5] &&
           record.slot8Key == values[8] && record.slot6Key == values[6];
}

const ColourKeyRecord* FindRecord(const ColourTables& colours, const int32_t* values) {
    for (uint32_t r = 0; r < colours.keyCount; ++r) {
        if (KeysMatch(colours.keys[r], values)) return &colours.keys[r];
    }
    return nullptr;
}

bool RowsPresent(const ColourTables& colours, const ColourKeyRecord& record) {
    return record.rowA < colours.a.rowCount && record.rowB < colours.b.rowCount &&
           record.rowC < colours.c.rowCount && record.rowD < colours.d.rowCount;
}

// Copies row `row` of a table of `rowSize`-byte rows to `out`; returns the end of the copy.
uint8_t* CopyRow(const ColourRowTable& table, uint32_t rowSize, uint16_t row, uint8_t* out) {
    const uint8_t* source = ElementAt(table.rows, row, rowSize);
    for (uint32_t i = 0; i < rowSize; ++i) out[i] = source[i];
    return out + rowSize;
}

void CopyRows(const ColourTables& colours, const ColourKeyRecord& record, uint8_t* out) {
    out = CopyRow(colours.a, kColourRowSizeA, record.rowA, out);
    out = CopyRow(colours.b, kColourRowSizeB, record.rowB, out);
    out = CopyRow(colours.c, kColourRowSizeC, record.rowC, out);
    CopyRow(colours.d, kColourRowSizeD, record.rowD, out);
}

}  // namespace

int32_t QueryColourRecord(const Database& db, const QueryContext* context, uint32_t bufferSize, void* buffer,
                          uint32_t* sizeOut) {
    const ColourTables& colours = SideTablesOf(*db.image).colours;
    if (!ColourTablesPresent(colours)) return DBR_FAILED;
    if (buffer == nullptr || bufferSize < kColourBlockSize) {
        *sizeOut = kColourBlockSize;
        return DBR_MORE_DATA;
    }
    if (context == nullptr || context->values == nullptr || context->valueCount < kValueSlotsNeeded)
        return DBR_NO_VALUE_PARAM;
    const ColourKeyRecord* record = FindRecord(colours, context->values);
    if (record == nullptr) return DBR_NOT_FOUND;
    if (!RowsPresent(colours, *record)) return DBR_FAILED;
    CopyRows(colours, *record, static_cast<uint8_t*>(buffer));
    *sizeOut = kColourBlockSize;
    return DBR_OK;
}

}  // namespace xrb
