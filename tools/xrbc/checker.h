// The checking pass between parsing and layout: the mistakes that the syntax allows but the
// engine would answer wrongly, as errors and as named warnings.
#pragma once

#include "common/model_constants.h"
#include "tools/xrbc/diagnostics.h"
#include "tools/xrbc/syntax_tree.h"

namespace xrbc {

// The deepest path the engine is built for: node 0 to a leaf, case and mask nodes not counted.
inline constexpr int kMaxPathNodes = static_cast<int>(xrb::kMaxPathNodes);

// Checks a resolved source (see resolver.h). Every finding is reported; the source is fit for
// layout when no error was.
void CheckSource(const Source& source, Diagnostics& diagnostics);

// The database whose accessor accepts an ID, or null when none does.
const char* DatabaseOfId(uint32_t id);

}  // namespace xrbc
