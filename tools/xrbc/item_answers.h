// The per-item answers of the attribute lists, found ahead of time: for each leaf of a tree list
// that asks about its items, the integer each asked ID answers for each item, wherever the walk
// of that ask reads nothing but the item's slot.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/image.h"
#include "queries/side_tables.h"
#include "tools/xrbc/compiled_image.h"

namespace xrbc {

struct ItemAnswersSource {
    std::vector<xrb::ItemAnswerRow> rows;
    std::vector<xrb::ItemAnswer> answers;
};

ItemAnswersSource BuildItemAnswers(const CompiledImage& image);

// The tables as C++ definitions, and the side-table field that points at them.
void EmitItemAnswers(std::ostream& out, const ItemAnswersSource& source);
std::string ItemAnswersField(const ItemAnswersSource& source);

}  // namespace xrbc
