// The Drv items assembled by code, through both libraries' accessors: attribute lists, command
// sets and colour records. Buffers are filled with a known pattern and followed by guard bytes,
// so every word a query writes, keeps or must not reach is checked. Nothing may stay allocated
// or open after a query.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "tests/content/case_tables.h"
#include "tests/content/library_fixture.h"

namespace xrb::test {
namespace {

// Every buffer byte and guard byte starts as 0xA5, so any byte that differs afterwards was written
// by the query.
constexpr uint8_t kFill = 0xA5;
// A word that keeps what the caller's buffer held (the fill pattern).
constexpr int64_t kKept = 0xA5A5A5A5;
// The size word is preset to this value; reading it back means the query did not write the size
// word.
constexpr uint32_t kUntouchedSize = 0xDEADBEEF;
// Sixteen bytes placed after the size the accessor is told; a write beyond bufferSize changes one
// of them and clears guardIntact.
constexpr uint32_t kGuardBytes = 16;
// The size of a 4126 answer: row A 48 bytes, 40 zero bytes, row C 36 bytes, 48 zero bytes and 20
// kept bytes, 48 + 40 + 36 + 48 + 20 = 192.
constexpr uint32_t kColourBlockSize = 192;

// The expected contents of a buffer that the query must not write at all.
Bytes Untouched(size_t size) { return Bytes(size, kFill); }

// What one call leaves behind: the status, the size word, the bytes it was allowed to write and
// whether the guard survived.
struct Reply {
    int32_t status;
    uint32_t sizeOut;
    Bytes buffer;      // the first bufferSize bytes
    bool guardIntact;  // nothing written behind them
};

// Asks with a filled buffer of `bufferSize` bytes followed by guard bytes.
Reply Ask(const Library& library, uint32_t id, const QueryContext* context, uint32_t bufferSize) {
    // The vector holds the guard bytes too, but the accessor is told only bufferSize.
    Bytes buffer(bufferSize + kGuardBytes, kFill);
    Reply reply{0, kUntouchedSize, {}, true};
    // The library chooses the accessor for this ID, and the ID is passed to it again as the item
    // to look up.
    reply.status = library.accessor(id)(id, context, bufferSize, buffer.data(), &reply.sizeOut);
    reply.buffer.assign(buffer.begin(), buffer.begin() + bufferSize);
    // The guard is intact only if every byte from bufferSize to the end still holds the fill
    // pattern.
    reply.guardIntact = std::all_of(buffer.begin() + bufferSize, buffer.end(), [](uint8_t b) { return b == kFill; });
    return reply;
}

// A sizing call: a null buffer, whatever `bufferSize` says.
Reply AskSize(const Library& library, uint32_t id, const QueryContext* context, uint32_t bufferSize = 4096) {
    Reply reply{0, kUntouchedSize, {}, true};
    // No guard and no buffer are needed here; only the status and the size word matter.
    reply.status = library.accessor(id)(id, context, bufferSize, nullptr, &reply.sizeOut);
    return reply;
}

// The size protocol of one answer: a null buffer and a buffer one byte short give DBR_MORE_DATA
// and the size without writing anything; a buffer of exactly the size receives `expected` and
// nothing behind it. `sizeWordOnOk` is what the size word holds after the answer.
void ExpectAnswer(const Library& library, uint32_t id, const QueryContext* context, const Bytes& expected,
                  uint32_t sizeWordOnOk) {
    SCOPED_TRACE(library.name);
    // The size the caller must learn is the length of the expected bytes.
    const auto size = static_cast<uint32_t>(expected.size());
    const Reply sizing = AskSize(library, id, context);
    EXPECT_EQ(sizing.status, DBR_MORE_DATA);
    EXPECT_EQ(sizing.sizeOut, size);

    // A buffer one byte short must be refused whole: the same size is reported and no partial
    // answer is written.
    const Reply shortBuffer = Ask(library, id, context, size - 1);
    EXPECT_EQ(shortBuffer.status, DBR_MORE_DATA);
    EXPECT_EQ(shortBuffer.sizeOut, size);
    EXPECT_EQ(shortBuffer.buffer, Untouched(size - 1));
    EXPECT_TRUE(shortBuffer.guardIntact);

    // ASSERT, so a failed status stops the check before the buffer and size word of a failed
    // answer are compared.
    const Reply answer = Ask(library, id, context, size);
    ASSERT_EQ(answer.status, DBR_OK);
    // Lists leave the size word alone on success, while command sets and colour records write
    // their size, so each caller passes the value it expects.
    EXPECT_EQ(answer.sizeOut, sizeWordOnOk);
    EXPECT_EQ(answer.buffer, expected);
    EXPECT_TRUE(answer.guardIntact);
    // The three calls together must have released every block they took from the host.
    EXPECT_EQ(xrbhost_live_allocations(), 0);
}

std::vector<const Library*> LibrariesOf(Libraries libraries) {
    // ByDatabase falls out of the switch and gives both libraries, as do composite IDs outside the
    // two single-library cases.
    switch (libraries) {
        case Libraries::KernelOnly: return {&KernelLibrary()};
        case Libraries::UserOnly: return {&UserLibrary()};
        case Libraries::ByDatabase: break;
    }
    return {&KernelLibrary(), &UserLibrary()};
}

// A query that fails: its status, the size word and what the buffer holds afterwards.
struct FailureCase {
    std::string name;
    uint32_t id;
    std::vector<int32_t> values;
    // The size the accessor is told; the buffer also has guard bytes behind it.
    uint32_t bufferSize;
    int32_t status;
    std::optional<Bytes> bufferAfter;  // nullopt: not looked at
    // Unless a case says otherwise, a failure must not write the size word.
    uint32_t sizeAfter = kUntouchedSize;
    Libraries libraries = Libraries::ByDatabase;
};

// Prints a case as its quoted name, so a failure message names the case rather than dumping its
// fields.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class CompositeFailure : public LibraryTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(CompositeFailure, ReportsTheFailureAndWritesOnlyWhatTheStepsBeforeItWrote) {
    const FailureCase& c = GetParam();
    // The failure cases give values only; no strings, printer handle or printer name.
    const ContextHolder context(c.values, {});
    for (const Library* library : LibrariesOf(c.libraries)) {
        SCOPED_TRACE(library->name);
        // A query that fails partway may already have written some words; bufferAfter pins exactly
        // which ones.
        const Reply reply = Ask(*library, c.id, context.get(), c.bufferSize);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.sizeOut, c.sizeAfter);
        if (c.bufferAfter) {
            EXPECT_EQ(reply.buffer, *c.bufferAfter);
        }
        EXPECT_TRUE(reply.guardIntact);
        // Even a failing query must release everything it allocated.
        EXPECT_EQ(xrbhost_live_allocations(), 0);
    }
}

std::string CaseName(const std::string& name) {
    std::string out;
    // Every character that is not a letter or digit becomes an underscore, e.g. "4121 A4" gives
    // "4121_A4", the form test names need.
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// ---------------------------------------------------------------------------------------------
// Attribute lists

// One 20-byte entry: item, attribute, extra1, extra2, defaultMark.
struct Entry {
    // 64-bit fields, so kKept (0xA5A5A5A5, above the largest int32_t) can stand as a value beside
    // small and negative ones.
    int64_t item, attribute, extra1, extra2, defaultMark;
};

// Writes each entry as its five words in the order item, attribute, extra1, extra2, defaultMark,
// 20 bytes per entry.
Bytes Entries(const std::vector<Entry>& entries) {
    Bytes out;
    for (const Entry& e : entries) {
        const Bytes words = Ints({e.item, e.attribute, e.extra1, e.extra2, e.defaultMark});
        out.insert(out.end(), words.begin(), words.end());
    }
    return out;
}

// Slots 4, 9, 5 and 8 of the attribute-list block, in ten value slots.
std::vector<int32_t> ListSlots(int32_t slot4, int32_t slot9, int32_t slot5, int32_t slot8) {
    // Ten value slots, so indexes 0 to 9 exist and slot 9 can be set; every slot not named holds
    // what Slots gives it.
    return Slots({{4, slot4}, {9, slot9}, {5, slot5}, {8, slot8}}, 10);
}

struct ListCase {
    std::string name;
    uint32_t id;
    std::vector<int32_t> values;
    // Expected as the bytes of a buffer that started filled with the pattern, so kKept marks the
    // words the list leaves alone.
    std::vector<Entry> entries;  // as answered into a buffer filled with the pattern
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << '"' << c.name << "\" ID " << c.id; }

class AttributeList : public LibraryTest, public testing::WithParamInterface<ListCase> {};

// The size word is written only with DBR_MORE_DATA; a successful answer leaves it alone.
TEST_P(AttributeList, AnswersItsEntriesAndKeepsTheWordsItDoesNotWrite) {
    // Every list is asked with the full size protocol through both libraries.
    const ListCase& c = GetParam();
    const ContextHolder context(c.values, {});
    for (const Library* library : {&KernelLibrary(), &UserLibrary()})
        ExpectAnswer(*library, c.id, context.get(), Entries(c.entries), kUntouchedSize);
}

// An entry as the steps of its list write it; a word no step writes is nullopt.
struct WrittenEntry {
    int64_t item;
    // nullopt stands for a word that no step of the list writes.
    std::optional<int64_t> attribute, extra1, extra2, defaultMark;
};

// The entries as answered into a buffer filled with the pattern. The spread moves item i from
// word i to the first word of entry i and clears word i, so a word no step writes is 0 among
// words 1 to count - 1 and keeps the caller's bytes after them.
std::vector<Entry> AfterTheSpread(const std::vector<WrittenEntry>& written) {
    // The count of entries decides how many words the spread clears: words 1 to count - 1.
    const size_t count = written.size();
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
        const auto word = [&](size_t field, const std::optional<int64_t>& value) {
            // Word field of entry i is word i * 5 + field overall. With three entries, entry 0's
            // attribute (word 1) and extra1 (word 2) are cleared to 0, while its extra2 (word 3)
            // keeps kKept.
            return value.value_or(i * 5 + field < count ? 0 : kKept);
        };
        const WrittenEntry& w = written[i];
        entries.push_back({w.item, word(1, w.attribute), word(2, w.extra1), word(3, w.extra2), word(4, w.defaultMark)});
    }
    return entries;
}

enum PaperList { kPrintablePapers, kAllPapers };

// The paper lists, from the Drv case table's papers: 4112 names the papers with a printable area,
// 4113 all of them with their membership in 4112 (0 for its codes, 1 for the others). Each entry
// has the code's attribute word and extra value; neither list writes a default mark.
ListCase PaperListCase(PaperList list) {
    // The papers come from the Drv case table, in the paper block's row order with the
    // user-defined size last, so the lists follow that table.
    std::vector<WrittenEntry> written;
    for (const ListedPaper& paper : ListedPapers()) {
        if (list == kAllPapers) {
            // Only 4113 writes extra2, the membership flag: 0 for a paper with a printable area, 1
            // otherwise.
            written.push_back({paper.code, paper.attribute, paper.extra, paper.printable ? 0 : 1, std::nullopt});
        } else if (paper.printable) {
            written.push_back({paper.code, paper.attribute, paper.extra, std::nullopt, std::nullopt});
        }
    }
    // 4113 is asked with slot 28 set to 9, while 4112 is asked with 29 value slots and none set.
    if (list == kAllPapers) return {"4113 with slot 28", 4113, Slots({{28, 9}}), AfterTheSpread(written)};
    return {"4112 with slot 28", 4112, Slots({}, 29), AfterTheSpread(written)};
}

// The size of a paper list's answer: 20 bytes per entry.
uint32_t PaperListBytes(PaperList list) {
    // Builds the case only to count its entries; each entry is 20 bytes.
    return static_cast<uint32_t>(PaperListCase(list).entries.size() * 20);
}

// Codes of the slot-5 list, their attributes in list type 5.
const std::vector<Entry> kSlot5ListWithDefault1 = {
    {1, 0x3AFD, 0, 0, 1},           {271, 0x3B0D, 0, 0, 0},         {277, 0x3B13, kKept, kKept, 0},
    {276, 0x3B12, kKept, kKept, 0}, {279, 0x3B15, kKept, kKept, 0}, {273, 0x3B0F, kKept, kKept, 0},
    {258, 0x3B00, kKept, kKept, 0}, {2, 0x3AFE, kKept, kKept, 0},   {263, 0x3B05, kKept, kKept, 0},
    {383, 0x3B18, kKept, kKept, 0}, {278, 0x3B14, kKept, kKept, 0},
};

// 4108 and 4109 answer the same two entries from five unset slots; with two entries the spread
// clears only word 1, and every word is written anyway.
INSTANTIATE_TEST_SUITE_P(
    Composite, AttributeList,
    testing::Values(
        ListCase{"4109 with five values", 4109, Slots({}, 5),
                 {{4, 0x3A9C, 20004, 1, 1}, {6, 0x3A9E, 20006, 1, 0}}},
        ListCase{"4108 from its tree list", 4108, Slots({}, 5),
                 {{4, 0x3A9C, 20004, 1, 1}, {6, 0x3A9E, 20006, 1, 0}}},
        // Eleven items: the spread clears words 1 to 10; extra1 of entry 2 is word 12 and is kept.
        ListCase{"4110 at slot 4 = 4, slot 9 = 0", 4110, ListSlots(4, 0, 1, 2), kSlot5ListWithDefault1},
        ListCase{"4111 at slot 4 = 6, slot 9 = 1", 4111, ListSlots(6, 1, 1, 2), kSlot5ListWithDefault1},
        // Without a default no item is the default one: every defaultMark is 0, none keeps the
        // caller's bytes.
        ListCase{"4111 without a default at slot 4 = 5",
                 4111,
                 ListSlots(5, 0, 1, 2),
                 {{1, 0x3AFD, 0, 0, 0},
                  {271, 0x3B0D, 0, 0, 0},
                  {277, 0x3B13, kKept, kKept, 0},
                  {276, 0x3B12, kKept, kKept, 0},
                  {279, 0x3B15, kKept, kKept, 0},
                  {273, 0x3B0F, kKept, kKept, 0},
                  {258, 0x3B00, kKept, kKept, 0},
                  {2, 0x3AFE, kKept, kKept, 0},
                  {263, 0x3B05, kKept, kKept, 0},
                  {383, 0x3B18, kKept, kKept, 0},
                  {278, 0x3B14, kKept, kKept, 0}}},
        PaperListCase(kPrintablePapers), PaperListCase(kAllPapers),
        ListCase{"4114 at slot 5 = 1", 4114, Slots({{5, 1}}), {{7, 0x3BC6, kKept, kKept, 1}}},
        ListCase{"4115 at slot 5 = 278", 4115, Slots({{5, 278}}), {{7, 0x3BC6, kKept, kKept, 1}}},
        ListCase{"4115 without a default at slot 5 = 9999", 4115, Slots({{5, 9999}}),
                 {{7, 0x3BC6, kKept, kKept, 0}}},
        // No attribute step: only the spread clears words 1 and 2.
        ListCase{"4116 at 4, 0, 1, 4",
                 4116,
                 ListSlots(4, 0, 1, 4),
                 {{3, 0, 0, kKept, 1}, {2, kKept, kKept, kKept, 0}, {1, kKept, kKept, kKept, 0}}},
        ListCase{"4118 at 4, 0, 1",
                 4118,
                 ListSlots(4, 0, 1, 0),
                 {{2, 0, -4, 0, 0}, {3, 1, -4, kKept, 0}, {4, 2, -3, kKept, 1}, {5, 3, -1, kKept, 0}}},
        ListCase{"4118 at 6, 1, 383",
                 4118,
                 ListSlots(6, 1, 383, 0),
                 {{1, 0, -4, kKept, 0}, {2, 1, -4, kKept, 1}, {4, 2, -3, kKept, 0}}},
        ListCase{"4119 at 6, 0, 271",
                 4119,
                 ListSlots(6, 0, 271, 0),
                 {{1, 0, 0, 0, 0},
                  {2, kKept, kKept, kKept, 1},
                  {3, kKept, kKept, kKept, 0},
                  {4, kKept, kKept, kKept, 0},
                  {5, kKept, kKept, kKept, 0}}}),
    [](const testing::TestParamInfo<ListCase>& info) { return CaseName(info.param.name); });

// What 4108 and 4109 leave in a 40-byte buffer when they fail after writing items and attributes:
// the two entries' other words keep the caller's bytes.
const Bytes kSlot4ItemsAndAttributes = Entries({{4, 0x3A9C, kKept, kKept, kKept}, {6, 0x3A9E, kKept, kKept, kKept}});
// Five items spread: the spread clears words 1 to 4, so entry 0 is all zeros after its item, and
// everything after word 4 keeps the caller's bytes.
const Bytes kPairDefaultItems = Entries({{1, 0, 0, 0, 0},
                                         {2, kKept, kKept, kKept, kKept},
                                         {3, kKept, kKept, kKept, kKept},
                                         {4, kKept, kKept, kKept, kKept},
                                         {5, kKept, kKept, kKept, kKept}});

// Four value slots lack slot 4; 28 slots lack slot 28; 8 slots lack slot 8; five slots lack slot
// 5. Each gives DBR_NO_VALUE_PARAM, and a slot-5 value without a case gives DBR_NOT_FOUND.
INSTANTIATE_TEST_SUITE_P(
    CompositeLists, CompositeFailure,
    testing::Values(
        FailureCase{"4108 with four values after items and attributes", 4108, Slots({}, 4), 40, DBR_NO_VALUE_PARAM,
                    kSlot4ItemsAndAttributes},
        FailureCase{"4109 with four values after items and attributes", 4109, Slots({}, 4), 40, DBR_NO_VALUE_PARAM,
                    kSlot4ItemsAndAttributes},
        // A buffer that holds the whole list: the missing slot fails it, not its size.
        FailureCase{"4112 with 28 values", 4112, Slots({}, 28), PaperListBytes(kPrintablePapers), DBR_NO_VALUE_PARAM,
                    std::nullopt},
        FailureCase{"4113 with 28 values", 4113, Slots({}, 28), PaperListBytes(kAllPapers), DBR_NO_VALUE_PARAM,
                    std::nullopt},
        FailureCase{"4118 with 8 values", 4118, Slots({{4, 4}}, 8), 80, DBR_NO_VALUE_PARAM, Untouched(80)},
        FailureCase{"4118 at a slot 5 without a case", 4118, ListSlots(4, 0, 9999, 0), 80, DBR_NOT_FOUND,
                    Untouched(80)},
        // A missing default fails the pair-default lists, after their items were spread.
        FailureCase{"4119 without a default", 4119, ListSlots(4, 0, 9999, 0), 100, DBR_NOT_FOUND, kPairDefaultItems},
        FailureCase{"4119 without values for its default", 4119, {}, 100, DBR_NO_VALUE_PARAM, kPairDefaultItems},
        FailureCase{"4110 at slot 4 = 5", 4110, ListSlots(5, 0, 1, 2), 220, DBR_NOT_FOUND, Untouched(220)},
        FailureCase{"4116 at slot 8 = 9", 4116, ListSlots(4, 0, 1, 9), 60, DBR_NOT_FOUND, Untouched(60)},
        FailureCase{"4114 with five values", 4114, Slots({}, 5), 20, DBR_NO_VALUE_PARAM, Untouched(20)}),
    [](const testing::TestParamInfo<FailureCase>& info) { return CaseName(info.param.name); });

class Composite : public LibraryTest {};

TEST_F(Composite, AnswersTheItemBetweenTheListsThePlainWay) {
    // 4117 lies inside the composite IDs but answers like a plain item. Unlike the lists, it
    // writes its size, 16, into the size word on success.
    const ContextHolder context(Slots({{4, 4}, {9, 0}, {5, 1}, {8, 5}, {6, 1}}), {});
    for (const Library* library : {&KernelLibrary(), &UserLibrary()})
        ExpectAnswer(*library, 4117, context.get(), Ints({5, 0, 0, 0}), 16);
}

// ---------------------------------------------------------------------------------------------
// Command sets

const Bytes kEscBOn = Raw({0x1B, 0x28, 0x62, 0x01, 0x00, 0x01});
// ESC "(l" with two data bytes: 0x34 here, and a last byte that each command case appends
// according to its paper and slot 5.
const Bytes kEscLHead = Raw({0x1B, 0x28, 0x6C, 0x02, 0x00, 0x34});
// Not part of 4121; it closes the 4120 printer-setting answer.
const Bytes kEscR = Raw({0x1B, 0x28, 0x72, 0x01, 0x00, 0x61});

// The page-format command the user-defined size computes: ESC "(p" with the page length and the
// printable width in 1/60 inch, high byte first.
Bytes ComputedPageFormat(int length, int width) {
    // Eight data bytes: the length's high and low bytes, two zero bytes, then the width's high and
    // low bytes and two zero bytes. For example, 336 gives 0x01 0x50.
    return Raw({0x1B, 0x28, 0x70, 0x08, 0x00, length >> 8, length & 0xFF, 0x00, 0x00, width >> 8, width & 0xFF,
                0x00, 0x00});
}

// The print-mode command of slots 4, 9, 5, 8, 6 = 4, 0, 1, 3, 1 (also of slot 5 = 278).
const Bytes kPrintMode4013 = Raw({0x1B, 0x28, 0x63, 0x03, 0x00, 0x30, 0x00, 0x02, 0x1B, 0x28, 0x64, 0x04, 0x00,
                                  0x01, 0x68, 0x01, 0x68, 0x1B, 0x28, 0x74, 0x03, 0x00, 0x02, 0x80, 0x09});

std::vector<int32_t> PrintSettings(int32_t slot4, int32_t slot9, int32_t slot5, int32_t slot8, int32_t slot6,
                                   int32_t paper) {
    // Sets the print-mode slots and the paper code in slot 28.
    return Slots({{4, slot4}, {9, slot9}, {5, slot5}, {8, slot8}, {6, slot6}, {28, paper}});
}

struct CommandCase {
    std::string name;
    uint32_t id;
    std::vector<int32_t> values;
    Bytes expected;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << '"' << c.name << "\" ID " << c.id; }

class CommandSet : public LibraryTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(CommandSet, JoinsItsPiecesAndReportsTheSize) {
    const CommandCase& c = GetParam();
    const ContextHolder context(c.values, {});
    // Command sets write their size into the size word on success, so the size word must equal the
    // number of expected bytes.
    for (const Library* library : {&KernelLibrary(), &UserLibrary()})
        ExpectAnswer(*library, c.id, context.get(), c.expected, static_cast<uint32_t>(c.expected.size()));
}

// The last byte of ESC "(l" depends on the paper and slot 5: A4 at slot 5 = 1 gives 0x00, slot 5 =
// 278 gives 0x0B, and paper 272 gives 0x0A.
INSTANTIATE_TEST_SUITE_P(
    Composite, CommandSet,
    testing::Values(
        CommandCase{"4121 A4", 4121, PrintSettings(4, 0, 1, 3, 1, 9),
                    Concat({kEscBOn, kPrintMode4013, PageFormatCommand(9, 1), kEscLHead, Raw({0x00})})},
        CommandCase{"4121 A4 full height", 4121, PrintSettings(4, 0, 278, 3, 1, 9),
                    Concat({kEscBOn, kPrintMode4013, PageFormatCommand(9, 278), kEscLHead, Raw({0x0B})})},
        CommandCase{"4121 letter", 4121, PrintSettings(4, 0, 1, 3, 1, 1),
                    Concat({kEscBOn, kPrintMode4013, PageFormatCommand(1, 1), kEscLHead, Raw({0x00})})},
        CommandCase{"4121 paper 272", 4121, PrintSettings(4, 0, 1, 3, 1, 272),
                    Concat({kEscBOn, kPrintMode4013, PageFormatCommand(272, 1), kEscLHead, Raw({0x0A})})},
        CommandCase{"4121 paper 275", 4121, PrintSettings(4, 0, 1, 3, 1, 275),
                    Concat({kEscBOn, kPrintMode4013, PageFormatCommand(275, 1), kEscLHead, Raw({0x00})})},
        // The user-defined size: 100 mm x 150 mm gives ceil(85200 / 254) and ceil(55920 / 254).
        CommandCase{"4121 user-defined paper",
                    4121,
                    Slots({{4, 4}, {9, 0}, {5, 1}, {8, 3}, {6, 1}, {28, 256}, {29, 10000}, {30, 15000}}),
                    Concat({kEscBOn, kPrintMode4013, ComputedPageFormat(336, 221), kEscLHead, Raw({0x00})})},
        CommandCase{"4121 at 6, 1, 263, 2, 3",
                    4121,
                    PrintSettings(6, 1, 263, 2, 3, 9),
                    Concat({kEscBOn,
                            Raw({0x1B, 0x28, 0x63, 0x03, 0x00, 0x30, 0x08, 0x02, 0x1B, 0x28, 0x64, 0x04, 0x00,
                                 0x01, 0x68, 0x01, 0x68, 0x1B, 0x28, 0x74, 0x03, 0x00, 0x02, 0x90, 0x0C}),
                            PageFormatCommand(9, 1), kEscLHead, Raw({0x08})})},
        CommandCase{"4121 at 4, 1, 271, 1, 3",
                    4121,
                    PrintSettings(4, 1, 271, 1, 3, 9),
                    Concat({kEscBOn,
                            Raw({0x1B, 0x28, 0x63, 0x03, 0x00, 0x31, 0x07, 0x02, 0x1B, 0x28, 0x64, 0x04, 0x00,
                                 0x02, 0xD0, 0x05, 0xA0, 0x1B, 0x28, 0x74, 0x03, 0x00, 0x01, 0x04, 0x09}),
                            PageFormatCommand(9, 1), kEscLHead, Raw({0x07})})},
        CommandCase{"4122", 4122, {}, Raw({0x1B, 0x28, 0x71, 0x01, 0x00, 0x00})},
        CommandCase{"4123", 4123, {}, Raw({0x1B, 0x40})},
        CommandCase{"4124", 4124, {}, Raw({0x1B, 0x28, 0x62, 0x01, 0x00, 0x00})},
        CommandCase{"4125", 4125, {}, Raw({0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01, 0x0C})}),
    [](const testing::TestParamInfo<CommandCase>& info) { return CaseName(info.param.name); });

// Slots up to 29 only, so the user-defined paper has a width but no height in slot 30.
std::vector<int32_t> UserPaperWithoutHeight() {
    return Slots({{4, 4}, {9, 0}, {5, 1}, {8, 3}, {6, 1}, {28, 256}, {29, 10000}});
}

// For the missing height, 51 bytes are ESC "(b" (6), the print mode (25), the computed page format
// (13) and ESC "(l" with its byte (7). The failed copy leaves the first 31 written and the last 20
// untouched.
INSTANTIATE_TEST_SUITE_P(
    CompositeCommands, CompositeFailure,
    testing::Values(
        FailureCase{"4121 paper 66 has no page format", 4121, PrintSettings(4, 0, 1, 3, 1, 66), 64, DBR_NOT_FOUND,
                    Untouched(64)},
        FailureCase{"4121 paper 274 has no page format", 4121, PrintSettings(4, 0, 1, 3, 1, 274), 64,
                    DBR_NOT_FOUND, Untouched(64)},
        FailureCase{"4121 at slot 4 = 5", 4121, PrintSettings(5, 0, 1, 3, 1, 9), 64, DBR_NOT_FOUND, Untouched(64)},
        FailureCase{"4121 with 28 values", 4121, Slots({{4, 4}, {5, 1}, {8, 3}, {6, 1}}, 28), 64,
                    DBR_NO_VALUE_PARAM, Untouched(64)},
        FailureCase{"4121 without values", 4121, {}, 64, DBR_NO_VALUE_PARAM, Untouched(64)},
        // The computed page format is sized without the height and fails only when copied.
        FailureCase{"4121 user-defined paper without height, short buffer", 4121, UserPaperWithoutHeight(), 50,
                    DBR_MORE_DATA, Untouched(50), 51},
        FailureCase{"4121 user-defined paper without height", 4121, UserPaperWithoutHeight(), 51,
                    DBR_NO_VALUE_PARAM, Concat({kEscBOn, kPrintMode4013, Untouched(20)})}),
    [](const testing::TestParamInfo<FailureCase>& info) { return CaseName(info.param.name); });

// The printer-setting command set 4120: time set, parallel-port mode and ESC "(r".
enum class Printer { None, ByHandle, ByName, UnknownName };

struct PortModeCase {
    std::string name;
    Printer printer;
    // Stored as printer data under this value name, for the printer the case adds.
    std::optional<Bytes> configuredMode;  // the "VxmUI_CustomECPMode" value; nullopt: not stored
    Libraries libraries;
    int32_t status;
    // The mode name that the expected SelectParallel line carries.
    std::string parallelMode;  // "Nibble" or "ECP" when the status is DBR_OK
};

void PrintTo(const PortModeCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

Bytes TimeSetAt20000307090502() {
    // The SetTime digits are the local time that SetUp sets, as year, month, day, hour, minute and
    // second, so the expected bytes stay fixed.
    return Concat({Raw({0x1B, 0x5B, 0x4B, 0x02, 0x00, 0x00, 0x1F}),
                   Text("RXLSTART\nControlMode=Common\nSetTime=20000307090502\nRXLEND\n")});
}

Bytes PortModeCommand(const std::string& mode) {
    // The mode block is framed by two 7-byte headers that differ only in their last byte.
    return Concat({Raw({0x1B, 0x5B, 0x4B, 0x02, 0x00, 0x00, 0x1F}),
                   Text("RXLSTART\nControlMode=Common\nSelectParallel=" + mode + "\nRXLEND\n"),
                   Raw({0x1B, 0x5B, 0x4B, 0x02, 0x00, 0x00, 0x0F})});
}

class PrinterSettingsCommand : public LibraryTest, public testing::WithParamInterface<PortModeCase> {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The clock is set before every case, because the time-set command carries the local time.
        xrbhost_set_local_time(2000, 3, 7, 9, 5, 2);
    }
};

TEST_P(PrinterSettingsCommand, CarriesThePortModeOfThePrinter) {
    const PortModeCase& c = GetParam();
    // Every case except "no printer" adds a printer named K7120, even those that pass a different
    // name.
    void* printer = c.printer == Printer::None ? nullptr : xrbhost_add_printer(u"K7120");
    if (c.configuredMode) {
        ASSERT_EQ(xrbhost_set_printer_data(printer, u"VxmUI_CustomECPMode", c.configuredMode->data(),
                                           static_cast<uint32_t>(c.configuredMode->size())),
                  0);
    }
    // The third argument is the printer handle and the fourth the printer name. A by-name case
    // passes no handle, so the library must open the printer itself.
    const ContextHolder context({}, {}, c.printer == Printer::ByHandle ? printer : nullptr,
                                c.printer == Printer::ByName        ? u"K7120"
                                : c.printer == Printer::UnknownName ? u"K7120 elsewhere"
                                                                    : nullptr);
    for (const Library* library : LibrariesOf(c.libraries)) {
        if (c.status == DBR_OK) {
            // A successful answer is the time set, the port-mode command and ESC "(r", in that
            // order, and the size word receives its length.
            const Bytes expected = Concat({TimeSetAt20000307090502(), PortModeCommand(c.parallelMode), kEscR});
            ExpectAnswer(*library, 4120, context.get(), expected, static_cast<uint32_t>(expected.size()));
            continue;
        }
        SCOPED_TRACE(library->name);
        // A failing query is asked with a 200-byte buffer and must write neither the buffer nor
        // the size word.
        const Reply reply = Ask(*library, 4120, context.get(), 200);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.sizeOut, kUntouchedSize);
        EXPECT_EQ(reply.buffer, Untouched(200));
    }
}

// A stored 0 gives Nibble; 1, no stored value or an 8-byte value give ECP. Only the user library
// can find a printer by name.
INSTANTIATE_TEST_SUITE_P(
    Composite, PrinterSettingsCommand,
    testing::Values(
        PortModeCase{"mode 0 is Nibble", Printer::ByHandle, Ints({0}), Libraries::ByDatabase, DBR_OK, "Nibble"},
        PortModeCase{"mode 1 is ECP", Printer::ByHandle, Ints({1}), Libraries::ByDatabase, DBR_OK, "ECP"},
        PortModeCase{"no mode stored is ECP", Printer::ByHandle, std::nullopt, Libraries::ByDatabase, DBR_OK, "ECP"},
        PortModeCase{"an 8-byte mode is ECP", Printer::ByHandle, Bytes(8, 0), Libraries::ByDatabase, DBR_OK, "ECP"},
        PortModeCase{"no printer", Printer::None, std::nullopt, Libraries::ByDatabase, DBR_NO_PRINTER_DATA, ""},
        PortModeCase{"user mode opens the printer by name", Printer::ByName, Ints({0}), Libraries::UserOnly, DBR_OK,
                     "Nibble"},
        PortModeCase{"a name that names no printer", Printer::UnknownName, Ints({0}), Libraries::UserOnly,
                     DBR_NO_PRINTER_DATA, ""},
        PortModeCase{"kernel mode reads no printer name", Printer::ByName, Ints({0}), Libraries::KernelOnly,
                     DBR_NO_PRINTER_DATA, ""}),
    [](const testing::TestParamInfo<PortModeCase>& info) { return CaseName(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Colour records

Bytes U16s(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        // Low byte first, so 720 gives 0xD0 0x02.
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

// Row A: fourteen 16-bit numbers and the table file name in a 20-byte field.
Bytes RowA(std::initializer_list<int> numbers) {
    const Bytes name = Text("vxb_1100.tbl");
    // 14 numbers of 2 bytes each, then the 12-character name padded with zeros to 20 bytes: 28 +
    // 20 = 48 bytes.
    return Concat({U16s(numbers), name, Bytes(20 - name.size(), 0)});
}

// Row C: 13, 7, 3 and `fourth`; 21590, 27940 and `slot4`; 16 zero bytes.
Bytes RowC(int fourth, int slot4) { return Concat({U16s({13, 7, 3, fourth}), Ints({21590, 27940, slot4}), Bytes(16, 0)}); }

// Rows A, B, C, D back to back; the last 20 bytes of the block keep the caller's bytes.
Bytes ColourBlock(const Bytes& rowA, const Bytes& rowC) {
    // The 20 bytes at the end of the 192-byte block keep the fill pattern, so the records answer
    // only the first 172 bytes.
    return Concat({rowA, Bytes(40, 0), rowC, Bytes(48, 0), Untouched(20)});
}

std::vector<int32_t> ColourSlots(int32_t slot4, int32_t slot9, int32_t slot5, int32_t slot8, int32_t slot6) {
    return Slots({{4, slot4}, {9, slot9}, {5, slot5}, {8, slot8}, {6, slot6}});
}

struct ColourCase {
    std::string name;
    std::vector<int32_t> values;
    Bytes expected;
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class ColourRecord : public LibraryTest, public testing::WithParamInterface<ColourCase> {};

TEST_P(ColourRecord, CopiesTheRowsOfTheMatchingRecord) {
    const ColourCase& c = GetParam();
    const ContextHolder context(c.values, {});
    // Only the kernel library answers colour records, and it writes the 192-byte size into the
    // size word on success.
    ExpectAnswer(KernelLibrary(), 4126, context.get(), c.expected, kColourBlockSize);
}

// In these cases, slot 4 = 4 gives row A numbers 22, 23 and slot 4 = 6 gives 23, 24. Row C's
// fourth number is (slot 8 - 1) * 5: 1 gives 0 and 5 gives 20.
INSTANTIATE_TEST_SUITE_P(
    Composite, ColourRecord,
    testing::Values(
        ColourCase{"record 0", ColourSlots(4, 0, 1, 2, 1),
                   ColourBlock(RowA({110, 0, 22, 23, 9, 0, 2, 1, 0, 720, 720, 720, 720, 2}), RowC(5, 4))},
        ColourCase{"record 5", ColourSlots(4, 0, 271, 1, 1),
                   ColourBlock(RowA({110, 16, 22, 23, 9, 4, 2, 1, 0, 720, 720, 1440, 720, 2}), RowC(0, 4))},
        ColourCase{"4, 1, 2, 3, 1", ColourSlots(4, 1, 2, 3, 1),
                   ColourBlock(RowA({110, 1, 22, 23, 1, 128, 2, 1, 1, 360, 360, 360, 360, 2}), RowC(10, 4))},
        ColourCase{"4, 0, 276, 3, 1", ColourSlots(4, 0, 276, 3, 1),
                   ColourBlock(RowA({110, 21, 22, 23, 9, 128, 2, 1, 0, 360, 360, 360, 360, 2}), RowC(10, 4))},
        ColourCase{"record 32", ColourSlots(4, 0, 278, 5, 2),
                   ColourBlock(RowA({110, 0, 22, 23, 1, 0, 0, 0, 0, 180, 180, 180, 180, 1}), RowC(20, 4))},
        ColourCase{"record 66", ColourSlots(6, 0, 1, 1, 1),
                   ColourBlock(RowA({110, 0, 23, 24, 12, 0, 2, 1, 0, 720, 720, 720, 720, 2}), RowC(0, 6))},
        ColourCase{"6, 0, 263, 2, 1", ColourSlots(6, 0, 263, 2, 1),
                   ColourBlock(RowA({110, 8, 23, 24, 12, 144, 2, 1, 0, 360, 360, 360, 360, 2}), RowC(5, 6))},
        ColourCase{"6, 0, 273, 3, 1", ColourSlots(6, 0, 273, 3, 1),
                   ColourBlock(RowA({110, 18, 23, 24, 1, 128, 2, 1, 0, 360, 360, 360, 360, 2}), RowC(10, 6))},
        ColourCase{"6, 1, 383, 4, 2", ColourSlots(6, 1, 383, 4, 2),
                   ColourBlock(RowA({110, 128, 23, 24, 1, 0, 1, 0, 1, 360, 360, 360, 360, 2}), RowC(15, 6))},
        ColourCase{"record 125", ColourSlots(6, 1, 278, 5, 2),
                   ColourBlock(RowA({110, 0, 23, 24, 1, 0, 0, 0, 1, 180, 180, 180, 180, 1}), RowC(20, 6))}),
    [](const testing::TestParamInfo<ColourCase>& info) { return CaseName(info.param.name); });

// 0x10004 is not treated as slot 4 = 4. With nine values slot 9 is missing, but a 191-byte buffer
// still gets DBR_MORE_DATA and 192, because the size is decided before the missing slot fails.
INSTANTIATE_TEST_SUITE_P(
    CompositeColours, CompositeFailure,
    testing::Values(
        FailureCase{"no record for 6, x, 1, 3, x", 4126, ColourSlots(6, 0, 1, 3, 1), 192, DBR_NOT_FOUND,
                    Untouched(192), kUntouchedSize, Libraries::KernelOnly},
        FailureCase{"slot 4 beyond 16 bits", 4126, ColourSlots(0x10004, 0, 1, 2, 1), 192, DBR_NOT_FOUND,
                    Untouched(192), kUntouchedSize, Libraries::KernelOnly},
        FailureCase{"nine values", 4126, Slots({{4, 4}, {5, 1}, {8, 2}, {6, 1}}, 9), 192, DBR_NO_VALUE_PARAM,
                    Untouched(192), kUntouchedSize, Libraries::KernelOnly},
        FailureCase{"nine values, short buffer", 4126, Slots({{4, 4}, {5, 1}, {8, 2}, {6, 1}}, 9), 191,
                    DBR_MORE_DATA, Untouched(191), kColourBlockSize, Libraries::KernelOnly},
        FailureCase{"no values", 4126, {}, 192, DBR_NO_VALUE_PARAM, Untouched(192), kUntouchedSize,
                    Libraries::KernelOnly},
        FailureCase{"user mode has no colour tables", 4126, ColourSlots(4, 0, 1, 2, 1), 192, DBR_FAILED,
                    Untouched(192), kUntouchedSize, Libraries::UserOnly}),
    [](const testing::TestParamInfo<FailureCase>& info) { return CaseName(info.param.name); });

TEST_F(Composite, UserModeFailsEvenASizingCallForColourRecords) {
    const ContextHolder context(ColourSlots(4, 0, 1, 2, 1), {});
    // A sizing call with a zero size and a null buffer; the user library still fails it and leaves
    // the size word unwritten.
    const Reply reply = AskSize(UserLibrary(), 4126, context.get(), 0);
    EXPECT_EQ(reply.status, DBR_FAILED);
    EXPECT_EQ(reply.sizeOut, kUntouchedSize);
}

// ---------------------------------------------------------------------------------------------
// Every allocation released on every path

struct AllocationCase {
    std::string name;
    uint32_t id;
    std::vector<int32_t> values;
    Printer printer;
    Libraries libraries;
    // Zero means the query allocates nothing, so the only check is that arming the first
    // allocation changes nothing.
    int allocations;  // how many allocations the query makes, each of which may fail
};

void PrintTo(const AllocationCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class AllocationFailure : public LibraryTest, public testing::WithParamInterface<AllocationCase> {};

// Fails the first, second, ... allocation of a query: each gives DBR_FAILED and leaves nothing
// allocated; failing the one after the last leaves the normal answer.
TEST_P(AllocationFailure, FailsCleanlyAtEveryAllocation) {
    const AllocationCase& c = GetParam();
    // The same clock as in the printer-setting cases, so a 4120 answer is the same on every ask.
    xrbhost_set_local_time(2000, 3, 7, 9, 5, 2);
    void* printer = nullptr;
    if (c.printer != Printer::None) {
        printer = xrbhost_add_printer(u"K7120");
        const Bytes nibble = Ints({0});
        // A stored mode of 0 (Nibble) gives the 4120 queries the same printer data on every ask.
        ASSERT_EQ(xrbhost_set_printer_data(printer, u"VxmUI_CustomECPMode", nibble.data(), 4), 0);
    }
    const ContextHolder context(c.values, {}, c.printer == Printer::ByHandle ? printer : nullptr,
                                c.printer == Printer::ByName ? u"K7120" : nullptr);
    for (const Library* library : LibrariesOf(c.libraries)) {
        SCOPED_TRACE(library->name);
        // The answer with no failure armed; the ask after the last allocation must match it
        // exactly.
        const Reply normal = Ask(*library, c.id, context.get(), 1024);
        for (int n = 1; n <= c.allocations + 1; ++n) {
            xrbhost_fail_allocation(n);
            const Reply reply = Ask(*library, c.id, context.get(), 1024);
            // Disarmed right after the ask, before any check, so a failed EXPECT cannot leave a
            // failure armed for the next ask.
            xrbhost_fail_allocation(0);
            if (n <= c.allocations) {
                EXPECT_EQ(reply.status, DBR_FAILED) << "allocation " << n;
            } else {
                EXPECT_EQ(reply.status, normal.status) << "allocation " << n << " is not made";
                EXPECT_EQ(reply.buffer, normal.buffer);
            }
            EXPECT_EQ(xrbhost_live_allocations(), 0) << "allocation " << n;
            // A printer opened for the query must be closed again on every path, the failing ones
            // included.
            EXPECT_EQ(xrbhost_open_printers(), 0) << "allocation " << n;
        }
    }
}

// Lists such as 4110, 4111, 4114 and 4119 allocate nothing; 4113 allocates twice, and 4120 two or
// three times depending on the printer.
INSTANTIATE_TEST_SUITE_P(
    Composite, AllocationFailure,
    testing::Values(
        AllocationCase{"4108", 4108, Slots({}, 5), Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4109", 4109, Slots({}, 5), Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4110", 4110, ListSlots(4, 0, 1, 2), Printer::None, Libraries::ByDatabase, 0},
        AllocationCase{"4111", 4111, ListSlots(4, 0, 1, 2), Printer::None, Libraries::ByDatabase, 0},
        AllocationCase{"4112", 4112, Slots({{28, 9}}), Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4113", 4113, Slots({{28, 9}}), Printer::None, Libraries::ByDatabase, 2},
        AllocationCase{"4114", 4114, Slots({{5, 1}}), Printer::None, Libraries::ByDatabase, 0},
        AllocationCase{"4115", 4115, Slots({{5, 1}}), Printer::None, Libraries::ByDatabase, 0},
        AllocationCase{"4116", 4116, ListSlots(4, 0, 1, 4), Printer::None, Libraries::ByDatabase, 0},
        AllocationCase{"4118", 4118, ListSlots(4, 0, 1, 0), Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4119", 4119, ListSlots(4, 0, 1, 0), Printer::None, Libraries::ByDatabase, 0},
        // The leaf block, then the printer-data switch's scratch context, which comes before
        // the missing handle is noticed.
        AllocationCase{"4120 without a printer", 4120, {}, Printer::None, Libraries::ByDatabase, 2},
        // The leaf block, the scratch context and the configuration value's name.
        AllocationCase{"4120 with a printer", 4120, {}, Printer::ByHandle, Libraries::ByDatabase, 3},
        AllocationCase{"4120 with a printer opened by name", 4120, {}, Printer::ByName, Libraries::UserOnly, 3},
        AllocationCase{"4121", 4121, PrintSettings(4, 0, 1, 3, 1, 9), Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4121 user-defined paper", 4121,
                       Slots({{4, 4}, {9, 0}, {5, 1}, {8, 3}, {6, 1}, {28, 256}, {29, 10000}, {30, 15000}}),
                       Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4122", 4122, {}, Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4123", 4123, {}, Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4124", 4124, {}, Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4125", 4125, {}, Printer::None, Libraries::ByDatabase, 1},
        AllocationCase{"4126", 4126, ColourSlots(4, 0, 1, 2, 1), Printer::None, Libraries::KernelOnly, 0}),
    [](const testing::TestParamInfo<AllocationCase>& info) { return CaseName(info.param.name); });

}  // namespace
}  // namespace xrb::test
