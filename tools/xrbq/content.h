// The content of one library as xrbq reads it: the compiled image (from the image module built
// next to the library) and, for every node, where in the content source it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/model_constants.h"
#include "engine/image.h"
#include "queries/side_tables.h"
#include "tools/loader/library.h"

namespace xrb::xrbq {

struct NodeOrigin {
    std::string file;
    uint32_t line = 0;
    std::string item;  // the item the node was laid out in
};

// A source line the content marks as reached by no setting on purpose.
struct UnreachedLine {
    std::string file;
    uint32_t line = 0;
    std::string reason;
};

class Content {
public:
    // The image module of the library at `libraryPath`: libxrbq_image_<name>.so in the same folder
    // for lib<name>.so. Throws std::runtime_error when there is none.
    static Content ForLibrary(const std::string& libraryPath);
    // Any image, without a node map (the tests' hand-made images); `image` must outlive it.
    static Content ForImage(const DatabaseImage& image, bool kernelMode);
    const DatabaseImage& image() const { return *image_; }
    // The kernel-mode library holds the colour tables; its system switch always reads measurement system 1.
    bool kernelMode() const { return kernelMode_; }

    // "drv.xrb:123", or "node 123" when the node map does not know the node.
    std::string Where(uint32_t node) const;
    // The IdIndex entry of `id`.
    std::optional<uint32_t> StartNode(uint16_t id) const;
    // Every ID of the IdIndex, in its order.
    std::vector<uint16_t> IndexedIds() const;
    // Where each node came from, by node index, as the node map says (empty without one).
    const std::vector<NodeOrigin>& origins() const { return origins_; }
    const std::vector<UnreachedLine>& unreachedLines() const { return unreached_; }

private:
    Content() = default;

    std::shared_ptr<void> module_;
    const DatabaseImage* image_ = nullptr;
    std::vector<NodeOrigin> origins_;
    std::vector<UnreachedLine> unreached_;
    bool kernelMode_ = false;
};

}  // namespace xrb::xrbq
