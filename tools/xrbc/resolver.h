// Replaces every `use` by the subtree it names, so that a shared subtree is one node reached
// from several places, and rejects subtrees that use themselves. An imported let that nothing uses
// is dropped.
#pragma once

#include "tools/xrbc/diagnostics.h"
#include "tools/xrbc/syntax_tree.h"

namespace xrbc {

// Reports every unknown name and every cycle of lets; the source is fit for the checker only
// when nothing was reported.
void ResolveUses(Source& source, Diagnostics& diagnostics);

}  // namespace xrbc
