// The checks between parts of the content that must agree: the attribute lists and the trees
// they describe, the print modes the command sets and colour records answer and the lists that
// offer them, and each source and the database it answers.
#pragma once

#include "tools/xrbc/diagnostics.h"
#include "tools/xrbc/syntax_tree.h"

namespace xrbc {

// Every code a list offers can be completed by the list query and answered by the trees on its
// slot, and every print mode answered is offered. Call on a source that passed CheckSource.
void CheckListAgreement(const Source& source, Diagnostics& diagnostics);

// Each source answers the IDs of its own database only, internal IDs aside. A file names its
// database in a `database` statement or by its name (pa.xrb: PA).
void CheckDatabases(const Source& source, Diagnostics& diagnostics);

}  // namespace xrbc
