// The plain Drv items: paper geometry, print modes and the remaining items, read through the Drv
// accessor as stored (the composite IDs have tables of their own).
#include <algorithm>
#include <iterator>
#include <string>

#include "tests/content/case_tables.h"

namespace xrb::test {

namespace {

// IDs of the paper-block items that this file asks under a name; other IDs appear as plain
// literals in the cases.
constexpr uint32_t kPrintableSize = 4097;
constexpr uint32_t kPrintableOffset = 4098;
constexpr uint32_t kPaperSize = 4099;
constexpr uint32_t kUserPrintableArea = 4100;
constexpr uint32_t kResolution = 4104;
constexpr uint32_t kPrintableArea = 4146;
constexpr uint32_t kPageLength = 4147;

// Value slot of the paper code. Paper and UserPaper put the code here, so their contexts reach at
// least slot 28.
constexpr size_t kPaperCode = 28;
constexpr int32_t kFullHeight = 278;  // the slot-5 code printed without top and bottom margin
// Paper code of the user-defined size. It has no row in kPaperSizes, so PaperSizeOf answers {0, 0}
// for it, and ListedPapers appends it by hand.
constexpr int32_t kUserPaper = 256;

// Takes int64_t, so signed slot values and unsigned IDs such as 0x1FFF both print as plain
// decimal.
std::string Num(int64_t value) { return std::to_string(value); }

// The paper block reads value slot 28 and, in most guards, value slot 5.
std::vector<int32_t> Paper(int32_t code, int32_t slot5) {
    return Slots({{kPaperCode, code}, {5, slot5}});
}

// The user-defined paper: value slots 29 and 30 hold its width and height.
std::vector<int32_t> UserPaper(int32_t width, int32_t height, int32_t slot5) {
    return Slots({{kPaperCode, kUserPaper}, {5, slot5}, {29, width}, {30, height}});
}

// Copies the given cases to the end in their order; that order later fixes each case's index in
// its test name.
void Append(std::vector<QueryCase>& cases, std::vector<QueryCase> more) {
    cases.insert(cases.end(), more.begin(), more.end());
}

// ---- paper geometry ----------------------------------------------------------------------------

// One row of the paper block, in the order of the rows: its code, the attribute word that list
// type 28 gives it, its extra value (which the paper lists answer as extra1) and its size.
struct PaperSize {
    // Paper code as stored in value slot 28. Each code appears in one row only, and PaperSizeOf
    // returns the first match.
    int32_t code;
    int32_t attribute;
    int32_t extra;
    // Width comes before height, in the order the 4099 answer lists them.
    int32_t width;
    int32_t height;
};

// ListedPapers keeps this row order. Example: code 9 answers 4099 with 21000, 29700 at both slot-5
// values that AddPaperSizes tries.
constexpr PaperSize kPaperSizes[] = {
    {11, 0x3D92, 15712, 14800, 21000},  {9, 0x3D90, 15710, 21000, 29700},   {8, 0x3D8E, 15708, 29700, 42000},
    {13, 0x3D97, 15717, 18200, 25700},  {12, 0x3D95, 15715, 25700, 36400},  {1, 0x3D87, 15701, 21590, 27940},
    {5, 0x3D8B, 15705, 21590, 35560},   {3, 0x3D99, 15719, 27940, 43180},   {260, 0x3DA4, 15730, 24130, 10477},
    {261, 0x3DA5, 15731, 22000, 11000}, {272, 0x3DAD, 15739, 22860, 33782}, {273, 0x3DAE, 15740, 22270, 35560},
    {275, 0x3DB0, 15742, 11960, 21590}, {66, 0x3D8D, 15707, 42000, 59400},  {257, 0x3D94, 15714, 36400, 51500},
    {24, 0x3DB1, 15743, 43180, 55880},  {262, 0x3DA6, 15732, 34290, 43180}, {274, 0x3DAF, 15741, 32900, 48300},
};
// The user-defined size's row, the last of the paper block: its size is the caller's.
constexpr int32_t kUserPaperAttribute = 0x3D80;
constexpr int32_t kUserPaperExtra = 15744;

// One printable layout of a paper: the slot-5 code asked with, the printable size, the printable
// offset (top, left) and the page length in 1/60 inch.
struct PrintableLayout {
    // A paper code from kPaperSizes, excluding those in kCodesWithoutPrintableArea.
    int32_t code;
    // kFullHeight selects the layout without top and bottom margin. Code 1 and, per the rows
    // below, any other code select the margin layout; code 275 is the exception, with one layout
    // for every code.
    int32_t slot5;
    int32_t width;
    int32_t height;
    int32_t top;
    int32_t left;
    int32_t pageLength;
};

// Example for code 9: the full-height row keeps the paper height 29700 with top 0 and page length
// 702, and the margin row gives 28900 with top 300 and page length 683. Both rows have width
// 20320, which is 21000 less 680, and left 340. Codes 1, 5, 260 and 261 use left 640 in their
// margin rows, and codes 272 and 273 use top 2794 with left 508.
constexpr PrintableLayout kLayouts[] = {
    {11, kFullHeight, 14120, 21000, 0, 340, 497},  {11, 1, 14120, 20200, 300, 340, 478},
    {9, kFullHeight, 20320, 29700, 0, 340, 702},   {9, 1, 20320, 28900, 300, 340, 683},
    {8, kFullHeight, 28956, 42000, 0, 340, 993},   {8, 1, 28956, 41200, 300, 340, 974},
    {13, kFullHeight, 17520, 25700, 0, 340, 608},  {13, 1, 17520, 24900, 300, 340, 589},
    {12, kFullHeight, 25020, 36400, 0, 340, 860},  {12, 1, 25020, 35600, 300, 340, 841},
    {1, kFullHeight, 20910, 27940, 0, 340, 660},   {1, 1, 20320, 27140, 300, 640, 642},
    {5, kFullHeight, 20910, 35560, 0, 340, 840},   {5, 1, 20320, 34760, 300, 640, 822},
    {3, kFullHeight, 27260, 43180, 0, 340, 1020},  {3, 1, 27260, 42380, 300, 340, 1002},
    {260, kFullHeight, 23450, 10477, 0, 340, 248}, {260, 1, 22850, 9677, 300, 640, 229},
    {261, kFullHeight, 21320, 11000, 0, 340, 260}, {261, 1, 20720, 10200, 300, 640, 241},
    {272, kFullHeight, 22180, 33782, 0, 340, 798}, {272, 1, 21844, 28194, 2794, 508, 666},
    {273, kFullHeight, 21590, 35560, 0, 340, 840}, {273, 1, 21254, 29972, 2794, 508, 708},
    // Any other slot-5 code takes the margin layout.
    {9, 383, 20320, 28900, 300, 340, 683},         {1, 9999, 20320, 27140, 300, 640, 642},
    {260, 0, 22850, 9677, 300, 640, 229},
    // 275 has one layout for every slot-5 code.
    {275, kFullHeight, 10944, 16002, 2794, 508, 378}, {275, 1, 10944, 16002, 2794, 508, 378},
};

// Papers of kPaperSizes with no row in kLayouts. Their printable size, offset and page length are
// not found, and ListedPapers marks them as not printable.
constexpr int32_t kCodesWithoutPrintableArea[] = {66, 257, 24, 262, 274};

// The page-format command of a printable layout, after its header 1B 28 70 08 00: page length,
// 0, printable width, 0 or 7. No accessor answers it alone; the command set 4121 holds it.
struct PageFormatCommandRow {
    int32_t code;
    int32_t slot5;
    // The eight bytes after the header, which PageFormatCommand appends to it.
    uint8_t command[8];
};

// Only the listed code and slot-5 pairs have a command. PageFormatCommand answers empty for any
// other pair, such as code 9 at slot 5 = 383, even though kLayouts has that layout.
constexpr PageFormatCommandRow kPageFormatCommands[] = {
    {9, 1, {0x02, 0xAB, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x00}},
    {9, kFullHeight, {0x02, 0xBE, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x00}},
    {1, 1, {0x02, 0x82, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x07}},
    {272, 1, {0x02, 0x9A, 0x00, 0x00, 0x02, 0x04, 0x00, 0x00}},
    {275, 1, {0x01, 0x7A, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00}},
};

// The stored size does not depend on slot 5. Every paper is therefore asked at kFullHeight and at
// 1 with the same expected answer, so the 18 rows give 36 cases.
void AddPaperSizes(std::vector<QueryCase>& cases) {
    for (const PaperSize& paper : kPaperSizes) {
        for (int32_t slot5 : {kFullHeight, 1}) {
            cases.push_back({"paper size of " + Num(paper.code) + " at slot 5 = " + Num(slot5),
                             kPaperSize, Paper(paper.code, slot5), {}, DBR_OK,
                             Ints({paper.width, paper.height})});
        }
    }
}

// Four cases per layout row. 4100 is not found for any stored paper; only the user-defined size
// answers it.
void AddPrintableLayouts(std::vector<QueryCase>& cases) {
    for (const PrintableLayout& layout : kLayouts) {
        const std::string where = " of " + Num(layout.code) + " at slot 5 = " + Num(layout.slot5);
        const std::vector<int32_t> values = Paper(layout.code, layout.slot5);
        Append(cases, {
            {"printable size" + where, kPrintableSize, values, {}, DBR_OK,
             Ints({layout.width, layout.height})},
            {"printable offset" + where, kPrintableOffset, values, {}, DBR_OK,
             Ints({layout.top, layout.left})},
            {"page length" + where, kPageLength, values, {}, DBR_OK, Ints({layout.pageLength})},
            {"no user printable area" + where, kUserPrintableArea, values, {}, DBR_NOT_FOUND, {}},
        });
    }
}

// Asked at slot 5 = 1 only, and all four items must be not found.
void AddPapersWithoutLayout(std::vector<QueryCase>& cases) {
    for (int32_t code : kCodesWithoutPrintableArea) {
        const std::string where = " of " + Num(code);
        const std::vector<int32_t> values = Paper(code, 1);
        Append(cases, {
            {"no printable size" + where, kPrintableSize, values, {}, DBR_NOT_FOUND, {}},
            {"no printable offset" + where, kPrintableOffset, values, {}, DBR_NOT_FOUND, {}},
            {"no page length" + where, kPageLength, values, {}, DBR_NOT_FOUND, {}},
            {"no user printable area" + where, kUserPrintableArea, values, {}, DBR_NOT_FOUND, {}},
        });
    }
}

// The user-defined size computes its values when asked; they read value slots 29 and 30, so a
// context of 31 values is needed. A computed value is sized before the context is looked at.
void AddUserPaper(std::vector<QueryCase>& cases) {
    // A 21000 by 29700 user paper at slot 5 = 1, the size of stored code 9. Its page lengths, 683
    // here and 702 at kFullHeight, match code 9's rows. Heights at or below the 800 taken by the
    // margins still answer: 800 gives 0 and 700 gives 1030. The last two cases leave slot 30 out
    // and expect DBR_NO_VALUE_PARAM for 4100 and 4147, even though slot 28 holds the user code.
    const std::vector<int32_t> a4 = UserPaper(21000, 29700, 1);
    // 4100 answers left, width, top, height, unlike 4098's top, left. Width is the paper width
    // less 680, capped at 28956: 21000 gives 20320, 29636 gives exactly 28956, and 29637 would
    // give 28957 but stays at 28956. With margins the height is less 800, so 29700 gives 28900 and
    // 59400 gives 58600. The case that ignores slot 5 keeps those margins even at kFullHeight.
    Append(cases, {
        {"user paper has no stored size", kPaperSize, a4, {}, DBR_NOT_FOUND, {}},
        {"user paper has no printable size", kPrintableSize, a4, {}, DBR_NOT_FOUND, {}},
        {"user paper has no printable offset", kPrintableOffset, a4, {}, DBR_NOT_FOUND, {}},
        {"user printable area 210 x 297", kUserPrintableArea, a4, {}, DBR_OK,
         Ints({340, 20320, 300, 28900})},
        {"user printable area ignores slot 5", kUserPrintableArea,
         UserPaper(21000, 29700, kFullHeight), {}, DBR_OK, Ints({340, 20320, 300, 28900})},
        {"user printable area at the widest unlimited width", kUserPrintableArea,
         UserPaper(29636, 29700, 1), {}, DBR_OK, Ints({340, 28956, 300, 28900})},
        {"user printable area limited in width", kUserPrintableArea, UserPaper(29637, 29700, 1), {},
         DBR_OK, Ints({340, 28956, 300, 28900})},
        {"user printable area of a wide paper", kUserPrintableArea, UserPaper(42000, 59400, 1), {},
         DBR_OK, Ints({340, 28956, 300, 58600})},
        {"user page length full height", kPageLength, UserPaper(21000, 29700, kFullHeight), {},
         DBR_OK, Ints({702})},
        {"user page length with margins", kPageLength, a4, {}, DBR_OK, Ints({683})},
        {"user page length of height 800", kPageLength, UserPaper(21000, 800, 1), {}, DBR_OK,
         Ints({0})},
        {"user page length below the margins wraps", kPageLength, UserPaper(21000, 700, 1), {},
         DBR_OK, Ints({1030})},
        {"user printable area needs 31 values", kUserPrintableArea,
         Slots({{kPaperCode, kUserPaper}, {29, 21000}}), {}, DBR_NO_VALUE_PARAM, {}},
        {"user page length needs 31 values", kPageLength,
         Slots({{kPaperCode, kUserPaper}, {29, 21000}}), {}, DBR_NO_VALUE_PARAM, {}},
    });
}

// 4146 computes the printable area of any paper from value slots 25, 26 and 5.
void AddPrintableArea(std::vector<QueryCase>& cases) {
    // Puts the width and height in slots 25 and 26 and the margin choice in slot 5; slot 28 is
    // left unset.
    const auto sized = [](int32_t width, int32_t height, int32_t slot5) {
        return Slots({{25, width}, {26, height}, {5, slot5}});
    };
    // 4146 answers left, width, top, height. Width is the paper width less 680 with no cap: 42000
    // gives 41320, where 4100 stops at 28956. kFullHeight keeps the full height with top 0, while
    // 1 takes 800 off with top 300. A code 9 in slot 28 changes nothing: 14800 by 21000 still
    // gives 14120 by 20200 from slots 25 and 26, not code 9's 20320 by 28900.
    Append(cases, {
        {"printable area full height", kPrintableArea, sized(21000, 29700, kFullHeight), {}, DBR_OK,
         Ints({340, 20320, 0, 29700})},
        {"printable area with margins", kPrintableArea, sized(21000, 29700, 1), {}, DBR_OK,
         Ints({340, 20320, 300, 28900})},
        {"printable area is not limited in width", kPrintableArea, sized(42000, 59400, 1), {}, DBR_OK,
         Ints({340, 41320, 300, 58600})},
        {"printable area ignores the paper code", kPrintableArea,
         Slots({{25, 14800}, {26, 21000}, {5, 1}, {kPaperCode, 9}}), {}, DBR_OK,
         Ints({340, 14120, 300, 20200})},
        {"printable area needs 27 values", kPrintableArea, Slots({{25, 21000}, {5, 1}}), {},
         DBR_NO_VALUE_PARAM, {}},
        {"printable area without values", kPrintableArea, {}, {}, DBR_NO_VALUE_PARAM, {}},
    });
}

// The paper size needs only slot 28, so a context holding just code 9 answers 21000, 29700. The
// cases expect the code to be compared as a whole signed 32-bit value, so 0x10009 and -9 miss code
// 9's row. Codes 2 and 0 and the slot-5 code 279 have no row at all.
void AddPaperBlockEdges(std::vector<QueryCase>& cases) {
    Append(cases, {
        {"paper size at the fewest values", kPaperSize, Slots({{kPaperCode, 9}}), {}, DBR_OK,
         Ints({21000, 29700})},
        {"paper size needs slot 28", kPaperSize, Slots({{5, 1}}, 28), {}, DBR_NO_VALUE_PARAM, {}},
        {"printable size needs slot 28", kPrintableSize, Slots({{5, 1}}, 28), {},
         DBR_NO_VALUE_PARAM, {}},
        {"paper size without values", kPaperSize, {}, {}, DBR_NO_VALUE_PARAM, {}},
        {"paper code without a guard", kPaperSize, Paper(2, 1), {}, DBR_NOT_FOUND, {}},
        {"paper code 0", kPrintableSize, Paper(0, 1), {}, DBR_NOT_FOUND, {}},
        {"a slot-5 code is no paper code", kPaperSize, Paper(279, 1), {}, DBR_NOT_FOUND, {}},
        {"paper code 9 in the upper half-word", kPaperSize, Paper(0x10000 + 9, 1), {},
         DBR_NOT_FOUND, {}},
        {"paper code -9", kPaperSize, Paper(-9, 1), {}, DBR_NOT_FOUND, {}},
    });
}

// These items are asked with no values at all, so an answer here shows the item reads no value
// slot.
void AddPaperItems(std::vector<QueryCase>& cases) {
    Append(cases, {
        {"4101", 4101, {}, {}, DBR_OK, Ints({29700, 58420})},
        {"4102", 4102, {}, {}, DBR_OK, Ints({10000, 10000})},
        {"4132", 4132, {}, {}, DBR_OK, Ints({42000, 59400})},
        {"4169", 4169, {}, {}, DBR_OK, Ints({16402, 16645})},
        {"4128 pairing slots", 4128, {}, {}, DBR_OK, Ints({0, 28, 5, 1, 5, 28})},
    });
}

// 4129 and 4130 pair paper codes and slot-5 codes: slot 0 = 1 asks the paper codes of a slot-5
// code, slot 0 = 0 the slot-5 codes of a paper code.
void AddPairings(std::vector<QueryCase>& cases) {
    // Slot 0 picks the direction: bySlot5 sets 1 together with a slot-5 code, and byPaper sets 0
    // together with a paper code.
    const auto bySlot5 = [](int32_t slot5) { return Slots({{0, 1}, {5, slot5}}); };
    const auto byPaper = [](int32_t code) { return Slots({{0, 0}, {kPaperCode, code}}); };
    // 4129 pairs 275 with 279, and 4130 pairs 260 and 261 with 263 and 275 with 279. A 4129 answer
    // starts with 1 before the code, while a 4130 answer lists codes only. Slot 0 = 2 is not
    // found, and the last case, a context of the single value 2, shows it is rejected before slot
    // 5 or 28 is read.
    Append(cases, {
        {"4129 papers of 279", 4129, bySlot5(279), {}, DBR_OK, Ints({1, 275})},
        {"4129 slot-5 codes of 275", 4129, byPaper(275), {}, DBR_OK, Ints({1, 279})},
        {"4129 papers of 263", 4129, bySlot5(263), {}, DBR_NOT_FOUND, {}},
        {"4129 slot-5 codes of 260", 4129, byPaper(260), {}, DBR_NOT_FOUND, {}},
        {"4130 papers of 263", 4130, bySlot5(263), {}, DBR_OK, Ints({260, 261})},
        {"4130 papers of 279", 4130, bySlot5(279), {}, DBR_OK, Ints({275})},
        {"4130 slot-5 codes of 260", 4130, byPaper(260), {}, DBR_OK, Ints({263})},
        {"4130 slot-5 codes of 261", 4130, byPaper(261), {}, DBR_OK, Ints({263})},
        {"4130 slot-5 codes of 275", 4130, byPaper(275), {}, DBR_OK, Ints({279})},
        {"4130 papers of 278", 4130, bySlot5(278), {}, DBR_NOT_FOUND, {}},
        {"4130 slot-5 codes of 9", 4130, byPaper(9), {}, DBR_NOT_FOUND, {}},
        {"4130 direction 2", 4130, Slots({{0, 2}, {5, 263}, {kPaperCode, 260}}), {}, DBR_NOT_FOUND,
         {}},
        {"4129 direction 2", 4129, Slots({{0, 2}, {5, 279}, {kPaperCode, 275}}), {}, DBR_NOT_FOUND,
         {}},
        // Slot 0 = 1 reads slot 5 only (six values suffice); slot 0 = 0 reads slot 28.
        {"4130 papers need slot 5", 4130, Slots({{0, 1}}, 5), {}, DBR_NO_VALUE_PARAM, {}},
        {"4130 slot-5 codes need slot 28", 4130, Slots({{0, 0}, {5, 263}}, 28), {},
         DBR_NO_VALUE_PARAM, {}},
        {"4129 slot-5 codes need slot 28", 4129, Slots({{0, 0}}, 28), {}, DBR_NO_VALUE_PARAM, {}},
        {"4129 without values", 4129, {}, {}, DBR_NO_VALUE_PARAM, {}},
        {"4130 direction 2 reads nothing more", 4130, {2}, {}, DBR_NOT_FOUND, {}},
    });
}

// ---- print modes -------------------------------------------------------------------------------

// One slot-8 branch of the print-mode block: slot 4, the slot-5 codes sharing it, slot 8, the
// values of 4117 and 4152, the slot-6 values allowed and the resolution (both directions alike).
struct PrintMode {
    // Value of slot 4, the outermost setting of the block.
    int32_t slot4;
    // Slot-5 codes that share this branch; each one gets its own cases.
    std::vector<int32_t> slot5s;
    int32_t slot8;
    // Expected 4117 answer, which does not depend on slot 6.
    std::vector<int64_t> numbers;
    std::vector<int64_t> pair;
    // Slot-6 values that get the resolution. Slot 6 = 0 and any value left out are not found; the
    // "slot 6 beyond the row" case shows this for 1 under 4/0/1/5.
    std::vector<int32_t> slot6s;
    int32_t resolution;
};

// Built once, on the first call, as a function-local static and returned by reference. Example row
// {4, {1, 278}, 5, ...}: at slot 4 = 4, slot 5 = 1 or 278 and slot 8 = 5, 4117 answers 5, 0, 0, 0
// and 4152 answers 33, 177, and slot 6 = 2 or 3 gives resolution 180, 180.
const std::vector<PrintMode>& PrintModes() {
    static const std::vector<PrintMode> modes = {
        {4, {1, 278}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 720},
        {4, {1, 278}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {4, {1, 278}, 4, {4, 4, 0, 0}, {33, 177}, {1, 2, 3}, 360},
        {4, {1, 278}, 5, {5, 0, 0, 0}, {33, 177}, {2, 3}, 180},
        {4, {271}, 1, {0, 1, 0, 0}, {33, 161}, {1, 3}, 720},
        {4, {271}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 720},
        {4, {271}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {4, {277, 279}, 1, {0, 1, 0, 0}, {33, 161}, {1, 3}, 720},
        {4, {277, 279}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 720},
        {4, {277, 279}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {4, {276}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 720},
        {4, {276}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {4, {273, 258}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {4, {2}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {4, {2}, 4, {0, 4, 0, 0}, {33, 161}, {1, 3}, 360},
        {4, {263}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 720},
        {4, {263}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {4, {263}, 4, {4, 4, 0, 0}, {33, 161}, {1, 2, 3}, 360},
        {4, {383}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 720},
        {4, {383}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {4, {383}, 4, {4, 4, 0, 0}, {33, 161}, {1, 2, 3}, 360},
        {6, {1, 278}, 1, {0, 1, 0, 0}, {33, 161}, {1, 3}, 720},
        {6, {1, 278}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 360},
        {6, {1, 278}, 4, {4, 4, 0, 0}, {33, 161}, {1, 2, 3}, 360},
        {6, {1, 278}, 5, {5, 0, 0, 0}, {33, 161}, {2, 3}, 180},
        {6, {271}, 1, {0, 1, 0, 0}, {33, 161}, {1, 3}, 720},
        {6, {271}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 360},
        {6, {277, 279}, 1, {0, 1, 0, 0}, {33, 161}, {1, 3}, 720},
        {6, {277, 279}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 360},
        {6, {276}, 1, {0, 1, 0, 0}, {33, 161}, {1, 3}, 720},
        {6, {276}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 360},
        {6, {273, 258}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {6, {2}, 3, {0, 3, 0, 0}, {33, 161}, {1, 3}, 360},
        {6, {2}, 4, {0, 4, 0, 0}, {33, 161}, {1, 3}, 360},
        {6, {263}, 1, {0, 1, 0, 0}, {33, 161}, {1, 3}, 720},
        {6, {263}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 360},
        {6, {263}, 4, {4, 4, 0, 0}, {33, 161}, {1, 2, 3}, 360},
        {6, {383}, 1, {0, 1, 0, 0}, {33, 161}, {1, 3}, 720},
        {6, {383}, 2, {0, 2, 0, 0}, {33, 161}, {1, 3}, 360},
        {6, {383}, 4, {4, 4, 0, 0}, {33, 161}, {1, 2, 3}, 360},
    };
    return modes;
}

// Arguments follow the order in which the block reads its slots: 4, 9, 5, 8, 6.
std::vector<int32_t> Mode(int32_t slot4, int32_t slot9, int32_t slot5, int32_t slot8, int32_t slot6) {
    return Slots({{4, slot4}, {9, slot9}, {5, slot5}, {8, slot8}, {6, slot6}});
}

// Appends one Ints encoding per value, in order; an empty list gives empty bytes.
Bytes IntList(const std::vector<int64_t>& values) {
    Bytes out;
    for (int64_t value : values) out = Concat({out, Ints({value})});
    return out;
}

// Every slot-4, slot-9, slot-5 and slot-8 combination: 4117 and 4152 whatever slot 6 holds, the
// resolution for each allowed slot-6 value and none for slot 6 = 0. Ten values are the fewest
// the block needs.
void AddPrintModes(std::vector<QueryCase>& cases) {
    for (const PrintMode& mode : PrintModes()) {
        for (int32_t slot5 : mode.slot5s) {
            // The table has no slot-9 column, so each row expects the same answers at slot 9 = 0
            // and 1; slot 9 = 2 is not found.
            for (int32_t slot9 : {0, 1}) {
                const std::string where = " at " + Num(mode.slot4) + "/" + Num(slot9) + "/" +
                                          Num(slot5) + "/" + Num(mode.slot8);
                // 4117 and 4152 are asked at slot 6 = 0, which has no resolution, so that they
                // show they ignore slot 6.
                Append(cases, {
                    {"4117" + where, 4117, Mode(mode.slot4, slot9, slot5, mode.slot8, 0), {}, DBR_OK,
                     IntList(mode.numbers)},
                    {"4152" + where, 4152, Mode(mode.slot4, slot9, slot5, mode.slot8, 0), {}, DBR_OK,
                     IntList(mode.pair)},
                    {"no resolution for slot 6 = 0" + where, kResolution,
                     Mode(mode.slot4, slot9, slot5, mode.slot8, 0), {}, DBR_NOT_FOUND, {}},
                });
                // Each allowed slot-6 value answers the row's resolution twice, once per
                // direction.
                for (int32_t slot6 : mode.slot6s) {
                    cases.push_back({"resolution" + where + "/" + Num(slot6), kResolution,
                                     Mode(mode.slot4, slot9, slot5, mode.slot8, slot6), {}, DBR_OK,
                                     Ints({mode.resolution, mode.resolution})});
                }
            }
        }
    }
}

// The 4/0/1/5 row allows slot 6 = 2 and 3, so slot 6 = 1 finds no resolution while 4117 under the
// same settings still answers. Missing values fail in reading order: slot 4 first, then slot 9
// once slot 4 matches. Slot 4 = 5 ends the search as not found before slot 9 is read, and an extra
// slot such as 28 does not disturb a match.
void AddPrintModeEdges(std::vector<QueryCase>& cases) {
    Append(cases, {
        // Settings without a branch.
        {"slot 8 not listed for 4/1", 4117, Mode(4, 0, 1, 1, 1), {}, DBR_NOT_FOUND, {}},
        {"slot 8 not listed for 6/1", 4117, Mode(6, 0, 1, 3, 1), {}, DBR_NOT_FOUND, {}},
        {"slot 8 not listed for 4/273", kResolution, Mode(4, 1, 273, 2, 1), {}, DBR_NOT_FOUND, {}},
        {"slot 5 without a case", 4117, Mode(4, 0, 3, 2, 1), {}, DBR_NOT_FOUND, {}},
        {"slot 5 = 262 has no case", 4152, Mode(6, 0, 262, 2, 1), {}, DBR_NOT_FOUND, {}},
        {"slot 9 = 2", 4117, Mode(4, 2, 1, 2, 1), {}, DBR_NOT_FOUND, {}},
        {"slot 4 = 5", kResolution, Mode(5, 0, 1, 2, 1), {}, DBR_NOT_FOUND, {}},
        {"slot 6 beyond the row", kResolution, Mode(4, 0, 1, 5, 1), {}, DBR_NOT_FOUND, {}},
        {"4117 of the same row", 4117, Mode(4, 0, 1, 5, 1), {}, DBR_OK, Ints({5, 0, 0, 0})},
        // Slots are read in nesting order: 4, 9, 5, 8, 6.
        {"print modes without values", 4117, {}, {}, DBR_NO_VALUE_PARAM, {}},
        {"print modes need slot 4", 4117, Slots({}, 4), {}, DBR_NO_VALUE_PARAM, {}},
        {"print modes need slot 9 once slot 4 matched", 4117, Slots({{4, 4}, {5, 1}, {8, 2}}, 9),
         {}, DBR_NO_VALUE_PARAM, {}},
        {"slot 4 = 5 reads no further slot", kResolution, Slots({{4, 5}}), {}, DBR_NOT_FOUND, {}},
        {"resolution read past settings", kResolution,
         Slots({{4, 6}, {9, 1}, {5, 383}, {8, 4}, {6, 2}, {kPaperCode, 9}}), {}, DBR_OK,
         Ints({360, 360})},
    });
}

// The slot-4 block: 4154 and, by slot 9, 4103.
void AddSlot4Block(std::vector<QueryCase>& cases) {
    // 4154 answers slot 4 itself for 4 and 6. 4103 depends only on slot 9, giving 24 for 0 and 8
    // for 1 under either slot-4 value. 0x10004 is not taken as 4.
    Append(cases, {
        {"4154 at slot 4 = 4", 4154, Slots({{4, 4}}), {}, DBR_OK, Ints({4})},
        {"4154 at slot 4 = 6", 4154, Slots({{4, 6}}), {}, DBR_OK, Ints({6})},
        {"4103 at 4/0", 4103, Slots({{4, 4}, {9, 0}}), {}, DBR_OK, Ints({24})},
        {"4103 at 4/1", 4103, Slots({{4, 4}, {9, 1}}), {}, DBR_OK, Ints({8})},
        {"4103 at 6/0", 4103, Slots({{4, 6}, {9, 0}}), {}, DBR_OK, Ints({24})},
        {"4103 at 6/1", 4103, Slots({{4, 6}, {9, 1}}), {}, DBR_OK, Ints({8})},
        {"4103 at slot 9 = 2", 4103, Slots({{4, 4}, {9, 2}}), {}, DBR_NOT_FOUND, {}},
        {"4103 at slot 4 = 5", 4103, Slots({{4, 5}, {9, 1}}), {}, DBR_NOT_FOUND, {}},
        {"4154 at slot 4 = 5", 4154, Slots({{4, 5}}), {}, DBR_NOT_FOUND, {}},
        {"4154 at slot 4 = 0x10004", 4154, Slots({{4, 0x10004}}), {}, DBR_NOT_FOUND, {}},
        {"4154 needs slot 4", 4154, Slots({}, 4), {}, DBR_NO_VALUE_PARAM, {}},
        {"4103 needs slot 9", 4103, Slots({{4, 6}}, 9), {}, DBR_NO_VALUE_PARAM, {}},
    });
}

// The ESC "(l" head: 4143 under slot 7 = 7, by slot 20.
void AddEscLHead(std::vector<QueryCase>& cases) {
    // 4143 answers only under slot 7 = 7, by slot 20: 1 gives 21051, 21052 and 2 gives 21053,
    // 21054. Under slot 7 = 1 slot 20 is never read, so a context that lacks it is not found
    // rather than short of a value.
    Append(cases, {
        {"4143 at slot 20 = 1", 4143, Slots({{7, 7}, {20, 1}}), {}, DBR_OK, Ints({21051, 21052})},
        {"4143 at slot 20 = 2", 4143, Slots({{7, 7}, {20, 2}}), {}, DBR_OK, Ints({21053, 21054})},
        {"4143 at slot 20 = 3", 4143, Slots({{7, 7}, {20, 3}}), {}, DBR_NOT_FOUND, {}},
        {"4143 at slot 7 = 1", 4143, Slots({{7, 1}, {20, 1}}), {}, DBR_NOT_FOUND, {}},
        {"4143 at slot 7 = 0x10007", 4143, Slots({{7, 0x10007}, {20, 1}}), {}, DBR_NOT_FOUND, {}},
        {"4143 needs slot 7", 4143, Slots({}, 7), {}, DBR_NO_VALUE_PARAM, {}},
        {"4143 needs slot 20 under slot 7 = 7", 4143, Slots({{7, 7}}, 20), {}, DBR_NO_VALUE_PARAM,
         {}},
        {"4143 reads no slot 20 under slot 7 = 1", 4143, Slots({{7, 1}}), {}, DBR_NOT_FOUND, {}},
    });
}

// The ESC "(l" parameter block: 4141 by slot-5 code. Nine guards pass a switch on the paper code
// before their 4141 leaf, so they need 29 values; 279 and 278 do not.
void AddEscLParameters(std::vector<QueryCase>& cases) {
    // These nine codes all answer 21001, 21002 with paper code 9 in slot 28. They fail with
    // DBR_NO_VALUE_PARAM when slot 28 is left out.
    for (int32_t slot5 : {1, 271, 277, 276, 273, 258, 2, 263, 383}) {
        Append(cases, {
            {"4141 at slot 5 = " + Num(slot5), 4141, Paper(9, slot5), {}, DBR_OK,
             Ints({21001, 21002})},
            {"4141 at slot 5 = " + Num(slot5) + " needs slot 28", 4141, Slots({{5, slot5}}, 28), {},
             DBR_NO_VALUE_PARAM, {}},
        });
    }
    // Paper 272 under 263 gives the same answer, and 279 answers with no slot 28 at all. 278, the
    // same number as kFullHeight, answers the single value 21003 whatever the paper. 262 is not
    // found.
    Append(cases, {
        {"4141 at slot 5 = 263 on paper 272", 4141, Paper(272, 263), {}, DBR_OK, Ints({21001, 21002})},
        {"4141 at slot 5 = 279", 4141, Slots({{5, 279}}), {}, DBR_OK, Ints({21001, 21002})},
        {"4141 at slot 5 = 278", 4141, Slots({{5, kFullHeight}}), {}, DBR_OK, Ints({21003})},
        {"4141 at slot 5 = 278 under all settings", 4141, Paper(273, kFullHeight), {}, DBR_OK,
         Ints({21003})},
        {"4141 at slot 5 = 262", 4141, Paper(9, 262), {}, DBR_NOT_FOUND, {}},
        {"4141 needs slot 5", 4141, Slots({}, 5), {}, DBR_NO_VALUE_PARAM, {}},
    });
}

// 4135 and 4134 by slot-5 code, under slot 7 = 7 only.
struct Slot7Numbers {
    int32_t slot5;
    int32_t first;   // 4135
    int32_t second;  // 4134
};

// Eleven codes. 4135 gives 21022 for 1, 271, 258 and 2 and 21021 for the rest; 4134 gives 21013
// for 273, 263, 383 and 278 and 21011 for the rest.
constexpr Slot7Numbers kSlot7Numbers[] = {
    {1, 21022, 21011},   {271, 21022, 21011}, {258, 21022, 21011}, {2, 21022, 21011},
    {277, 21021, 21011}, {276, 21021, 21011}, {279, 21021, 21011}, {273, 21021, 21013},
    {263, 21021, 21013}, {383, 21021, 21013}, {278, 21021, 21013},
};

void AddSlot7Numbers(std::vector<QueryCase>& cases) {
    for (const Slot7Numbers& row : kSlot7Numbers) {
        // Slot 7 = 7 is set in every context, since under slot 7 = 1 the items are not found.
        const std::vector<int32_t> values = Slots({{5, row.slot5}, {7, 7}});
        Append(cases, {
            {"4135 at slot 5 = " + Num(row.slot5), 4135, values, {}, DBR_OK, Ints({row.first})},
            {"4134 at slot 5 = " + Num(row.slot5), 4134, values, {}, DBR_OK, Ints({row.second})},
        });
    }
    // Slot 5 is read first: an unknown code such as 9999 is not found before slot 7 is read, while
    // a known code with slot 7 left out needs that value.
    Append(cases, {
        {"4134 at slot 7 = 1", 4134, Slots({{5, 273}, {7, 1}}), {}, DBR_NOT_FOUND, {}},
        {"4135 at slot 5 = 3", 4135, Slots({{5, 3}, {7, 7}}), {}, DBR_NOT_FOUND, {}},
        {"4134 needs slot 7", 4134, Slots({{5, 273}}, 7), {}, DBR_NO_VALUE_PARAM, {}},
        {"4134 needs slot 5", 4134, Slots({}, 5), {}, DBR_NO_VALUE_PARAM, {}},
        {"4135 reads no slot 7 for an unknown code", 4135, Slots({{5, 9999}}), {}, DBR_NOT_FOUND, {}},
    });
}

// 4105, 4161 and 4158 by slots 4, 9 and 19 (4105 also 18).
void AddSlot19Lists(std::vector<QueryCase>& cases) {
    // Arguments are in slot order 4, 9, 19, 18, so at(4, 0, 0, 3) means slot 4 = 4, slot 9 = 0,
    // slot 19 = 0 and slot 18 = 3.
    const auto at = [](int32_t slot4, int32_t slot9, int32_t slot19, int32_t slot18) {
        return Slots({{4, slot4}, {9, slot9}, {19, slot19}, {18, slot18}});
    };
    // The two 4158 lists differ only in every fourth value: 3, 3, 3 in the marked list against 0,
    // 0, 2.
    const Bytes list4158Marked = Ints({0, 17402, 2102, 3, 1, 17403, 2103, 3, 2, 17404, 2104, 3});
    const Bytes list4158 = Ints({0, 17402, 2102, 0, 1, 17403, 2103, 0, 2, 17404, 2104, 2});
    // 4105 at slot 9 = 0 and slot 19 = 0 depends on slot 18: 3 gives the list with four leading
    // zeros, while 0 and -3 give all ones before -1. Slot 19 = 1 gives 1, 1, 1, 1, 1, 1, 0, 0, -1
    // whatever slot 18 holds, and slot 9 = 1 needs no slot 19, so ten values suffice. 4161 answers
    // only at slot 9 = 0 and slot 19 = 1. 4158 is marked only there under slot 4 = 4 or 6; every
    // other setting, even slot 4 = 5 or -4, gets the plain list.
    Append(cases, {
        {"4105 at 4/0/0/3", 4105, at(4, 0, 0, 3), {}, DBR_OK, Ints({0, 0, 0, 0, 1, 1, 1, 0, -1})},
        {"4105 at 6/0/0/3", 4105, at(6, 0, 0, 3), {}, DBR_OK, Ints({0, 0, 0, 0, 1, 1, 1, 0, -1})},
        {"4105 at 4/0/0/0", 4105, at(4, 0, 0, 0), {}, DBR_OK, Ints({1, 1, 1, 1, 1, 1, 1, 1, -1})},
        {"4105 at 6/0/0/-3", 4105, at(6, 0, 0, -3), {}, DBR_OK, Ints({1, 1, 1, 1, 1, 1, 1, 1, -1})},
        {"4105 at 4/0/1", 4105, at(4, 0, 1, 3), {}, DBR_OK, Ints({1, 1, 1, 1, 1, 1, 0, 0, -1})},
        {"4105 at 6/0/1", 4105, at(6, 0, 1, 0), {}, DBR_OK, Ints({1, 1, 1, 1, 1, 1, 0, 0, -1})},
        {"4105 at 4/1", 4105, at(4, 1, 0, 3), {}, DBR_OK, Ints({0, 0, 0, 0, 1, 0, 0, 0, -1})},
        {"4105 at 6/1", 4105, at(6, 1, 1, 0), {}, DBR_OK, Ints({0, 0, 0, 0, 1, 0, 0, 0, -1})},
        {"4105 at 4/1 with ten values", 4105, Slots({{4, 4}, {9, 1}}), {}, DBR_OK,
         Ints({0, 0, 0, 0, 1, 0, 0, 0, -1})},
        {"4105 at 4/0/1 with twenty values", 4105, Slots({{4, 4}, {19, 1}}), {}, DBR_OK,
         Ints({1, 1, 1, 1, 1, 1, 0, 0, -1})},
        {"4105 at 4/0/0 with twenty values", 4105, Slots({{4, 4}, {19, 0}}), {}, DBR_OK,
         Ints({1, 1, 1, 1, 1, 1, 1, 1, -1})},
        {"4105 at 4/0/2", 4105, at(4, 0, 2, 3), {}, DBR_NOT_FOUND, {}},
        {"4105 at 4/2", 4105, at(4, 2, 0, 3), {}, DBR_NOT_FOUND, {}},
        {"4105 at slot 4 = 5", 4105, at(5, 0, 0, 3), {}, DBR_NOT_FOUND, {}},
        {"4105 needs slot 9", 4105, Slots({{4, 4}}, 9), {}, DBR_NO_VALUE_PARAM, {}},
        {"4105 needs slot 19", 4105, Slots({{4, 4}}, 19), {}, DBR_NO_VALUE_PARAM, {}},

        {"4161 at 4/0/1", 4161, at(4, 0, 1, 0), {}, DBR_OK, Ints({16, 3, 17, 1, 18, 1})},
        {"4161 at 6/0/1", 4161, at(6, 0, 1, 3), {}, DBR_OK, Ints({16, 3, 17, 1, 18, 1})},
        {"4161 at 4/0/0", 4161, at(4, 0, 0, 0), {}, DBR_NOT_FOUND, {}},
        {"4161 at 6/1/1", 4161, at(6, 1, 1, 0), {}, DBR_NOT_FOUND, {}},
        {"4161 at slot 4 = 5", 4161, at(5, 0, 1, 0), {}, DBR_NOT_FOUND, {}},
        {"4161 needs slot 19", 4161, Slots({{4, 6}}, 19), {}, DBR_NO_VALUE_PARAM, {}},

        {"4158 at 4/0/1", 4158, at(4, 0, 1, 0), {}, DBR_OK, list4158Marked},
        {"4158 at 6/0/1", 4158, at(6, 0, 1, 0), {}, DBR_OK, list4158Marked},
        {"4158 at 4/0/0", 4158, at(4, 0, 0, 0), {}, DBR_OK, list4158},
        {"4158 at 6/0/7", 4158, at(6, 0, 7, 0), {}, DBR_OK, list4158},
        {"4158 at 4/1", 4158, at(4, 1, 1, 0), {}, DBR_OK, list4158},
        {"4158 at 6/3", 4158, Slots({{4, 6}, {9, 3}}), {}, DBR_OK, list4158},
        {"4158 at slot 4 = 5", 4158, Slots({{4, 5}}), {}, DBR_OK, list4158},
        {"4158 at slot 4 = -4", 4158, Slots({{4, -4}}), {}, DBR_OK, list4158},
        {"4158 needs slot 4", 4158, Slots({}, 4), {}, DBR_NO_VALUE_PARAM, {}},
        {"4158 needs slot 9 at slot 4 = 4", 4158, Slots({{4, 4}}, 9), {}, DBR_NO_VALUE_PARAM, {}},
        {"4158 needs slot 19 at 4/0", 4158, Slots({{4, 4}}, 19), {}, DBR_NO_VALUE_PARAM, {}},
    });
}

// 4136 and 4138: 1 for their slot-5 codes, 0 for every other.
void AddSlot5Flags(std::vector<QueryCase>& cases) {
    // 4136 is 1 only for 258 and 273, and 4138 is 1 only for 278. Unknown, zero and negative codes
    // answer 0, not an error.
    Append(cases, {
        {"4136 at slot 5 = 258", 4136, Slots({{5, 258}}), {}, DBR_OK, Ints({1})},
        {"4136 at slot 5 = 273", 4136, Slots({{5, 273}}), {}, DBR_OK, Ints({1})},
        {"4136 at slot 5 = 1", 4136, Slots({{5, 1}}), {}, DBR_OK, Ints({0})},
        {"4136 at slot 5 = 278", 4136, Slots({{5, 278}}), {}, DBR_OK, Ints({0})},
        {"4136 at slot 5 = 9999", 4136, Slots({{5, 9999}}), {}, DBR_OK, Ints({0})},
        {"4136 needs slot 5", 4136, Slots({}, 5), {}, DBR_NO_VALUE_PARAM, {}},
        {"4138 at slot 5 = 278", 4138, Slots({{5, 278}}), {}, DBR_OK, Ints({1})},
        {"4138 at slot 5 = 279", 4138, Slots({{5, 279}}), {}, DBR_OK, Ints({0})},
        {"4138 at slot 5 = 0", 4138, Slots({{5, 0}}), {}, DBR_OK, Ints({0})},
        {"4138 at slot 5 = -278", 4138, Slots({{5, -278}}), {}, DBR_OK, Ints({0})},
        {"4138 needs slot 5", 4138, Slots({}, 5), {}, DBR_NO_VALUE_PARAM, {}},
    });
}

// ---- the two records of 4166 -------------------------------------------------------------------

constexpr size_t kRecordSize = 533;
// Copied byte by byte into the start of both records; the values are stored as int and narrowed in
// Record.
constexpr int kRecordStart[] = {0x15, 0x02, 0x0A, 0x28, 0x80, 0x04, 0x01, 0x02, 0x03, 0x05, 0x01,
                                0x02, 0x02, 0x02, 0x03, 0x02, 0x03, 0x03, 0x02, 0x03, 0x02};
// Where the records differ, the last byte aside.
constexpr size_t kRecordDifferences[] = {40,  75,  76,  77,  81,  133, 158, 159,
                                         160, 162, 163, 166, 167, 168, 169, 170,
                                         171, 174, 175, 176, 231, 232, 233, 237};

// The stored records: the fixed start and last byte, zero elsewhere, and in record B a 1 where
// the records differ.
Bytes Record(bool recordB) {
    // All 533 bytes start at zero. The 24 difference positions lie between 40 and 237, clear of
    // the 21 start bytes and the last byte.
    Bytes record(kRecordSize, 0);
    for (size_t i = 0; i < std::size(kRecordStart); ++i) record[i] = static_cast<uint8_t>(kRecordStart[i]);
    if (recordB) {
        for (size_t position : kRecordDifferences) record[position] = 1;
    }
    // Set last, so the final byte tells the records apart whatever the loops wrote.
    record[kRecordSize - 1] = recordB ? 0xB2 : 0x42;
    return record;
}

void AddRecords(std::vector<QueryCase>& cases) {
    // Record A's codes. Record B is expected for 2 and 271 and also for 0 and 9999.
    for (int32_t slot5 : {1, 262, 263, 275, 383, 278}) {
        cases.push_back({"record A at slot 5 = " + Num(slot5), 4166, Slots({{5, slot5}}), {}, DBR_OK,
                         Record(false)});
    }
    for (int32_t slot5 : {2, 271, 0, 9999}) {
        cases.push_back({"record B at slot 5 = " + Num(slot5), 4166, Slots({{5, slot5}}), {}, DBR_OK,
                         Record(true)});
    }
    cases.push_back({"records need slot 5", 4166, Slots({}, 5), {}, DBR_NO_VALUE_PARAM, {}});
}

// ---- constants and IDs without an entry --------------------------------------------------------

void AddConstants(std::vector<QueryCase>& cases) {
    // Answers fixed by ID. The last case repeats 4145 with paper settings and a string to show
    // that the answer does not change.
    Append(cases, {
        {"4106", 4106, {}, {}, DBR_OK, Ints({1})},
        {"4107 list slots", 4107, {}, {}, DBR_OK, Ints({4, 5, 7, 8, 6})},
        {"4127 colour profile", 4127, {}, {}, DBR_OK, Wide("vxrxprn.icm")},
        {"4131 starting settings", 4131, {}, {}, DBR_OK,
         Ints({4, 4, 5, 1, 7, 7, 8, 4, 18, 0, 17, 2})},
        {"4133", 4133, {}, {}, DBR_OK, Ints({3})},
        {"4139", 4139, {}, {}, DBR_OK, Ints({21001, 21002, 21003, 21011, 21013, 21021, 21022})},
        {"4140", 4140, {}, {}, DBR_OK, Ints({21031, 21041, 21042, 21051, 21052, 21053, 21054})},
        {"4142", 4142, {}, {}, DBR_OK, Ints({21041, 21042})},
        {"4145", 4145, {}, {}, DBR_OK, Ints({17810})},
        {"4149 library file", 4149, {}, {}, DBR_OK, Wide("vxmop32.dll")},
        {"4151", 4151, {}, {}, DBR_OK, Ints({1})},
        {"4153", 4153, {}, {}, DBR_OK, Ints({110})},
        {"4155 library file", 4155, {}, {}, DBR_OK, Wide("vxmd232.dll")},
        {"4157", 4157, {}, {}, DBR_OK, Ints({59})},
        {"4159", 4159, {}, {}, DBR_OK,
         Ints({1, 15601, 1, 14, 2, 15602, 2, 18, 3, 15605, 3, 22})},
        {"4162 table file", 4162, {}, {}, DBR_OK, Wide("vxb_1100.tbl")},
        {"4163 is negative", 4163, {}, {}, DBR_OK, Raw({0xFE, 0xFF, 0xFF, 0xFF})},
        {"4168 library file", 4168, {}, {}, DBR_OK, Wide("vxmrh32.dll")},
        {"4145 under settings", 4145, Paper(9, 1), {"SSR"}, DBR_OK, Ints({17810})},
    });
}

void AddIdsWithoutEntry(std::vector<QueryCase>& cases) {
    // IDs in the gaps between the ones answered here and just past them, plus 0x1100 and 0x1FFF.
    // Each must give DBR_NO_ENTRY, which differs from the DBR_NOT_FOUND of an item whose guards
    // match nothing.
    for (uint32_t id : {4137u, 4144u, 4148u, 4150u, 4156u, 4160u, 4164u, 4165u, 4167u, 4170u,
                        0x1100u, 0x1FFFu}) {
        cases.push_back({"no entry for " + Num(id), id, Paper(9, 1), {}, DBR_NO_ENTRY, {}});
    }
}

}  // namespace

// One entry per kPaperSizes row, in row order, then the user-defined size as the 19th. An entry is
// printable unless its code is in kCodesWithoutPrintableArea.
std::vector<ListedPaper> ListedPapers() {
    std::vector<ListedPaper> papers;
    for (const PaperSize& paper : kPaperSizes) {
        const bool printable = std::find(std::begin(kCodesWithoutPrintableArea), std::end(kCodesWithoutPrintableArea),
                                         paper.code) == std::end(kCodesWithoutPrintableArea);
        papers.push_back({paper.code, paper.attribute, paper.extra, printable});
    }
    papers.push_back({kUserPaper, kUserPaperAttribute, kUserPaperExtra, true});
    return papers;
}

// The first row with the code wins; an unknown code, the user code 256 included, gives {0, 0}.
PaperDimensions PaperSizeOf(int32_t code) {
    for (const PaperSize& paper : kPaperSizes) {
        if (paper.code == code) return {paper.width, paper.height};
    }
    return {0, 0};
}

// Prepends the five-byte header to the row's eight bytes, 13 bytes in all; a pair without a row
// gives empty bytes.
Bytes PageFormatCommand(int32_t code, int32_t slot5) {
    for (const PageFormatCommandRow& row : kPageFormatCommands) {
        if (row.code == code && row.slot5 == slot5)
            return Concat({Raw({0x1B, 0x28, 0x70, 0x08, 0x00}), Bytes(std::begin(row.command), std::end(row.command))});
    }
    return {};
}

// Call order fixes each case's index, which CaseName puts into the test name, so reordering these
// calls renames the Drv tests.
std::vector<QueryCase> DrvCases() {
    std::vector<QueryCase> cases;
    AddPaperSizes(cases);
    AddPrintableLayouts(cases);
    AddPapersWithoutLayout(cases);
    AddUserPaper(cases);
    AddPrintableArea(cases);
    AddPaperBlockEdges(cases);
    AddPaperItems(cases);
    AddPairings(cases);
    AddPrintModes(cases);
    AddPrintModeEdges(cases);
    AddSlot4Block(cases);
    AddEscLHead(cases);
    AddEscLParameters(cases);
    AddSlot7Numbers(cases);
    AddSlot19Lists(cases);
    AddSlot5Flags(cases);
    AddRecords(cases);
    AddConstants(cases);
    AddIdsWithoutEntry(cases);
    return cases;
}

}  // namespace xrb::test
