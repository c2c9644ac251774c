// Lays out a checked source as the tables of an image and encodes every node.
#pragma once

#include "tools/xrbc/compiled_image.h"
#include "tools/xrbc/syntax_tree.h"

namespace xrbc {

struct BuildOptions {
    bool partial = false;  // allow gaps in the item positions
};

// Lays out the source as an image and checks what only the layout can; throws CompileError.
CompiledImage BuildImage(const Source& source, const BuildOptions& options);

}  // namespace xrbc
