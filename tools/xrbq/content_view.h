// The content of a library for a person: an item's tree (indented text or Graphviz DOT) and the
// list of every ID with its database, its kind of answer and the slots its walk reads.
#pragma once

#include <cstdint>
#include <string>

#include "tools/loader/library.h"
#include "tools/xrbq/content.h"
#include "tools/xrbq/trace.h"

namespace xrb::xrbq {

// The tree of `id`, keeping only the paths that lead to a leaf for it; a composite ID shows the
// trees of the IDs and pieces it asks.
std::string RenderTree(const Content& content, tools::DatabaseName database, uint16_t id);
std::string RenderDot(const Content& content, tools::DatabaseName database, uint16_t id);

// One line per ID. `environment` is what the settings-space walk runs under.
std::string RenderList(const Content& content, const TraceEnvironment& environment, bool json);

}  // namespace xrb::xrbq
