/*
 * Tests ReadCommandLine, which turns argv into a CommandLine holding either a Request or a refusal
 * with an exit code, error text and output. Read puts the program name in front, and Accept
 * insists that the line is accepted with no errors, so each case lists only its own arguments.
 * Tables of cases cover the item ID and its database range, dense and sparse value slots, string
 * slots, the printer and its data, times, modes, and refusals matched by a fragment of their
 * message. Plain tests check the defaults, the query settings, the library choice, usage errors
 * under JSON and the help text.
 */
#include "tools/xrbq/command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace xrb::xrbq {
namespace {

using tools::DatabaseName;
using Args = std::vector<std::string>;

// The argv pointers borrow from the strings in args, which outlive the call.
CommandLine Read(const Args& args) {
    std::vector<const char*> argv = {"xrbq"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return ReadCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Reads a command line that must be accepted.
Request Accept(const Args& args) {
    // On a refusal it returns an empty Request, so later expectations still run instead of reading
    // an empty optional.
    const CommandLine commandLine = Read(args);
    EXPECT_EQ(commandLine.errors, "");
    if (!commandLine.request) {
        ADD_FAILURE() << "command line refused";
        return {};
    }
    return *commandLine.request;
}

// Builds count zeros and sets the named slots, as sparse --value fills lower slots; Sparse(29,
// {{28, 9}}) is 28 zeros followed by 9.
std::vector<int32_t> Sparse(size_t count, std::vector<std::pair<size_t, int32_t>> set) {
    std::vector<int32_t> values(count, 0);
    for (const auto& [slot, value] : set) values[slot] = value;
    return values;
}

struct IdCase {
    const char* name;
    Args args;
    uint32_t id;
    DatabaseName database;
};

void PrintTo(const IdCase& c, std::ostream* out) { *out << c.name; }

class IdTest : public testing::TestWithParam<IdCase> {};

TEST_P(IdTest, ReadsIdAndChoosesDatabase) {
    const Request request = Accept(GetParam().args);
    EXPECT_EQ(request.id, GetParam().id);
    EXPECT_EQ(request.database, GetParam().database);
}

// IDs are read in decimal or with a 0x or 0X prefix, and a leading zero stays decimal, so "010" is
// 10. The range picks the database: 0x1003 gives Drv, 0x2001 LM, 0x3FFF Mnt, 0x4001 PA and 24577
// (0x6001) SM. 0x10002 keeps its upper bits in the ID but lands in Root, as 2 does. --database
// overrides the range and also admits an ID that lies in no range.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, IdTest,
    testing::Values(
        IdCase{"Decimal", {"2"}, 2, DatabaseName::Root},
        IdCase{"Hex", {"0x1003"}, 0x1003, DatabaseName::Drv},
        IdCase{"HexUpperX", {"0X2001"}, 0x2001, DatabaseName::LM},
        IdCase{"MntRange", {"0x3FFF"}, 0x3FFF, DatabaseName::Mnt},
        IdCase{"PaRange", {"0x4001"}, 0x4001, DatabaseName::PA},
        IdCase{"SmRange", {"24577"}, 0x6001, DatabaseName::SM},
        IdCase{"LeadingZeroIsNotOctal", {"010"}, 10, DatabaseName::Root},
        IdCase{"UpperBitsKeptButIgnoredForRange", {"0x10002"}, 0x10002, DatabaseName::Root},
        IdCase{"OutsideEveryRangeWithDatabase",
               {"0x5008", "--database", "drv"},
               0x5008,
               DatabaseName::Drv},
        IdCase{"NamedDatabaseWins", {"2", "--database", "sm"}, 2, DatabaseName::SM}),
    [](const auto& info) { return info.param.name; });

struct ValuesCase {
    const char* name;
    Args args;
    std::vector<int32_t> values;
};

void PrintTo(const ValuesCase& c, std::ostream* out) { *out << c.name; }

class ValuesTest : public testing::TestWithParam<ValuesCase> {};

// Puts ID 2 in front, since every accepted line here needs an ID.
TEST_P(ValuesTest, BuildsValueSlots) {
    Args args = {"2"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    EXPECT_EQ(Accept(args).values, GetParam().values);
}

// A sparse slot grows the list with zeros below it, and dense --values sets a prefix that sparse
// slots override or extend. Values are 32-bit patterns: 4294967295 becomes -1 and 0x80000001
// becomes INT32_MIN + 1. --value-count cuts or pads with zeros after all slots are placed, and 0
// empties the list.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ValuesTest,
    testing::Values(
        ValuesCase{"None", {}, {}},
        ValuesCase{"SparseFillsLowerSlotsWithZero", {"--value", "28=9"}, Sparse(29, {{28, 9}})},
        ValuesCase{"SparseInAnyOrder",
                   {"--value", "5=278", "--value", "28=9"},
                   Sparse(29, {{5, 278}, {28, 9}})},
        ValuesCase{"Dense", {"--values", "4,0,1,3"}, {4, 0, 1, 3}},
        ValuesCase{
            "SparseExtendsDense", {"--values", "4,0", "--value", "5=278"}, {4, 0, 0, 0, 0, 278}},
        ValuesCase{"SparseOverridesDense", {"--values", "1,2,3", "--value", "1=7"}, {1, 7, 3}},
        ValuesCase{"NegativeAndHexPatterns",
                   {"--value", "0=-1", "--value", "1=0x80000001", "--value", "2=4294967295",
                    "--value", "3=0xC0000", "--value", "4=-2147483648"},
                   {-1, INT32_MIN + 1, -1, 0xC0000, INT32_MIN}},
        ValuesCase{
            "CountDropsHigherSlots", {"--value", "28=9", "--value-count", "28"}, Sparse(28, {})},
        ValuesCase{"CountAddsZeros", {"--values", "7", "--value-count", "3"}, {7, 0, 0}},
        ValuesCase{"CountZero", {"--values", "7", "--value-count", "0"}, {}}),
    [](const auto& info) { return info.param.name; });

struct StringsCase {
    const char* name;
    Args args;
    std::vector<std::optional<std::string>> strings;
};

void PrintTo(const StringsCase& c, std::ostream* out) { *out << c.name; }

class StringsTest : public testing::TestWithParam<StringsCase> {};

TEST_P(StringsTest, BuildsStringSlots) {
    // A fixed ID in front, so only the string options vary.
    Args args = {"0x2001"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    EXPECT_EQ(Accept(args).strings, GetParam().strings);
}

// Text after the first '=' is kept whole, commas and later '=' included. Unnamed lower slots
// become empty strings, while --null-string leaves a nullopt slot. --string-count pads with empty
// strings or drops higher slots.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, StringsTest,
    testing::Values(
        StringsCase{"None", {}, {}},
        StringsCase{"CommaStaysInText", {"--string", "1=BK,VC"}, {"", "BK,VC"}},
        StringsCase{"OnlyFirstEqualsSplits", {"--string", "0=a=b"}, {"a=b"}},
        StringsCase{"EmptyText", {"--string", "0="}, {""}},
        StringsCase{"NullSlot", {"--null-string", "1"}, {"", std::nullopt}},
        StringsCase{"SeveralSlots",
                    {"--string", "4=TestPrint", "--string", "1=SC,VC"},
                    {"", "SC,VC", "", "", "TestPrint"}},
        StringsCase{"CountAddsEmptySlots", {"--string", "0=XY", "--string-count", "2"}, {"XY", ""}},
        StringsCase{"CountDropsHigherSlots", {"--string", "3=x", "--string-count", "1"}, {""}}),
    [](const auto& info) { return info.param.name; });

struct PrinterCase {
    const char* name;
    Args args;
    std::u16string printer;
    bool passHandle;
    std::vector<PrinterValue> values;
};

void PrintTo(const PrinterCase& c, std::ostream* out) { *out << c.name; }

class PrinterTest : public testing::TestWithParam<PrinterCase> {};

TEST_P(PrinterTest, BuildsPrinterSetup) {
    // A fixed ID in front, so only the printer options vary.
    Args args = {"0x1018"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Request request = Accept(args);
    ASSERT_TRUE(request.printer);
    EXPECT_EQ(request.printer->name, GetParam().printer);
    EXPECT_EQ(request.printer->passHandle, GetParam().passHandle);
    ASSERT_EQ(request.printer->values.size(), GetParam().values.size());
    for (size_t i = 0; i < GetParam().values.size(); ++i) {
        EXPECT_EQ(request.printer->values[i].name, GetParam().values[i].name);
        EXPECT_EQ(request.printer->values[i].data, GetParam().values[i].data);
    }
}

// --handle sets passHandle, and a UTF-8 name becomes UTF-16, with a character beyond U+FFFF as a
// surrogate pair. Integer data becomes 4 little-endian bytes, for example -2 becomes FE FF FF FF.
// hex: data may have any length, even zero, with digits in either case. The data name splits at
// the last '=', so "a=b=0x10" names a=b.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, PrinterTest,
    testing::Values(PrinterCase{"ByName", {"--printer", "P1"}, u"P1", false, {}},
                    PrinterCase{"ByHandle", {"--printer", "P1", "--handle"}, u"P1", true, {}},
                    PrinterCase{"NonAsciiName",
                                {"--printer", "Drucker \xC3\x9C \xF0\x9F\x96\xA8"},
                                u"Drucker \u00DC \U0001F5A8",
                                false,
                                {}},
                    PrinterCase{"IntegerValueIsFourBytes",
                                {"--printer", "P", "--printer-data", "VxmUI_CustomECPMode=0"},
                                u"P",
                                false,
                                {{u"VxmUI_CustomECPMode", {0, 0, 0, 0}}}},
                    PrinterCase{"NegativeValueLittleEndian",
                                {"--printer", "P", "--printer-data", "N=-2"},
                                u"P",
                                false,
                                {{u"N", {0xFE, 0xFF, 0xFF, 0xFF}}}},
                    PrinterCase{"HexValueOfAnyLength",
                                {"--printer", "P", "--printer-data", "N=hex:0100000000000000",
                                 "--printer-data", "M=hex:aB", "--printer-data", "E=hex:"},
                                u"P",
                                false,
                                {{u"N", {1, 0, 0, 0, 0, 0, 0, 0}}, {u"M", {0xAB}}, {u"E", {}}}},
                    PrinterCase{"LastEqualsSplits",
                                {"--printer", "P", "--printer-data", "a=b=0x10"},
                                u"P",
                                false,
                                {{u"a=b", {0x10, 0, 0, 0}}}}),
    [](const auto& info) { return info.param.name; });

// With only an ID: the user library, no printer, time, measurement or buffer size, Auto format and
// no JSON.
TEST(CommandLine, DefaultsAskUserLibraryOnceSizedInAutoFormat) {
    const Request request = Accept({"2"});
    EXPECT_EQ(request.library.kind, tools::LibraryKind::User);
    EXPECT_FALSE(request.printer);
    EXPECT_FALSE(request.time);
    EXPECT_FALSE(request.measurement);
    EXPECT_FALSE(request.bufferSize);
    EXPECT_EQ(request.format, OutputFormat::Auto);
    EXPECT_FALSE(request.json);
}

// The ID may come after the options; --time is split into year, month, day, hour, minute and
// second.
TEST(CommandLine, ReadsQuerySettings) {
    const Request request =
        Accept({"--library", "kernel", "--time", "2000-03-07T09:05:02", "--measurement", "-1",
                "--buffer-size", "8", "--format", "hex", "--json", "2"});
    EXPECT_EQ(request.library.kind, tools::LibraryKind::Kernel);
    EXPECT_EQ(request.time, (LocalTime{2000, 3, 7, 9, 5, 2}));
    EXPECT_EQ(request.measurement, -1);
    EXPECT_EQ(request.bufferSize, 8u);
    EXPECT_EQ(request.format, OutputFormat::Hex);
    EXPECT_TRUE(request.json);
}

// Any --library text other than kernel or user is taken as a path and leaves kind empty.
TEST(CommandLine, LibraryOtherThanKernelOrUserIsAPath) {
    const Request request = Accept({"--library", "/opt/lib/libvxmk7120.so", "2"});
    EXPECT_FALSE(request.library.kind);
    EXPECT_EQ(request.library.path, "/opt/lib/libvxmk7120.so");
}

struct TimeCase {
    const char* text;
    LocalTime time;
};

void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.text; }

class TimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeTest, ReadsLocalTime) {
    EXPECT_EQ(Accept({"--time", GetParam().text, "2"}).time, GetParam().time);
}

// Years from 1 to 65535 are accepted with one to five digits, and the leap day of 2000 is a valid
// date.
INSTANTIATE_TEST_SUITE_P(CommandLine, TimeTest,
                         testing::Values(TimeCase{"2000-02-29T23:59:59", {2000, 2, 29, 23, 59, 59}},
                                         TimeCase{"1-01-01T00:00:00", {1, 1, 1, 0, 0, 0}},
                                         TimeCase{"10000-12-31T00:00:00", {10000, 12, 31, 0, 0, 0}},
                                         TimeCase{"65535-01-01T00:00:00", {65535, 1, 1, 0, 0, 0}}));

struct RefusedCase {
    const char* name;
    Args args;
    const char* message;  // a part of what is printed on stderr
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedTest : public testing::TestWithParam<RefusedCase> {};

// Every refusal gives no request, the usage exit code and nothing on output, and its message
// begins "xrbq: ".
TEST_P(RefusedTest, RefusesWithUsageError) {
    const CommandLine commandLine = Read(GetParam().args);
    EXPECT_FALSE(commandLine.request);
    EXPECT_EQ(commandLine.exitCode, kExitUsage);
    EXPECT_EQ(commandLine.output, "");
    EXPECT_NE(commandLine.errors.find(GetParam().message), std::string::npos) << commandLine.errors;
    EXPECT_TRUE(commandLine.errors.starts_with("xrbq: ")) << commandLine.errors;
}

// Out-of-range messages name the allowed bounds: slot 4096 against 0 to 4095, a value count up to
// 4096 and a buffer size up to 16777216. A value must fit a signed or unsigned 32-bit range, so
// both -2147483649 and 4294967296 fail. Bad, overlong, surrogate and cut-short UTF-8 names are
// refused. Times are checked as real dates with a year of at most 65535. A library name in the
// wrong case suggests the lowercase one.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedTest,
    testing::Values(
        RefusedCase{"NoId", {}, "an item ID is required"},
        RefusedCase{"IdNotANumber", {"abc"}, "\"abc\" is not a number"},
        RefusedCase{"IdBareHexPrefix", {"0x"}, "is not a number"},
        RefusedCase{"IdWithSign", {"+2"}, "is not a number"},
        RefusedCase{"IdAbove32Bits", {"0x100000000"}, "\"0x100000000\" is out of range (0 to 4294967295)"},
        RefusedCase{"IdInNoRange", {"0x7000"}, "lies in no database's range"},
        RefusedCase{"UnknownDatabase", {"2", "--database", "xx"}, "--database"},
        RefusedCase{"UnknownFormat", {"2", "--format", "bin"}, "--format"},
        RefusedCase{"EmptyLibraryPath", {"2", "--library", ""}, "--library: the path is empty"},
        RefusedCase{"ValueWithoutSlot", {"2", "--value", "28"}, "is not SLOT=VALUE"},
        RefusedCase{"SlotTooHigh", {"2", "--value", "4096=1"}, "\"4096\" is out of range (0 to 4095)"},
        RefusedCase{"SlotTwice", {"2", "--value", "1=2", "--value", "1=3"}, "is named twice"},
        RefusedCase{
            "ValueAbove32Bits", {"2", "--value", "1=4294967296"}, "is out of range (a 32-bit integer"},
        RefusedCase{
            "ValueBelow32Bits", {"2", "--value", "1=-2147483649"}, "is out of range (a 32-bit integer"},
        RefusedCase{"ValueNotInteger", {"2", "--value", "1=1.5"}, "is not a 32-bit integer"},
        RefusedCase{"EmptyDenseValue", {"2", "--values", "1,,2"}, "\"\" is not a 32-bit integer"},
        RefusedCase{"TrailingComma", {"2", "--values", "1,"}, "\"\" is not a 32-bit integer"},
        RefusedCase{"EmptyValueList", {"2", "--values", ""}, "\"\" is not a 32-bit integer"},
        RefusedCase{"ValueListTwice", {"2", "--values", "1", "--values", "2"}, "--values"},
        RefusedCase{"ValueCountTooHigh", {"2", "--value-count", "4097"}, "is out of range (0 to 4096)"},
        RefusedCase{"StringWithoutSlot", {"2", "--string", "BK,VC"}, "is not SLOT=TEXT"},
        RefusedCase{"StringAndNullInOneSlot",
                    {"2", "--string", "1=a", "--null-string", "1"},
                    "string slot 1 is named twice"},
        RefusedCase{"HandleWithoutPrinter", {"2", "--handle"}, "--printer"},
        RefusedCase{"PrinterDataWithoutPrinter", {"2", "--printer-data", "A=1"}, "--printer"},
        RefusedCase{"EmptyPrinterName", {"2", "--printer", ""}, "--printer: the name is empty"},
        RefusedCase{"PrinterNameNotUtf8", {"2", "--printer", "\xC3\x28"}, "is not UTF-8"},
        RefusedCase{"PrinterNameOverlong", {"2", "--printer", "\xC0\xAF"}, "is not UTF-8"},
        RefusedCase{"PrinterNameSurrogate", {"2", "--printer", "\xED\xA0\x80"}, "is not UTF-8"},
        RefusedCase{"PrinterNameCutShort", {"2", "--printer", "P\xE2\x82"}, "is not UTF-8"},
        RefusedCase{"PrinterDataWithoutValue",
                    {"2", "--printer", "P", "--printer-data", "A"},
                    "is not NAME=VALUE"},
        RefusedCase{"PrinterDataWithoutName",
                    {"2", "--printer", "P", "--printer-data", "=1"},
                    "--printer-data: the name is empty"},
        RefusedCase{"PrinterDataOddHex",
                    {"2", "--printer", "P", "--printer-data", "A=hex:123"},
                    "odd number of hex digits"},
        RefusedCase{"PrinterDataBadHex",
                    {"2", "--printer", "P", "--printer-data", "A=hex:zz"},
                    "bad hex digit"},
        RefusedCase{"PrinterDataSignedHexByte",
                    {"2", "--printer", "P", "--printer-data", "A=hex:-1"},
                    "bad hex digit"},
        RefusedCase{"TimeShape", {"2", "--time", "2000-3-7T09:05:02"}, "is not of the form"},
        RefusedCase{"TimeNoLeapDay", {"2", "--time", "2001-02-29T00:00:00"}, "is no valid date"},
        RefusedCase{"TimeMonth13", {"2", "--time", "2000-13-01T00:00:00"}, "is no valid date"},
        RefusedCase{"TimeDayZero", {"2", "--time", "2000-01-00T00:00:00"}, "is no valid date"},
        RefusedCase{"TimeHour24", {"2", "--time", "2000-01-01T24:00:00"}, "is no valid date"},
        RefusedCase{
            "TimeYearAbove16Bits", {"2", "--time", "65536-01-01T00:00:00"}, "is no valid date"},
        RefusedCase{
            "MeasurementNotInteger", {"2", "--measurement", "metric"}, "is not a 32-bit integer"},
        RefusedCase{"EmptyBufferSize", {"2", "--buffer-size", ""}, "is not a number"},
        RefusedCase{"EmptyTime", {"2", "--time", ""}, "is not of the form"},
        RefusedCase{"BufferTooLarge", {"2", "--buffer-size", "16777217"}, "is out of range (0 to 16777216)"},
        RefusedCase{"ExtraArgument", {"2", "3"}, "3"},
        RefusedCase{"NegativeId", {"-1"}, "\"-1\" is out of range (0 to 4294967295)"},
        RefusedCase{"IdBeyond64Bits", {"99999999999999999999"}, "is out of range (0 to 4294967295)"},
        RefusedCase{"LibraryInCapitals", {"2", "--library", "User"}, "use kernel|user|PATH (did you mean user?)"},
        RefusedCase{"LibraryMisspelt", {"2", "--library", "kernal"}, "is neither kernel, user nor a library file"},
        RefusedCase{"TwoModes", {"2", "--tree", "--dot"}, "--dot"},
        RefusedCase{"ExplainWithoutId", {"--explain"}, "an item ID is required"},
        RefusedCase{"ListWithId", {"2", "--list"}, "--list lists every ID"},
        RefusedCase{"AcrossKindsWithoutDiff", {"--space", "--across-kinds"}, "--across-kinds requires --diff"},
        RefusedCase{"DiffWithAKind", {"--diff", "kernel"}, "--diff: \"kernel\" names no file"},
        RefusedCase{"DiffWithAnEmptyPath", {"--diff", ""}, "--diff: the path is empty"}),
    [](const auto& info) { return info.param.name; });

// Under --json a usage error is written to output as one line holding a JSON object with status
// and message, and errors stays empty.
TEST(CommandLine, UsageErrorUnderJsonIsOneJsonObject) {
    const CommandLine commandLine = Read({"--json", "--value", "1=x", "2"});
    EXPECT_FALSE(commandLine.request);
    EXPECT_EQ(commandLine.exitCode, kExitUsage);
    EXPECT_EQ(commandLine.errors, "");
    EXPECT_EQ(commandLine.output,
              R"({"status":"usage error","message":"xrbq: --value: \"x\" is not a 32-bit integer"})"
              "\n");
}

// otherLibrary defaults to empty; only --diff sets it.
struct ModeCase {
    const char* name;
    Args args;
    Mode mode;
    bool idGiven;
    std::string otherLibrary = {};
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeTest, ChoosesModeAndWhetherAnIdIsNeeded) {
    const Request request = Accept(GetParam().args);
    EXPECT_EQ(request.mode, GetParam().mode);
    EXPECT_EQ(request.idGiven, GetParam().idGiven);
    EXPECT_EQ(request.otherLibrary, GetParam().otherLibrary);
}

// --list and a bare --space need no ID, --space with an ID narrows to that item, and --diff takes
// its path into otherLibrary without an ID.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ModeTest,
    testing::Values(ModeCase{"Ask", {"2"}, Mode::Ask, true},
                    ModeCase{"Explain", {"4099", "--explain"}, Mode::Explain, true},
                    ModeCase{"Tree", {"4099", "--tree"}, Mode::Tree, true},
                    ModeCase{"Dot", {"4099", "--dot"}, Mode::Dot, true},
                    ModeCase{"List", {"--list"}, Mode::List, false},
                    ModeCase{"WholeSpace", {"--space"}, Mode::Space, false},
                    ModeCase{"SpaceOfOneId", {"4121", "--space"}, Mode::Space, true},
                    ModeCase{"Diff", {"--diff", "/b/lib/libvxkk7120.so"}, Mode::Diff, false,
                             "/b/lib/libvxkk7120.so"}),
    [](const auto& info) { return info.param.name; });

// --help is not a request: it exits with kExitOk and writes text to output that names the exit
// codes and --buffer-size.
TEST(CommandLine, HelpDocumentsExitCodesAndExitsWithZero) {
    const CommandLine commandLine = Read({"--help"});
    EXPECT_FALSE(commandLine.request);
    EXPECT_EQ(commandLine.exitCode, kExitOk);
    EXPECT_NE(commandLine.output.find("Exit codes: 0 the accessor returned DBR_OK; 1 it returned "
                                      "any other status; 2 usage error"),
              std::string::npos)
        << commandLine.output;
    EXPECT_NE(commandLine.output.find("--buffer-size"), std::string::npos);
}

}  // namespace
}  // namespace xrb::xrbq
