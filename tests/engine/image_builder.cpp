/*
 * ImageBuilder collects a node table, a parallel ID index and four value pools in vectors, and
 * hands out DbNodes that refer to them by offset or index. Leaf helpers append their payload to a
 * pool and return an unstored node. Container helpers first store their children in the node table
 * and return a node naming the first child and the count. Children that need a target or a mask
 * add those nodes before the container's own children, so each container's children stay
 * contiguous. Image() exposes raw pointers into the vectors, so an image is usable only while the
 * builder lives and stays unchanged.
 */
#include "tests/engine/image_builder.h"

namespace xrb::test {
namespace {

// An empty table yields a null pointer, which the tests use to stand for an absent pool or table.
template <typename T>
const T* DataOrNull(const std::vector<T>& table) {
    return table.empty() ? nullptr : table.data();
}

// The static_cast keeps the low 16 bits, so 0x10002 would become 2.
uint16_t Count(size_t size) { return static_cast<uint16_t>(size); }

}  // namespace

uint32_t ImageBuilder::Add(DbNode node) {
    nodes_.push_back(node);
    // The index of the node just appended.
    return NodeCount() - 1;
}

// Returns the index the first node got; for an empty list this is the current count, one past the
// last node, and nothing is added.
uint32_t ImageBuilder::AddAll(const std::vector<DbNode>& nodes) {
    const uint32_t first = NodeCount();
    nodes_.insert(nodes_.end(), nodes.begin(), nodes.end());
    return first;
}

// Returns the byte offset where the text starts in the text pool.
uint32_t ImageBuilder::AddText(std::string_view bytes) {
    const auto offset = static_cast<uint32_t>(textPool_.size());
    textPool_.insert(textPool_.end(), bytes.begin(), bytes.end());
    return offset;
}

// The match-text pool is separate from the text pool; only CaseString fills it.
uint32_t ImageBuilder::AddMatchText(std::string_view bytes) {
    const auto offset = static_cast<uint32_t>(matchTextPool_.size());
    matchTextPool_.insert(matchTextPool_.end(), bytes.begin(), bytes.end());
    return offset;
}

uint32_t ImageBuilder::AddInt32s(const std::vector<int32_t>& entries) {
    const auto index = static_cast<uint32_t>(int32Pool_.size());
    int32Pool_.insert(int32Pool_.end(), entries.begin(), entries.end());
    return index;
}

DbNode ImageBuilder::Bytes(uint16_t id, std::string_view bytes) {
    return MakeNode(NK_BYTES, AddText(bytes), KeyCount(id, Count(bytes.size())));
}

// A NUL is appended after the text and counted, so "A\xE9" is stored as 3 bytes with count 3.
DbNode ImageBuilder::WideText(uint16_t id, std::string_view text) {
    const uint32_t offset = AddText(text);
    AddText(std::string_view("\0", 1));
    return MakeNode(NK_WIDE_TEXT, offset, KeyCount(id, Count(text.size() + 1)));
}

// INT8 and UINT8 entries share the text pool, one byte per entry, with the pool offset as operand.
DbNode ImageBuilder::SmallIntegers(uint8_t kind, uint16_t id, const std::vector<uint8_t>& bytes) {
    const auto offset = static_cast<uint32_t>(textPool_.size());
    textPool_.insert(textPool_.end(), bytes.begin(), bytes.end());
    return MakeNode(kind, offset, KeyCount(id, Count(bytes.size())));
}

DbNode ImageBuilder::Int8s(uint16_t id, const std::vector<uint8_t>& bytes) {
    return SmallIntegers(NK_INT8, id, bytes);
}

DbNode ImageBuilder::Uint8s(uint16_t id, const std::vector<uint8_t>& bytes) {
    return SmallIntegers(NK_UINT8, id, bytes);
}

// The operand is an entry index into the 16-bit pool, not a byte offset.
DbNode ImageBuilder::Int16Leaf(uint8_t kind, uint16_t id, const std::vector<uint16_t>& entries) {
    const auto index = static_cast<uint32_t>(int16Pool_.size());
    int16Pool_.insert(int16Pool_.end(), entries.begin(), entries.end());
    return MakeNode(kind, index, KeyCount(id, Count(entries.size())));
}

DbNode ImageBuilder::Int16s(uint16_t id, const std::vector<uint16_t>& entries) {
    return Int16Leaf(NK_INT16, id, entries);
}

DbNode ImageBuilder::Uint16s(uint16_t id, const std::vector<uint16_t>& entries) {
    return Int16Leaf(NK_UINT16, id, entries);
}

DbNode ImageBuilder::Int32s(uint16_t id, const std::vector<int32_t>& entries) {
    return MakeNode(NK_INT32, AddInt32s(entries), KeyCount(id, Count(entries.size())));
}

// A computed leaf stores nothing; its operand is 0 and the selector sits where other leaves keep
// their count.
DbNode ImageBuilder::Computed(uint16_t id, uint16_t selector) {
    return MakeNode(NK_COMPUTED, 0, KeyCount(id, selector));
}

DbNode ImageBuilder::Container(uint8_t kind, uint16_t key, const std::vector<DbNode>& children) {
    // The key field holds whatever the kind reads: a slot, a guard key, a number or a system value
    // id.
    return MakeNode(kind, AddAll(children), KeyCount(key, Count(children.size())));
}

DbNode ImageBuilder::Sequence(const std::vector<DbNode>& children) {
    return Container(NK_SEQUENCE, 0, children);
}

DbNode ImageBuilder::GuardedList(uint16_t slot, const std::vector<DbNode>& children) {
    return Container(NK_GUARDED_LIST, slot, children);
}

DbNode ImageBuilder::Guard(uint16_t key, const std::vector<DbNode>& children) {
    return Container(NK_GUARD, key, children);
}

DbNode ImageBuilder::SwitchValue(uint16_t slot, const std::vector<DbNode>& cases) {
    return Container(NK_SWITCH_VALUE, slot, cases);
}

DbNode ImageBuilder::SwitchString(uint16_t slot, const std::vector<DbNode>& cases) {
    return Container(NK_SWITCH_STRING, slot, cases);
}

DbNode ImageBuilder::SwitchPrinterData(uint16_t number, const std::vector<DbNode>& cases) {
    return Container(NK_SWITCH_PRINTER_DATA, number, cases);
}

DbNode ImageBuilder::SwitchSystem(uint16_t systemValueId, const std::vector<DbNode>& cases) {
    return Container(NK_SWITCH_SYSTEM, systemValueId, cases);
}

DbNode ImageBuilder::SwitchMasked(uint16_t slot, uint32_t mask, const std::vector<DbNode>& cases) {
    // The cases are stored first, then a mask node naming the first case and carrying the mask;
    // the switch names that mask node and the case count.
    const uint32_t maskNode = Add(MakeNode(NK_MASK, AddAll(cases), mask));
    return MakeNode(NK_SWITCH_MASKED, maskNode, KeyCount(slot, Count(cases.size())));
}

DbNode ImageBuilder::Case(uint32_t value, DbNode target) {
    // The target is stored in the table, and the full 32-bit value takes the node's third field.
    return MakeNode(NK_CASE, Add(target), value);
}

DbNode ImageBuilder::Default(DbNode target) { return MakeNode(NK_CASE_DEFAULT, Add(target), 0); }

DbNode ImageBuilder::Range(int32_t low, int32_t high, DbNode target) {
    // Low and high go to the Int32 pool as two adjacent entries, and the case refers to the first
    // of them.
    const uint32_t pair = AddInt32s({low, high});
    return MakeNode(NK_CASE_RANGE, Add(target), pair);
}

DbNode ImageBuilder::CaseString(std::string_view text, DbNode target) {
    // The match text is wrapped in a bytes node with key 0 and stored before the target, so the
    // text node precedes the target in the table.
    const uint32_t textNode =
        Add(MakeNode(NK_BYTES, AddMatchText(text), KeyCount(0, Count(text.size()))));
    return MakeNode(NK_CASE_STRING, Add(target), textNode);
}

// Entries are only appended, so a repeated ID keeps every entry in insertion order.
void ImageBuilder::IndexNode(uint16_t id, uint32_t node) {
    ids_.push_back(id);
    idNodes_.push_back(node);
}

// Counts come from the vector sizes at this moment; nodes added later are not seen by an image
// already taken.
DatabaseImage ImageBuilder::Image() const {
    DatabaseImage image{};
    image.nodes = DataOrNull(nodes_);
    image.nodeCount = NodeCount();
    image.ids = DataOrNull(ids_);
    image.idNodes = DataOrNull(idNodes_);
    image.idCount = static_cast<uint32_t>(ids_.size());
    image.textPool = DataOrNull(textPool_);
    image.textPoolSize = static_cast<uint32_t>(textPool_.size());
    image.matchTextPool = DataOrNull(matchTextPool_);
    image.matchTextPoolSize = static_cast<uint32_t>(matchTextPool_.size());
    image.int16Pool = DataOrNull(int16Pool_);
    image.int16Count = static_cast<uint32_t>(int16Pool_.size());
    image.int32Pool = DataOrNull(int32Pool_);
    image.int32Count = static_cast<uint32_t>(int32Pool_.size());
    return image;
}

}  // namespace xrb::test
