// Runs the built xrbq against the built libraries, as a person or a script would.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string errors;
};

std::string ShellQuoted(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

ToolRun RunXrbq(const std::vector<std::string>& args) {
    char errorsPath[] = "/tmp/xrbq_run_test_XXXXXX";
    const int errorsFile = mkstemp(errorsPath);
    EXPECT_GE(errorsFile, 0);
    close(errorsFile);

    std::string command = ShellQuoted(XRBQ_PATH);
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    command += " 2>" + ShellQuoted(errorsPath);

    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return run;
    char chunk[4096];
    while (const size_t n = fread(chunk, 1, sizeof chunk, pipe)) run.out.append(chunk, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadFile(errorsPath);
    unlink(errorsPath);
    return run;
}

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

// The port-mode command as xrbq escapes it.
const std::string kNibbleCommand =
    R"(\x1b[K\x02\x00\x00\x1fRXLSTART\nControlMode=Common\nSelectParallel=Nibble\nRXLEND\n)"
    R"(\x1b[K\x02\x00\x00\x0f)";
const std::string kEcpSelection = R"(SelectParallel=ECP\n)";
const std::string kTimeSet = R"(SetTime=20000307090502\n)";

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
                {"ints     21000, 29700", "hex      08 52 00 00 04 74 00 00"}},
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
        RunCase{"UsageError", {"two"}, 2, {}, "\"two\" is not a number"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
