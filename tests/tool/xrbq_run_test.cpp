// Runs the built xrbq against the built libraries, as a person or a script would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/content/case_tables.h"

namespace {

// exitCode stays -1 when the pipe cannot be opened or the process ends other than by a normal
// exit.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string errors;
};

// Wraps the argument in single quotes and turns each embedded quote into '\'' (close, escaped
// quote, reopen). So it's becomes 'it'\''s', and the shell passes every byte through unchanged.
std::string ShellQuoted(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reads the whole file. A file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs the tool through the shell. stdout comes back through the pipe and stderr goes to a
// temporary file, so the two streams are checked apart.
ToolRun RunXrbq(const std::vector<std::string>& args) {
    // A writable array, because mkstemp replaces the XXXXXX in place with the unique name it
    // creates.
    char errorsPath[] = "/tmp/xrbq_run_test_XXXXXX";
    const int errorsFile = mkstemp(errorsPath);
    EXPECT_GE(errorsFile, 0);
    // Only the name is needed. The shell's 2> redirection reopens the file by path.
    close(errorsFile);

    std::string command = ShellQuoted(XRBQ_PATH);
    for (const std::string& arg : args) command.append(" ").append(ShellQuoted(arg));
    // The redirection comes after all quoted arguments, so it applies to the tool's stderr and not
    // to any argument.
    command.append(" 2>").append(ShellQuoted(errorsPath));

    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return run;
    char chunk[4096];
    while (const size_t n = fread(chunk, 1, sizeof chunk, pipe)) run.out.append(chunk, n);
    const int status = pclose(pipe);
    // pclose returns a wait status. A run killed by a signal is reported as -1 rather than decoded
    // as an exit code.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadFile(errorsPath);
    unlink(errorsPath);
    return run;
}

// expected holds substrings that must each appear somewhere in stdout, in any order. An empty
// errors string demands that stderr is completely empty.
struct RunCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> expected;  // lines or parts of lines that stdout must hold
    std::string errors = {};            // what stderr must hold; empty: nothing at all
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class XrbqRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(XrbqRunTest, PrintsAnswerAndExitsWithItsCode) {
    const ToolRun run = RunXrbq(GetParam().args);
    // Output and errors are attached so a wrong exit code shows what the tool printed.
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.out << run.errors;
    for (const std::string& part : GetParam().expected) {
        EXPECT_NE(run.out.find(part), std::string::npos) << "missing: " << part << "\n" << run.out;
    }
    if (GetParam().errors.empty()) {
        EXPECT_EQ(run.errors, "");
    } else {
        EXPECT_NE(run.errors.find(GetParam().errors), std::string::npos) << run.errors;
    }
}

// ---- Answers of the shipped content, from the Drv case table ----------------------------------

std::string Formatted(const char* format, auto... values) {
    // snprintf truncates at 255 characters, which holds every short field formatted here.
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Bytes as xrbq's hex line shows them: lower case, one space apart.
std::string SpacedHex(const xrb::test::Bytes& bytes) {
    std::string text;
    // Only the first byte goes without a leading space, so the text has no separator at either
    // end.
    for (const uint8_t byte : bytes) text += Formatted(text.empty() ? "%02x" : " %02x", byte);
    return text;
}

// The line of data/drv.xrb that holds a text, as the source writes it; 0 when none does.
int DrvSourceLineHolding(const std::string& text) {
    // XRB_SOURCE_DIR is pasted onto the literal, so it must expand to a string literal. Lines are
    // counted from 1, matching the file:line references the tool prints.
    std::ifstream source(XRB_SOURCE_DIR "/data/drv.xrb");
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
        if (line.find(text) != std::string::npos) return number;
    }
    return 0;
}

// A4's paper size (4099 under paper code 9) as xrbq prints it: as integers, as hex bytes, and
// as the packed hex of the JSON lines; the edited build's A4 is one higher.
const xrb::test::PaperDimensions kA4 = xrb::test::PaperSizeOf(9);
// Width and height as the ints line prints them. heightAdded 1 gives the edited build's A4.
std::string A4Ints(int32_t heightAdded = 0) {
    return std::to_string(kA4.width) + ", " + std::to_string(kA4.height + heightAdded);
}
// The full labelled hex line: two little-endian 32-bit words, lower case and space-separated.
const std::string kA4Hex = "hex      " + SpacedHex(xrb::test::Ints({kA4.width, kA4.height}));
// The same two words with no spaces, as the JSON lines carry a value.
std::string A4PackedHex(int32_t heightAdded = 0) {
    std::string hex;
    for (const uint8_t byte : xrb::test::Ints({kA4.width, kA4.height + heightAdded})) hex += Formatted("%02x", byte);
    return hex;
}

// A4's page-format command under slot-5 code 1: what xrbq prints of it, and the row that holds
// its bytes after the command's header (as the source writes them, in upper case).
const xrb::test::Bytes kA4Command = xrb::test::PageFormatCommand(9, 1);
// The trailing newline makes the command's bytes the whole remainder of the hex line, not just a
// prefix of it.
const std::string kA4CommandHex = "hex      " + SpacedHex(kA4Command) + "\n";
std::string A4CommandRow() {
    // Skips the command's first five bytes, its header, and upper-cases the rest so it matches the
    // source text. If no source line holds them, the row ends in drv.xrb:0 and the case fails.
    std::string bytes = SpacedHex(xrb::test::Bytes(kA4Command.begin() + 5, kA4Command.end()));
    for (char& c : bytes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The count is the whole command's size, header included, while the line lookup uses only the
    // bytes after the header.
    return "COMMAND_ID: bytes, count " + std::to_string(kA4Command.size()) + "  (data/drv.xrb:" +
           std::to_string(DrvSourceLineHolding(bytes)) + ")";
}

// The decoded entry of 4113 for its first paper without a printable area: membership 1, and no
// default mark written (an entry past the words the spread clears).
std::string FirstPaperWithoutAreaIn4113() {
    const std::vector<xrb::test::ListedPaper> papers = xrb::test::ListedPapers();
    const auto paper = std::find_if(papers.begin(), papers.end(), [](const auto& p) { return !p.printable; });
    // With no such paper, the returned sentence never appears in the tool's output, so the
    // ListEntriesDecoded case fails and prints this sentence as the missing part.
    if (paper == papers.end()) return "no paper without a printable area in the Drv case table";
    // The columns follow the decoded header: entry index, item code, attribute as 0x plus four
    // upper-case hex digits, extra1, extra2 fixed at 1, and "-" for an unwritten default mark.
    return Formatted("%5zu  %4d  %9s  %6d  %6d  %7s", static_cast<size_t>(paper - papers.begin()), paper->code,
                     Formatted("0x%04X", paper->attribute).c_str(), paper->extra, 1, "-");
}

// The port-mode command as xrbq escapes it.
const std::string kNibbleCommand =
    R"(\x1b[K\x02\x00\x00\x1fRXLSTART\nControlMode=Common\nSelectParallel=Nibble\nRXLEND\n)"
    R"(\x1b[K\x02\x00\x00\x0f)";
// Written as QuoteText escapes it, with \n as two characters, so it matches the text line
// literally.
const std::string kEcpSelection = R"(SelectParallel=ECP\n)";
const std::string kTimeSet = R"(SetTime=20000307090502\n)";

// In these cases the exit code follows the outcome. 0 is DBR_OK. 1 is a non-OK status, differing
// diff answers or dead coverage content. 2 is a usage error, printed as a JSON object when --json
// is given. 3 is an unloadable library, a missing accessor or a refused diff.
INSTANTIATE_TEST_SUITE_P(
    Tool, XrbqRunTest,
    testing::Values(
        RunCase{"VersionFromUserLibrary",
                {"2"},
                0,
                {"library  user  ", "libvxmk7120.so", "query    Root ID 2 (0x0002)",
                 "status   DBR_OK (0)", "size     10 bytes", "text     \"4.32\""}},
        RunCase{"VersionFromKernelLibrary",
                {"--library", "kernel", "2"},
                0,
                {"libvxkk7120.so", "text     \"4.32\""}},
        RunCase{"PrinterDataNameFromUserLibrary",
                {"8", "--value", "0=2"},
                0,
                {"size     40 bytes", "text     \"VxmUI_CustomECPMode\""}},
        RunCase{"PrinterDataNameFromKernelLibrary",
                {"--library", "kernel", "8", "--values", "2"},
                0,
                {"text     \"VxmUI_CustomECPMode\""}},
        RunCase{"UnknownIdInRange",
                {"4137"},
                1,
                {"query    Drv ID 4137 (0x1029)", "status   DBR_NO_ENTRY (3)"}},
        RunCase{"IdOutsideTheNamedDatabase",
                {"0x5008", "--database", "drv"},
                1,
                {"status   DBR_NOT_FOUND (1)"}},
        RunCase{"TooSmallBuffer",
                {"2", "--buffer-size", "8"},
                1,
                {"status   DBR_MORE_DATA (2)", "size     10 bytes needed"}},
        RunCase{"MissingValueSlot",
                {"0x1003", "--value", "28=9", "--value-count", "28"},
                1,
                {"status   DBR_NO_VALUE_PARAM (-3)"}},
        RunCase{"A4PaperSize",
                {"0x1003", "--value", "28=9"},
                0,
                {"ints     " + A4Ints(), kA4Hex}},
        RunCase{"Json",
                {"23", "--json"},
                0,
                {R"("database":"root","id":23,"status":{"name":"DBR_OK","code":0,)",
                 R"("message":"the value was written to the buffer"},"size":8,)",
                 R"("ints":[3,1],"hex":"03 00 00 00 01 00 00 00")"}},
        RunCase{"PortModeNibbleByPrinterName",
                {"4120", "--printer", "K7120", "--printer-data", "VxmUI_CustomECPMode=0", "--time",
                 "2000-03-07T09:05:02", "--format", "text"},
                0,
                {"status   DBR_OK (0)", "size     142 bytes", kTimeSet,
                 kNibbleCommand + R"(\x1b(r\x01\x00a")"}},
        RunCase{"KernelReadsNoPrinterName",
                {"--library", "kernel", "4120", "--printer", "K7120", "--printer-data",
                 "VxmUI_CustomECPMode=0"},
                1,
                {"status   DBR_NO_PRINTER_DATA (-4)"}},
        RunCase{"KernelEightByteValueFallsBackToEcp",
                {"--library", "kernel", "4120", "--printer", "K7120", "--handle", "--printer-data",
                 "VxmUI_CustomECPMode=hex:0000000000000000", "--format", "text"},
                0,
                {"size     139 bytes", kEcpSelection}},
        RunCase{"NoAccessorInKernelLibrary",
                {"--library", "kernel", "0x2001"},
                3,
                {},
                "has no accessor for the lm database"},
        RunCase{"MissingLibraryFile",
                {"--library", "/nonexistent/libvxmk7120.so", "2"},
                3,
                {},
                "cannot load library"},
        RunCase{"UsageError", {"two"}, 2, {}, "\"two\" is not a number"},
        RunCase{"StatusInWords",
                {"4137"},
                1,
                {"meaning  the ID lies in this accessor's range, but the library has no item with that ID"}},
        RunCase{"ExplainNamesTheMissingSlot",
                {"4099", "--explain"},
                1,
                {"explain  item 4099 (0x1003): the walk starts at node 10  (data/drv.xrb:",
                 "value slot 28 is missing (the context has 0 value slots): the guarded list at data/drv.xrb:"}},
        RunCase{"ExplainShowsGuardAndLeaf",
                {"4099", "--value", "28=9", "--explain"},
                0,
                {"  guard 9 taken: value slot 28 = 9  (data/drv.xrb:",
                 "    leaf 4099 (0x1003): int16, count 2  (data/drv.xrb:"}},
        RunCase{"ExplainSaysNoGuardMatched",
                {"4099", "--value", "28=9999", "--explain"},
                1,
                {"value slot 28 = 9999 matches no guard of the guarded list at data/drv.xrb:"}},
        RunCase{"ExplainShowsScratchContextsOfAList",
                {"4108", "--values", "4,4,4,4,4", "--explain"},
                0,
                {"entry 1: asks 20492 (0x500C) LIST4108_EXTRA1_ID under a scratch context (template 1, "
                 "value slot 4 = 6)",
                 "default: asks 20483 (0x5003) LIST4108_DEFAULT_ID for the pair [value, mark]"}},
        RunCase{"ExplainShowsThePrinterDataSwitch",
                {"--library", "kernel", "4120", "--printer", "K", "--handle", "--explain"},
                0,
                {"printer-data switch on number 2: asks Root ID 8 for the value's name",
                 "configuration value \"VxmUI_CustomECPMode\" cannot be read",
                 "the trailing default taken"}},
        RunCase{"ListEntriesDecoded",
                {"4113", "--value", "28=9"},
                0,
                {"decoded  entry  item  attribute  extra1  extra2  default  (- : not written)",
                 FirstPaperWithoutAreaIn4113()}},
        RunCase{"CommandSetDecoded",
                {"4123"},
                0,
                {"decoded  ESC @\n"}},
        RunCase{"TimeSetCommandAsText",
                {"--library", "kernel", "4120", "--printer", "K", "--handle", "--time", "2000-03-07T09:05:02"},
                0,
                {R"(text    "RXLSTART\nControlMode=Common\nSetTime=20000307090502\nRXLEND\n")"}},
        RunCase{"ColourRecordDecoded",
                {"--library", "kernel", "4126", "--values", "0,0,0,0,6,278,2,0,5,1"},
                0,
                {"row A   110, 0, 23, 24, 1, 0, 0, 0, 1, 180, 180, 180, 180, 1, \"vxb_1100.tbl\"",
                 "row C   13, 7, 3, 20; 21590, 27940, 6", "bytes 172-191 not written"}},
        RunCase{"ListEntriesInJson",
                {"4109", "--values", "0,0,0,0,0", "--json"},
                0,
                {R"("entries":[{"item":4,"attribute":15004,"extra1":20004,"extra2":1,"defaultMark":1},)"}},
        RunCase{"Tree",
                {"4099", "--tree"},
                0,
                {"guarded list on value slot 28  data/drv.xrb:", "  slot 28 = 9: guard 9  data/drv.xrb:",
                 "    leaf 4099: ints " + A4Ints() + "  data/drv.xrb:"}},
        RunCase{"TreeOfACommandSet",
                {"4121", "--tree"},
                0,
                {"command set 4121 (0x1019)", "  piece 2: guarded list on value slot 28",
                 "leaf 20488: computed, selector 1"}},
        RunCase{"Dot",
                {"4099", "--dot"},
                0,
                {"digraph item_4099 {", R"(n10 -> )", R"([label="slot 28 = 9"];)"}},
        RunCase{"List",
                {"--list", "--library", "kernel"},
                0,
                {"4099  0x1003 drv      ints             28 ",
                 "4120  0x1018 drv      command set      printer data",
                 "4126  0x101E drv      colour record    4,5,6,8,9 ",
                 "20488 0x5008 internal "}},
        RunCase{"DiffAfterEditingOneRow",
                {"--library", "kernel", "--diff", EDITED_LIBRARY},
                1,
                {"4099 --value-count 29 --value 28=9\n", "libvxkk7120.so: DBR_OK 8 bytes: " + A4Ints() + "\n",
                 "libvxkk7120_edited.so: DBR_OK 8 bytes: " + A4Ints(1) + "\n"},
                "xrbq: 1 answer(s) differ"},
        RunCase{"InternalIdByName",
                {"COMMAND_ID", "--value", "28=9", "--library", "kernel", "--explain"},
                0,
                {"query    internal ID 20488 (0x5008), answered by xrbq's walk of the image",
                 kA4CommandHex, A4CommandRow()}},
        RunCase{"CoverageOfTheShippedContent",
                {"--coverage", "--library", "kernel"},
                0,
                {"data/drv.xrb:113  reached\n",
                 "  unreached on purpose (item esc-at-item): places a command-set piece\n", ", 0 dead\n"}},
        RunCase{"CoverageFindsDeadContentAndStaleMarks",
                {"--coverage", "--library", EDITED_LIBRARY},
                1,
                {"  dead content (item esc-at-item)\n", "  reached\n", ", 1 dead\n"},
                "is marked unreached (a mark on a reached line) but a setting reaches it"},
        RunCase{"DiffNarrowedToAnUnchangedId",
                {"--library", "kernel", "4100", "--diff", EDITED_LIBRARY},
                0,
                {},
                "xrbq: 0 answer(s) differ"},
        // Every mode either honours --json or refuses it.
        RunCase{"TreeRefusesJson",
                {"4099", "--tree", "--json"},
                2,
                {R"({"status":"usage error","message":"xrbq: --json: --tree, --dot and --coverage have no JSON form"})"}},
        RunCase{"DotRefusesJson",
                {"4099", "--dot", "--json"},
                2,
                {R"({"status":"usage error","message":"xrbq: --json: --tree, --dot and --coverage have no JSON form"})"}},
        RunCase{"CoverageRefusesJson",
                {"--library", "kernel", "--coverage", "--json"},
                2,
                {R"({"status":"usage error","message":"xrbq: --json: --tree, --dot and --coverage have no JSON form"})"}},
        RunCase{"SpaceAsJsonLines",
                {"--library", "kernel", "4099", "--space", "--json"},
                0,
                {R"({"id":4099,"settings":"--value-count 29 --value 28=9","status":"DBR_OK","size":8,"value":")" +
                     A4PackedHex() + R"("})"
                 "\n",
                 R"({"id":4099,"settings":"--value-count 28","status":"DBR_NO_VALUE_PARAM"})"
                 "\n"}},
        RunCase{"DiffAsJsonLines",
                {"--library", "kernel", "--diff", EDITED_LIBRARY, "--json"},
                1,
                {R"({"id":4099,"settings":"--value-count 29 --value 28=9","answers":[)"
                 R"({"status":"DBR_OK","size":8,"value":")" + A4PackedHex() + R"("},)"
                 R"({"status":"DBR_OK","size":8,"value":")" + A4PackedHex(1) + R"("}]})"
                 "\n"},
                "xrbq: 1 answer(s) differ"},
        // The user-mode library (the default) against a kernel-mode build: two different libraries.
        RunCase{"DiffRefusesTheOtherKind",
                {"--diff", EDITED_LIBRARY},
                3,
                {},
                "libvxkk7120_edited.so is the kernel-mode library, "},
        RunCase{"DiffAcrossKindsWhenAsked",
                {"--diff", EDITED_LIBRARY, "--across-kinds", "4099"},
                1,
                {"4099 --value-count 29 --value 28=9\n"},
                "xrbq: 1 answer(s) differ"},
        RunCase{"JsonUsageError",
                {"-1", "--json"},
                2,
                {R"x({"status":"usage error","message":"xrbq: ID: \"-1\" is out of range (0 to 4294967295)"})x"}},
        RunCase{"JsonFailure",
                {"2", "--library", "/nonexistent/libvxmk7120.so", "--json"},
                3,
                {R"({"status":"failure","message":"xrbq: cannot load library: /nonexistent/libvxmk7120.so)"}}),
    [](const auto& info) { return info.param.name; });

// A build without its image module beside it cannot be compared: its settings space is unknown,
// and "0 answer(s) differ" would claim what was never asked.
TEST(XrbqDiff, FailsWithoutTheOtherImageModule) {
    // mkdtemp rewrites the template in place, so it must be a writable array.
    char folder[] = "/tmp/xrbq_diff_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string lone = std::string(folder) + "/libvxkk7120.so";
    // Copies the kernel library alone into a fresh folder, so nothing else lies beside the copy.
    ASSERT_EQ(std::system(("cp " + ShellQuoted(KERNEL_LIBRARY) + " " + ShellQuoted(lone)).c_str()), 0);
    const ToolRun run = RunXrbq({"--library", "kernel", "--diff", lone});
    EXPECT_EQ(run.exitCode, 3) << run.out << run.errors;
    // stdout must stay empty: no answers and no count are printed when the other build's content
    // cannot be read.
    EXPECT_NE(run.errors.find("xrbq: cannot read the content of " + lone), std::string::npos) << run.errors;
    EXPECT_EQ(run.out, "");
    // The copied file is removed first, because rmdir only removes an empty folder.
    std::remove(lone.c_str());
    rmdir(folder);
}

// The DOT of a tree is what Graphviz draws: rendered to SVG where Graphviz is installed.
TEST(XrbqContent, DotRendersAsSvg) {
    // command -v exits non-zero when dot is not on the PATH, and the test is then skipped rather
    // than failed.
    if (std::system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "Graphviz is not installed";
    const ToolRun dot = RunXrbq({"4121", "--dot"});
    ASSERT_EQ(dot.exitCode, 0) << dot.errors;
    char path[] = "/tmp/xrbq_dot_test_XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    // The full byte count must be written, or dot would read a truncated graph.
    ASSERT_EQ(write(file, dot.out.data(), dot.out.size()), static_cast<ssize_t>(dot.out.size()));
    close(file);
    // 2>&1 sends Graphviz errors into the same text, so a failing render shows them in the
    // assertion message.
    FILE* pipe = popen(("dot -Tsvg " + ShellQuoted(path) + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string svg;
    char chunk[4096];
    while (const size_t n = fread(chunk, 1, sizeof chunk, pipe)) svg.append(chunk, n);
    // pclose returns 0 only when dot exited normally with status 0.
    EXPECT_EQ(pclose(pipe), 0) << svg;
    unlink(path);
    EXPECT_NE(svg.find("<svg"), std::string::npos) << svg.substr(0, 400);
    // The label text of the command-set node must survive into the drawn SVG.
    EXPECT_NE(svg.find("command set 4121"), std::string::npos);
}

}  // namespace
