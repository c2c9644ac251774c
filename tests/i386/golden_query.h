// The lines of the golden files (tests/golden), asked of an i386 DLL under the CPU emulator. Each
// line names a query's settings as the options of `xrbq --space` and its answer as that run wrote
// it: status, size word and value (or the value's FNV-1a checksum above 32 bytes). A query is
// asked as xrbq asked it: on the clock and locale of the settings space, with the size protocol
// of a caller that does not know the size.
#pragma once

#include <string>

#include "tests/i386/guest_library.h"

namespace xrb::i386 {

struct GoldenLine {
    std::string options;   // the ID and the settings, as xrbq options
    std::string expected;  // the answer, as written after "=>"
};

GoldenLine SplitGoldenLine(const std::string& line);

// The DLL's answer to the query `options` names, written as a golden line writes it, with every
// fault of the calls and anything they left allocated or open appended.
std::string AnswerText(GuestLibrary& library, const std::string& options);

}  // namespace xrb::i386
