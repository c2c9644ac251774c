// The content case tables, one function per database (each in its own *_cases.cpp).
#pragma once

#include <vector>

#include "tests/content/query_case.h"

namespace xrb::test {

std::vector<QueryCase> RootCases();
std::vector<QueryCase> DrvCases();  // plain Drv items: geometry, print modes, remaining items
std::vector<QueryCase> LMCases();
std::vector<QueryCase> MntCases();
std::vector<QueryCase> PACases();
std::vector<QueryCase> SMCases();

// A paper code as the paper lists 4112 and 4113 name it: the paper block's codes in the order of
// its rows, the user-defined size last; `printable` when the paper has a printable area (4112
// names only those).
struct ListedPaper {
    int32_t code;
    int32_t attribute;  // its attribute word in list type 28
    int32_t extra;      // its extra value, which the lists answer as extra1
    bool printable;
};
std::vector<ListedPaper> ListedPapers();

// The paper size (4099) that the Drv case table gives a paper code; {0, 0} for a code it does not
// hold.
struct PaperDimensions {
    int32_t width;   // in 0.01 mm
    int32_t height;
};
PaperDimensions PaperSizeOf(int32_t code);

// The page-format command ESC "(p" of a paper's printable layout under a slot-5 code, header
// included; empty for a layout the Drv case table does not hold.
Bytes PageFormatCommand(int32_t code, int32_t slot5);

}  // namespace xrb::test
