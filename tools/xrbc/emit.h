// Writes a compiled image as C++ source for the runtime, and its figures for people and tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/model_constants.h"
#include "tools/xrbc/compiled_image.h"

namespace xrbc {

struct Figures {
    size_t nodes = 0;
    size_t ids = 0;
    size_t idsByDatabase[xrb::kIdBlockCount] = {};  // by the blocks of xrb::kIdBlocks
    size_t textPoolBytes = 0;
    size_t matchTextPoolBytes = 0;
    size_t int16Entries = 0;
    size_t int32Entries = 0;
};

Figures MeasureFigures(const CompiledImage& image);
std::string DescribeFigures(const std::string& imageName, const Figures& figures);
std::string FiguresAsJson(const Figures& figures);

// The node map: for each node index its note and source position, and for each ID its start node.
std::string NodeMapAsJson(const CompiledImage& image);

// Every table of the image as plain text, without the notes, the ascending mark and the IdIndex
// directory included: two images are the same image exactly when these texts are equal.
std::string TablesAsText(const CompiledImage& image);

void EmitImageSource(std::ostream& out, const CompiledImage& image, const std::vector<std::string>& sources);

}  // namespace xrbc
