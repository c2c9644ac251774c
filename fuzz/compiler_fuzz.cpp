// The content compiler's front end over arbitrary text: every input is either compiled into an
// image or rejected with a diagnostic that names a place in the file ("file:line: message").
// A crash, a hang (libFuzzer's -timeout) or any other exception is a finding.

#include <cstdint>
#include <exception>
#include <regex>
#include <sstream>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "tools/xrbc/compiled_image.h"
#include "tools/xrbc/emit.h"
#include "tools/xrbc/parser.h"

namespace {

constexpr const char* kFileName = "fuzz.xrb";

// "fuzz.xrb:LINE: message" with a line from 1 and a message that says something. A fault of the
// image as a whole (no items at all, too many nodes) has no place and is written ":0: message";
// an internal error is never a diagnostic.
bool IsDiagnostic(const std::string& message) {
    static const std::regex located(R"(^(fuzz\.xrb:[1-9][0-9]*|:0): \S)");
    return std::regex_search(message, located) && message.find("internal error") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        xrbc::Parser parser;
        parser.Parse(kFileName, text);
        // A fragment need not hold every item position; everything else is checked in full.
        const xrbc::CompiledImage image = xrbc::BuildImage(parser.Finish(), xrbc::BuildOptions{true});
        std::ostringstream emitted;
        xrbc::EmitImageSource(emitted, image, {kFileName});
        (void)xrbc::NodeMapAsJson(image);
    } catch (const xrbc::CompileError& error) {
        if (!IsDiagnostic(error.what())) xrb::fuzz::Fail(std::string("a rejection that is no diagnostic: ") + error.what());
    } catch (const std::exception& error) {
        xrb::fuzz::Fail(std::string("an exception that is not a diagnostic: ") + error.what());
    }
    return 0;
}
