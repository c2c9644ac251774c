// The settings space run against the built libraries: every answer as one line (the golden
// files), each checked against the traced walk; and the same space asked of two builds.
#pragma once

#include <ostream>

#include "tools/loader/library.h"
#include "tools/xrbq/request.h"

namespace xrb::xrbq {

// Prints one line per (ID, settings): the ID, the settings as xrbq options, the status, the size
// and the bytes (or a checksum of a longer value). Every answer is also traced; a trace that
// differs from the library is reported on `errors`. Returns the exit code.
int RunSpace(const Request& request, std::ostream& out, std::ostream& errors);

// Prints every (ID, settings) whose answer differs between the request's library and
// `request.otherLibrary`, both answers decoded. Returns 0 when none differ, 1 otherwise.
int RunDiff(const Request& request, std::ostream& out, std::ostream& errors);

// The request with the clock and locale of a settings-space walk where it gives none.
Request SpaceBase(const Request& request);

// The library the request names, by kind or by file.
tools::Library OpenLibrary(const LibraryChoice& choice);

}  // namespace xrb::xrbq
