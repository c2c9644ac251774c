// The engine over arbitrary images: FindItem, EvaluateNode(At) and ExtractValue, and the composite
// queries over arbitrary side tables. Each table of the image lives in a heap block of exactly
// its size (or is absent), so AddressSanitizer sees any read outside it; the walk budget must end
// every walk (libFuzzer's -timeout sees one that does not end). Answers keep the rules of
// ExtractValue: nothing written past the buffer, the size word only with DBR_OK and
// DBR_MORE_DATA, the answering leaf only with DBR_OK, and no memory left allocated.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/query_context.h"
#include "queries/computed_values.h"
#include "queries/drv_composite.h"
#include "queries/side_tables.h"
#include "xrb/host.h"

namespace {

using xrb::DbNode;
using xrb::fuzz::Fail;
using xrb::fuzz::FuzzInput;

constexpr uint32_t kUnwrittenSize = 0xA5A5A5A5u;
constexpr uint32_t kMaxNodes = 64;
constexpr uint16_t kFirstCompositeId = 4108;
constexpr uint16_t kCompositeIdCount = 19;

// One table of the image: exactly `count` elements in their own heap block, or absent.
template <typename T>
class Table {
public:
    // Reads whether the table is present and, if so, up to `maxCount` elements made by `read`.
    template <typename Read>
    Table(FuzzInput& input, uint32_t maxCount, Read read) {
        if (input.Byte() % 8 == 0) return;  // absent
        count_ = input.Below(maxCount + 1);
        elements_ = std::make_unique<T[]>(count_);
        for (uint32_t i = 0; i < count_; ++i) elements_[i] = read();
    }
    const T* data() const { return elements_.get(); }
    uint32_t count() const { return count_; }

private:
    std::unique_ptr<T[]> elements_;
    uint32_t count_ = 0;
};

// Kinds 0 to 23 (1 to 21 exist) with small operands and any word B; now and then any words.
DbNode ReadNode(FuzzInput& input) {
    const uint8_t shape = input.Byte();
    if (shape >= 0xF0) return DbNode{input.Take<uint32_t>(), input.Take<uint32_t>()};
    const uint32_t operand = input.Byte();
    return xrb::MakeNode(static_cast<uint8_t>(shape % 24), operand, input.Take<uint32_t>());
}

xrb::ColourRowTable RowTable(const Table<uint8_t>& bytes, uint32_t rowSize) {
    return xrb::ColourRowTable{bytes.data(), bytes.count() / rowSize};
}

// An image read from the input, owning all its tables.
struct FuzzedImage {
    explicit FuzzedImage(FuzzInput& input)
        : nodes(input, kMaxNodes, [&] { return ReadNode(input); }),
          ids(input, 8, [&] { return input.Take<uint16_t>(); }),
          idNodes(input, 8, [&] { return input.Below(kMaxNodes + 2); }),
          textPool(input, 128, [&] { return input.Byte(); }),
          matchTextPool(input, 32, [&] { return input.Byte(); }),
          int16Pool(input, 32, [&] { return input.Take<uint16_t>(); }),
          int32Pool(input, 32, [&] { return input.Take<int32_t>(); }),
          listTypes(input, 4, [&] { return input.Take<uint16_t>(); }),
          listCounts(input, 4, [&] { return input.Take<uint16_t>(); }),
          listStarts(input, 4, [&] { return input.Take<uint32_t>(); }),
          listValues(input, 16, [&] { return input.Take<uint16_t>(); }),
          listAttributes(input, 16, [&] { return input.Take<uint32_t>(); }),
          commandSets(input, 4, [&] { return xrb::CommandSetRow{input.Take<uint16_t>(), input.Take<uint16_t>(), input.Take<uint32_t>()}; }),
          pieceNodes(input, 8, [&] { return input.Below(kMaxNodes + 2); }),
          colourKeys(input, 3, [&] { return ReadColourKey(input); }),
          rowsA(input, 2 * xrb::kColourRowSizeA, [&] { return input.Byte(); }),
          rowsB(input, 2 * xrb::kColourRowSizeB, [&] { return input.Byte(); }),
          rowsC(input, 2 * xrb::kColourRowSizeC, [&] { return input.Byte(); }),
          rowsD(input, 2 * xrb::kColourRowSizeD, [&] { return input.Byte(); }),
          idSpans(input, 3, [&] { return ReadIdSpan(input); }),
          idOffsets(input, 16, [&] { return input.Byte(); }) {
        image.nodes = nodes.data();
        image.nodeCount = nodes.count();
        image.ids = ids.data();
        image.idNodes = idNodes.data();
        image.idCount = std::min(ids.count(), idNodes.count());
        image.textPool = textPool.data();
        image.textPoolSize = textPool.count();
        image.matchTextPool = matchTextPool.data();
        image.matchTextPoolSize = matchTextPool.count();
        image.int16Pool = int16Pool.data();
        image.int16Count = int16Pool.count();
        image.int32Pool = int32Pool.data();
        image.int32Count = int32Pool.count();
        // A fuzzed index marked ascending is searched by halves and through its directory, both of
        // which must stay inside the tables whatever they hold.
        image.idsAscending = input.Byte() % 2 == 0;
        image.idDirectory = xrb::IdDirectory{idSpans.data(), idSpans.count(), idOffsets.data(), idOffsets.count()};
        sideTables.lists = xrb::ListTables{listTypes.data(), listCounts.data(), listStarts.data(),
                                      std::min({listTypes.count(), listCounts.count(), listStarts.count()}),
                                      listValues.data(), listAttributes.data(),
                                      std::min(listValues.count(), listAttributes.count())};
        sideTables.commands = xrb::CommandTables{commandSets.data(), commandSets.count(), pieceNodes.data(),
                                            pieceNodes.count()};
        sideTables.colours = xrb::ColourTables{colourKeys.data(), colourKeys.count(),
                                               RowTable(rowsA, xrb::kColourRowSizeA), RowTable(rowsB, xrb::kColourRowSizeB),
                                               RowTable(rowsC, xrb::kColourRowSizeC), RowTable(rowsD, xrb::kColourRowSizeD)};
        image.sideTables = input.Byte() % 8 == 0 ? nullptr : &sideTables;
    }

    static xrb::IdSpan ReadIdSpan(FuzzInput& input) {
        return xrb::IdSpan{input.Take<uint16_t>(), input.Take<uint16_t>(), input.Take<uint16_t>(), input.Take<uint16_t>()};
    }

    static xrb::ColourKeyRecord ReadColourKey(FuzzInput& input) {
        xrb::ColourKeyRecord record{};
        uint8_t bytes[sizeof record];
        std::generate(std::begin(bytes), std::end(bytes), [&] { return input.Byte(); });
        std::memcpy(&record, bytes, sizeof record);
        return record;
    }

    Table<DbNode> nodes;
    Table<uint16_t> ids;
    Table<uint32_t> idNodes;
    Table<uint8_t> textPool;
    Table<uint8_t> matchTextPool;
    Table<uint16_t> int16Pool;
    Table<int32_t> int32Pool;
    Table<uint16_t> listTypes;
    Table<uint16_t> listCounts;
    Table<uint32_t> listStarts;
    Table<uint16_t> listValues;
    Table<uint32_t> listAttributes;
    Table<xrb::CommandSetRow> commandSets;
    Table<uint32_t> pieceNodes;
    Table<xrb::ColourKeyRecord> colourKeys;
    Table<uint8_t> rowsA;
    Table<uint8_t> rowsB;
    Table<uint8_t> rowsC;
    Table<uint8_t> rowsD;
    Table<xrb::IdSpan> idSpans;
    Table<uint8_t> idOffsets;
    xrb::SideTables sideTables{};
    xrb::DatabaseImage image{};
};

// The caller's buffer: exactly `size` bytes (null for a sizing call), so that a write past it
// is seen by AddressSanitizer.
struct CallerBuffer {
    explicit CallerBuffer(FuzzInput& input) : size(input.Below(300)), bytes(std::make_unique<uint8_t[]>(size)) {
        if (input.Byte() % 4 == 0) bytes.reset();
    }
    uint32_t size;
    std::unique_ptr<uint8_t[]> bytes;
};

void CheckStatusAndSize(int32_t status, uint32_t size, uint32_t bufferSize, bool nullBuffer, const char* call) {
    const bool written = size != kUnwrittenSize;
    const std::string where = call;
    if (status == DBR_OK && (nullBuffer || (written && size > bufferSize)))
        Fail(where + ": DBR_OK with a value larger than the buffer");
    if (status == DBR_MORE_DATA && !(nullBuffer || (written && size > bufferSize)))
        Fail(where + ": DBR_MORE_DATA although the buffer holds the size reported");
    if (status != DBR_OK && status != DBR_MORE_DATA && written)
        Fail(where + ": the size word was written with status " + std::to_string(status));
}

void FindAndExtract(const xrb::Database& db, const QueryContext* context, FuzzInput& input) {
    const auto id = input.Take<uint32_t>();
    const DbNode untouched{0xFFFFFFFFu, 0xFFFFFFFFu};
    DbNode leaf = untouched;
    int32_t found = DBR_OK;
    switch (input.Below(3)) {
        case 0: found = xrb::FindItem(db, id, context, &leaf); break;
        case 1: found = xrb::EvaluateNode(db, id, context, ReadNode(input), &leaf); break;
        default: found = xrb::EvaluateNodeAt(db, id, context, input.Below(kMaxNodes + 2), &leaf); break;
    }
    if (found != DBR_OK) {
        if (leaf.a != untouched.a || leaf.b != untouched.b) Fail("the answering leaf was written without DBR_OK");
        return;
    }
    CallerBuffer buffer(input);
    uint32_t size = kUnwrittenSize;
    const int32_t status = xrb::ExtractValue(db, context, buffer.size, buffer.bytes.get(), &size, leaf);
    CheckStatusAndSize(status, size, buffer.size, !buffer.bytes, "ExtractValue");
}

void QueryComposite(const xrb::Database& db, const QueryContext* context, FuzzInput& input) {
    const auto id = static_cast<uint32_t>(kFirstCompositeId + input.Below(kCompositeIdCount));
    CallerBuffer buffer(input);
    uint32_t size = kUnwrittenSize;
    const int32_t status = xrb::QueryDrvComposite(db, id, context, buffer.size, buffer.bytes.get(), &size);
    CheckStatusAndSize(status, size, buffer.size, !buffer.bytes, "a composite query");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    xrbhost_reset();
    const FuzzedImage fuzzed(input);
    const xrb::Database db{&fuzzed.image, xrb::ComputeValue};

    void* printer = input.Flag() ? xrbhost_add_printer(u"Fuzz printer") : nullptr;
    if (printer != nullptr) {
        const auto value = input.Take<uint32_t>();
        xrbhost_set_printer_data(printer, u"VxmUI_Fuzz", &value, sizeof value);
    }
    const xrb::fuzz::OwnedContext context(xrb::fuzz::OwnedContext::ReadValues(input, 32),
                                          xrb::fuzz::OwnedContext::ReadStrings(input, 4), printer);
    for (uint32_t queries = 1 + input.Below(4); queries > 0; --queries) {
        if (input.Flag())
            FindAndExtract(db, context.get(), input);
        else
            QueryComposite(db, context.get(), input);
        if (xrbhost_live_allocations() != 0) Fail("a query left memory allocated");
    }
    return 0;
}
