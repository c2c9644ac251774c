// Content coverage: which source lines of a library's content any setting of the settings space
// reaches. A line no setting reaches is dead content, unless its source marks it
// "# unreached: <reason>".
#pragma once

#include <ostream>

#include "tools/xrbq/request.h"

namespace xrb::xrbq {

// Walks every ID of the library (or the ID given) under every point of its settings space and
// prints one line per source line that holds a node: reached, unreached on purpose (with the
// reason), or dead content (with the items it lies in); then the totals. Returns 1 when a line is
// dead content or marked unreached although a setting reaches it, 0 otherwise.
int RunCoverage(const Request& request, std::ostream& out, std::ostream& errors);

}  // namespace xrb::xrbq
