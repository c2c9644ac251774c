// The facts about the model that the runtime, the content compiler, the query tool and the tests
// all depend on, written once: the ID blocks of the databases, the internal IDs, the computed-value
// selectors, the scratch-context shapes and the deepest path the content may have.
//
// Everything here is a constant expression, so the two libraries can use it without a static
// constructor or a writable global.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace xrb {

// ---- ID blocks ------------------------------------------------------------------------------

// Inclusive range of item IDs; only the low 16 bits of an ID count.
struct IdRange {
    uint16_t first;
    uint16_t last;

    constexpr bool Holds(uint32_t id) const {
        const uint32_t low = id & 0xFFFFu;
        return low >= first && low <= last;
    }
};

struct IdBlock {
    const char* name;      // as people read it: "Root", "Drv", ...
    IdRange ids;
    const char* accessor;  // the exported accessor; null for the internal block, which has none
};

// One block per database, plus the internal items that only the libraries themselves ask for.
// The order is the order of the IDs, and DatabaseKind indexes it.
enum class DatabaseKind : uint8_t { Root, Drv, LM, Mnt, PA, Internal, SM };

inline constexpr IdBlock kIdBlocks[] = {
    {"Root", {0x0001, 0x0FFF}, "XRB_AccessRootDataBase"},
    {"Drv", {0x1001, 0x1FFF}, "XRB_AccessDrvDataBase"},
    {"LM", {0x2001, 0x2FFF}, "XRB_AccessLMDataBase"},
    {"Mnt", {0x3001, 0x3FFF}, "XRB_AccessMntDataBase"},
    {"PA", {0x4001, 0x4FFF}, "XRB_AccessPADataBase"},
    {"internal", {0x5001, 0x5FFF}, nullptr},
    {"SM", {0x6001, 0x6FFF}, "XRB_AccessSMDataBase"},
};
inline constexpr size_t kIdBlockCount = sizeof(kIdBlocks) / sizeof(kIdBlocks[0]);

constexpr const IdBlock& BlockOf(DatabaseKind database) {
    return kIdBlocks[static_cast<size_t>(database)];
}

// The index in kIdBlocks of the block that holds `id`, or kIdBlockCount when none does.
constexpr size_t BlockIndexOfId(uint32_t id) {
    for (size_t i = 0; i < kIdBlockCount; ++i) {
        if (kIdBlocks[i].ids.Holds(id)) return i;
    }
    return kIdBlockCount;
}

// ---- Internal IDs -----------------------------------------------------------------------------

// The Root item that names the configuration value of each printer-data number.
inline constexpr uint16_t PRINTER_DATA_NAMES_ID = 8;

// Per-item values and default pairs of the attribute lists.
inline constexpr uint16_t LIST4114_DEFAULT_ID = 0x5002;
inline constexpr uint16_t LIST4108_DEFAULT_ID = 0x5003;
inline constexpr uint16_t LIST4110_DEFAULT_ID = 0x5004;
inline constexpr uint16_t LIST4118_DEFAULT_ID = 0x5005;
inline constexpr uint16_t LIST4118_ATTRIBUTE_ID = 0x5006;
inline constexpr uint16_t LIST4118_EXTRA1_ID = 0x5007;
// The key of every printer-command leaf; the command sets evaluate their pieces for it.
inline constexpr uint16_t COMMAND_ID = 0x5008;
inline constexpr uint16_t LIST4108_EXTRA2_ID = 0x500B;
inline constexpr uint16_t LIST4108_EXTRA1_ID = 0x500C;
inline constexpr uint16_t LIST4116_DEFAULT_ID = 0x500D;
inline constexpr uint16_t PAPER_EXTRA1_ID = 0x500E;
// The one system value a system switch can read.
inline constexpr uint16_t MEASUREMENT_SYSTEM_ID = 0x500F;

// Every internal ID the content must answer (the system value is read from the system instead).
inline constexpr uint16_t kContentInternalIds[] = {
    LIST4114_DEFAULT_ID, LIST4108_DEFAULT_ID, LIST4110_DEFAULT_ID, LIST4118_DEFAULT_ID,
    LIST4118_ATTRIBUTE_ID, LIST4118_EXTRA1_ID, COMMAND_ID, LIST4108_EXTRA2_ID,
    LIST4108_EXTRA1_ID, LIST4116_DEFAULT_ID, PAPER_EXTRA1_ID,
};

// ---- Per-item asks of the attribute lists ----------------------------------------------------

// What an attribute list asks about each of its items: the item is set into value slot `slot` of
// a scratch context, and the internal IDs are asked under it, in order.
struct ItemAsks {
    uint16_t slot;
    uint16_t askCount;
    uint16_t ids[2];
};

// The lists whose items come from their own leaf and are asked about, each with its asks. The
// content compiler precomputes the answers for their leaves; the queries ask them.
struct TreeListItemAsks {
    uint16_t listId;
    ItemAsks asks;
};

inline constexpr TreeListItemAsks kTreeListItemAsks[] = {
    {4108, {4, 2, {LIST4108_EXTRA1_ID, LIST4108_EXTRA2_ID}}},
    {4112, {28, 1, {PAPER_EXTRA1_ID, 0}}},
    {4113, {28, 1, {PAPER_EXTRA1_ID, 0}}},
    {4118, {8, 2, {LIST4118_ATTRIBUTE_ID, LIST4118_EXTRA1_ID}}},
};

// The asks of list `listId`; none (no IDs) for a list that asks nothing about its items.
constexpr ItemAsks ItemAsksOfList(uint16_t listId) {
    for (const TreeListItemAsks& list : kTreeListItemAsks) {
        if (list.listId == listId) return list.asks;
    }
    return {0, 0, {0, 0}};
}

// ---- Composite Drv IDs ----------------------------------------------------------------------

// The Drv IDs answered by code rather than by one leaf: the attribute lists lie among the first
// of them, then the command sets, then the colour record.
inline constexpr IdRange kCompositeIds{4108, 4126};
inline constexpr IdRange kCommandSetIds{4120, 4125};
inline constexpr uint16_t COLOUR_RECORD_ID = 4126;
// The paper list, whose items the membership marks of 4113 refer to.
inline constexpr uint16_t PAPER_LIST_ID = 4112;

// ---- Computed values ------------------------------------------------------------------------

// The selector an NK_COMPUTED leaf carries in its count field.
enum ComputedSelector : uint16_t {
    CV_PAGE_FORMAT_COMMAND = 1,  // 13-byte ESC "(p" command for the user-defined paper
    CV_USER_PRINTABLE_AREA = 2,  // 16-byte printable area of the user-defined paper
    CV_PRINTABLE_AREA = 3,       // 16-byte printable area of the current paper
    CV_PAGE_LENGTH = 4,          // 4-byte page length of the user-defined paper, 1/60 inch
    CV_TIME_SET_COMMAND = 5,     // 65-byte command that sets the printer's clock to local time
};

struct ComputedSelectorName {
    ComputedSelector selector;
    const char* name;  // as the content source writes it
};

inline constexpr ComputedSelectorName kComputedSelectorNames[] = {
    {CV_PAGE_FORMAT_COMMAND, "page-format-command"},
    {CV_USER_PRINTABLE_AREA, "user-printable-area"},
    {CV_PRINTABLE_AREA, "printable-area"},
    {CV_PAGE_LENGTH, "page-length"},
    {CV_TIME_SET_COMMAND, "time-set-command"},
};

// The value slots the computed values read; lengths in 0.01 mm.
inline constexpr uint16_t kLayoutSlot = 5;
inline constexpr uint16_t kPaperWidthSlot = 25;
inline constexpr uint16_t kPaperHeightSlot = 26;
inline constexpr uint16_t kUserWidthSlot = 29;
inline constexpr uint16_t kUserHeightSlot = 30;

// The layout code that prints the full height of the sheet, without top and bottom margins.
inline constexpr int32_t kFullHeightLayout = 278;

// Fixed margins in 0.01 mm.
inline constexpr int32_t kLeftMargin = 340;
inline constexpr int32_t kSideMargins = 340 + 340;
inline constexpr int32_t kTopMargin = 300;
inline constexpr int32_t kTopBottomMargins = 300 + 500;

// The widest printable line: 684/60 inch, which is 28956 in 0.01 mm.
inline constexpr uint16_t kMaxPrintableSixtieths = 684;
inline constexpr int32_t kMaxPrintableWidth = 28956;
inline constexpr int32_t kWidestUnlimitedPaper = kMaxPrintableWidth + kSideMargins;

inline constexpr uint32_t kPageFormatSize = 13;
inline constexpr uint32_t kPrintableAreaSize = 16;
inline constexpr uint32_t kPageLengthSize = 4;

// The time-set command as sent to the printer; the placeholder digits are replaced by the local
// time. The terminating zero of the literal is not part of the command.
inline constexpr char kTimeSetTemplate[] =
    "\x1b[K" "\x02\x00" "\x00\x1f"
    "RXLSTART\n"
    "ControlMode=Common\n"
    "SetTime=yyyymmddhhmmss\n"
    "RXLEND\n";
inline constexpr uint32_t kTimeSetSize = sizeof(kTimeSetTemplate) - 1;
inline constexpr uint32_t kTimeDigitsOffset = 43;
inline constexpr uint32_t kTimeDigitsLength = 14;
static_assert(kTimeSetSize == 65);
static_assert(kTimeSetTemplate[kTimeDigitsOffset - 1] == '=');
static_assert(kTimeSetTemplate[kTimeDigitsOffset + kTimeDigitsLength] == '\n');

// ---- Scratch contexts -----------------------------------------------------------------------

struct ScratchShape {
    uint32_t valueSlots;
    uint32_t stringSlots;
};

// The shapes of the scratch contexts, by template number.
inline constexpr ScratchShape kScratchTemplates[] = {
    {1, 1},   // 0: the printer-data switch's name lookup
    {57, 0},  // 1: the attribute-list queries
    {10, 5},  // 2
    {1, 0},   // 3
    {3, 0},   // 4
    {15, 6},  // 5
};
inline constexpr uint32_t kScratchTemplateCount = sizeof(kScratchTemplates) / sizeof(kScratchTemplates[0]);
inline constexpr uint32_t kNameLookupTemplate = 0;
inline constexpr uint32_t kAttributeListTemplate = 1;

// ---- Depth of the content ---------------------------------------------------------------------

// The most nodes a path from node 0 to a leaf may pass, node 0 and the leaf included, case and
// mask nodes not counted. The compiler refuses deeper content; the walk's depth limit is derived
// from it.
inline constexpr uint32_t kMaxPathNodes = 10;

}  // namespace xrb
