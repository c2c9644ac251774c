// Assembles small DatabaseImages for the engine tests. Node-making calls return the node's two
// words; containers and switches place the nodes they are given consecutively in the table, and
// cases place their target, so a tree is written inside out as nested calls:
//
//   ImageBuilder b;
//   b.Index(kId, b.SwitchValue(0, {b.Case(1, b.Bytes(kId, "one")), b.Default(b.Bytes(kId, "x"))}));
#pragma once

#include <stdint.h>

#include <string_view>
#include <vector>

#include "engine/image.h"

namespace xrb::test {

class ImageBuilder {
public:
    // Node 0 is an empty root sequence, so that every image has a NodeTable.
    ImageBuilder() : nodes_{MakeNode(NK_SEQUENCE, 1, KeyCount(0, 0))} {}

    // Leaves; their data goes to the matching pool.
    DbNode Bytes(uint16_t id, std::string_view bytes);
    DbNode WideText(uint16_t id, std::string_view text);  // the count includes the NUL
    DbNode Int8s(uint16_t id, const std::vector<uint8_t>& bytes);
    DbNode Uint8s(uint16_t id, const std::vector<uint8_t>& bytes);
    DbNode Int16s(uint16_t id, const std::vector<uint16_t>& entries);
    DbNode Uint16s(uint16_t id, const std::vector<uint16_t>& entries);
    DbNode Int32s(uint16_t id, const std::vector<int32_t>& entries);
    DbNode Computed(uint16_t id, uint16_t selector);

    DbNode Sequence(const std::vector<DbNode>& children);
    DbNode GuardedList(uint16_t slot, const std::vector<DbNode>& children);
    DbNode Guard(uint16_t key, const std::vector<DbNode>& children);

    DbNode SwitchValue(uint16_t slot, const std::vector<DbNode>& cases);
    DbNode SwitchString(uint16_t slot, const std::vector<DbNode>& cases);
    DbNode SwitchPrinterData(uint16_t number, const std::vector<DbNode>& cases);
    DbNode SwitchSystem(uint16_t systemValueId, const std::vector<DbNode>& cases);
    DbNode SwitchMasked(uint16_t slot, uint32_t mask, const std::vector<DbNode>& cases);

    DbNode Case(uint32_t value, DbNode target);
    DbNode Default(DbNode target);
    DbNode Range(int32_t low, int32_t high, DbNode target);
    DbNode CaseString(std::string_view text, DbNode target);

    // Raw access for malformed images.
    uint32_t Add(DbNode node);
    uint32_t AddAll(const std::vector<DbNode>& nodes);  // index of the first
    void Set(uint32_t index, DbNode node) { nodes_[index] = node; }
    uint32_t NodeCount() const { return static_cast<uint32_t>(nodes_.size()); }
    uint32_t AddText(std::string_view bytes);       // TextPool offset
    uint32_t AddMatchText(std::string_view bytes);  // MatchTextPool offset
    uint32_t AddInt32s(const std::vector<int32_t>& entries);  // Int32Pool index

    // IdIndex entries: `start` is placed in the table, or an existing node is named.
    void Index(uint16_t id, DbNode start) { IndexNode(id, Add(start)); }
    void IndexNode(uint16_t id, uint32_t node);

    // The image points into this builder, which must outlive it. Empty tables are absent (null).
    DatabaseImage Image() const;

private:
    DbNode Container(uint8_t kind, uint16_t key, const std::vector<DbNode>& children);
    DbNode SmallIntegers(uint8_t kind, uint16_t id, const std::vector<uint8_t>& bytes);
    DbNode Int16Leaf(uint8_t kind, uint16_t id, const std::vector<uint16_t>& entries);

    std::vector<DbNode> nodes_;
    std::vector<uint16_t> ids_;
    std::vector<uint32_t> idNodes_;
    std::vector<uint8_t> textPool_;
    std::vector<uint8_t> matchTextPool_;
    std::vector<uint16_t> int16Pool_;
    std::vector<int32_t> int32Pool_;
};

}  // namespace xrb::test
