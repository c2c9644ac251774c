// Scratch contexts: QueryContexts of a fixed shape in one heap block, for queries that ask the
// database a second question under parameters of their own.
#include "engine/engine.h"
#include "platform/platform.h"

namespace xrb {
namespace {

// Block layout: the header, the value array right after it, then the string array. The string
// array's offset is rounded up to pointer alignment, which changes nothing on 32-bit targets.
struct ScratchLayout {
    uint32_t valuesOffset;
    uint32_t stringsOffset;
    uint32_t blockSize;
};

ScratchLayout LayOut(ScratchShape shape) {
    constexpr uint32_t kPointerAlign = alignof(const char*);
    const uint32_t valuesOffset = sizeof(QueryContext);
    const uint32_t valuesEnd = valuesOffset + shape.valueSlots * sizeof(int32_t);
    const uint32_t stringsOffset = (valuesEnd + kPointerAlign - 1) / kPointerAlign * kPointerAlign;
    return {valuesOffset, stringsOffset,
            stringsOffset + shape.stringSlots * static_cast<uint32_t>(sizeof(const char*))};
}

// A word that may alias any object, as a byte may, so that the block can be cleared a word at a
// time before its header and slots are written in their own types.
using BlockWord [[gnu::may_alias]] = uint32_t;
static_assert(sizeof(QueryContext) % sizeof(BlockWord) == 0 && sizeof(const char*) % sizeof(BlockWord) == 0,
              "every part of the block, and so the block, is a whole number of words");

// Cleared byte by byte, the block cost the i386 DLLs about 330 instructions a scratch context.
void ClearBlock(uint8_t* block, uint32_t size) {
    auto* words = reinterpret_cast<BlockWord*>(block);
    for (uint32_t i = 0; i < size / sizeof(BlockWord); ++i) words[i] = 0;
}

uint32_t Smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

void CopyValues(const QueryContext* parent, int32_t* values, uint32_t slots) {
    if (parent == nullptr || parent->values == nullptr) return;
    const uint32_t copied = Smaller(slots, parent->valueCount);
    for (uint32_t i = 0; i < copied; ++i) values[i] = parent->values[i];
}

void CopyStrings(const QueryContext* parent, const char** strings, uint32_t slots) {
    if (parent == nullptr || parent->strings == nullptr) return;
    const uint32_t copied = Smaller(slots, parent->stringCount);
    for (uint32_t i = 0; i < copied; ++i) strings[i] = parent->strings[i];
}

}  // namespace

// The whole block is cleared first: the platform hands out uncleared memory, and every slot that
// is neither copied nor set by the user must read 0 (or null).
QueryContext* CreateScratchContext(uint32_t templateNumber, const QueryContext* parent) {
    if (templateNumber >= kScratchTemplateCount) return nullptr;
    const ScratchShape shape = kScratchTemplates[templateNumber];
    const ScratchLayout layout = LayOut(shape);
    auto* block = static_cast<uint8_t*>(platform::AllocateMemory(layout.blockSize));
    if (block == nullptr) return nullptr;
    ClearBlock(block, layout.blockSize);

    auto* scratch = reinterpret_cast<QueryContext*>(block);
    auto* values = reinterpret_cast<int32_t*>(block + layout.valuesOffset);
    auto* strings = reinterpret_cast<const char**>(block + layout.stringsOffset);
    if (parent != nullptr) {
        scratch->hPrinter = parent->hPrinter;
        scratch->reserved = parent->reserved;
    }
    scratch->stringCount = shape.stringSlots;
    scratch->strings = shape.stringSlots > 0 ? strings : nullptr;
    scratch->valueCount = shape.valueSlots;
    scratch->values = values;
    CopyValues(parent, values, shape.valueSlots);
    CopyStrings(parent, strings, shape.stringSlots);
    return scratch;
}

void FreeScratchContext(QueryContext* scratch) {
    if (scratch != nullptr) platform::ReleaseMemory(scratch);
}

}  // namespace xrb
