// The content compiler's front end over arbitrary text: every input is either compiled into an
// image or rejected with diagnostics, each on a line of its own that names where it applies
// ("fuzz.xrb:LINE:COLUMN: error: message", or "xrbc: error: ..." for the image as a whole).
// A crash, a hang (libFuzzer's -timeout) or any exception that escapes the compiler is a finding.

#include <cstdint>
#include <exception>
#include <regex>
#include <sstream>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "tools/xrbc/compiler.h"
#include "tools/xrbc/emit.h"

namespace {

constexpr const char* kFileName = "fuzz.xrb";

// A line of the compiler's report: a place (or the compiler's name), a label, and a message that
// says something. An internal error is never a diagnostic; the words may still appear later in
// the line, where a message quotes the source.
bool IsDiagnosticLine(const std::string& line) {
    static const std::regex located(
        R"(^(fuzz\.xrb:[1-9][0-9]*:[1-9][0-9]*|fuzz\.xrb|xrbc): (error|warning|note|fatal error): (\S.*))");
    std::smatch parts;
    return std::regex_search(line, parts, located) && parts[3].str().rfind("internal error", 0) != 0;
}

void CheckReport(const std::string& report, bool compiled) {
    std::istringstream lines(report);
    std::string line;
    bool sawError = false;
    while (std::getline(lines, line)) {
        if (!IsDiagnosticLine(line)) xrb::fuzz::Fail("a report line that is no diagnostic: " + line);
        sawError = sawError || line.find(": error: ") != std::string::npos;
    }
    if (!compiled && !sawError) xrb::fuzz::Fail("a rejection without an error: " + report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::ostringstream report;
        xrbc::Diagnostics diagnostics(report);
        // A fragment need not hold every item position; everything else is checked in full.
        const auto image = xrbc::Compile({{kFileName, text}}, xrbc::BuildOptions{true}, diagnostics);
        if (image) {
            std::ostringstream emitted;
            xrbc::EmitImageSource(emitted, *image, {kFileName});
            (void)xrbc::NodeMapAsJson(*image);
        }
        CheckReport(report.str(), image.has_value());
    } catch (const std::exception& error) {
        xrb::fuzz::Fail(std::string("an exception that is not a diagnostic: ") + error.what());
    }
    return 0;
}
