// Bound-checked reads of the DatabaseImage shared by the engine's source files. Every node index
// and every pool range is tested here before anything is read.
#pragma once

#include <stdint.h>

#include "engine/image.h"

namespace xrb {

// Copies node `index` into `node`; false when the NodeTable is absent or the index is past its end.
inline bool ReadNode(const DatabaseImage& image, uint32_t index, DbNode* node) {
    if (image.nodes == nullptr || index >= image.nodeCount) return false;
    *node = image.nodes[index];
    return true;
}

// True when `count` elements from `offset` lie inside a present pool of `poolSize` elements.
// The sum is taken in 64 bits so that no offset can wrap around to look small.
inline bool RangeInPool(const void* pool, uint32_t poolSize, uint64_t offset, uint64_t count) {
    return pool != nullptr && offset + count <= poolSize;
}

// The children of a container or the cases of a switch: `count` nodes from `first`. When they all
// lie inside the NodeTable the table is tested once; otherwise each node is tested as it is
// read, so a node past the table fails only a scan that gets that far.
class ConsecutiveNodes {
public:
    ConsecutiveNodes(const DatabaseImage& image, uint32_t first, uint32_t count)
        : image_(image), first_(first),
          inTable_(image.nodes != nullptr && uint64_t{first} + count <= image.nodeCount) {}

    bool Read(uint32_t i, DbNode* node) const {
        if (inTable_) {
            *node = image_.nodes[first_ + i];
            return true;
        }
        return ReadNode(image_, first_ + i, node);
    }

private:
    const DatabaseImage& image_;
    uint32_t first_;
    bool inTable_;
};

}  // namespace xrb
