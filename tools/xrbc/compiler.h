// The content compiler's stages in order: lexer and parser, resolver, checker, layout.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/xrbc/compiled_image.h"
#include "tools/xrbc/diagnostics.h"
#include "tools/xrbc/layout.h"

namespace xrbc {

struct InputFile {
    std::string path;  // as given, for the diagnostics and the node map
    std::string text;
};

// Compiles the files of one image, read in order as one text. Each stage reports all it finds;
// a stage that reported an error is the last to run. The image when no error was reported.
std::optional<CompiledImage> Compile(const std::vector<InputFile>& files, const BuildOptions& options,
                                     Diagnostics& diagnostics);

}  // namespace xrbc
