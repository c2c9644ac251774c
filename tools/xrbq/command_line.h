// Reads xrbq's command line into a Request.
#pragma once

#include <optional>
#include <string>

#include "tools/xrbq/request.h"

namespace xrb::xrbq {

// Either a request to run, or the text to print and the exit code to end with (--help, or a
// usage error).
struct CommandLine {
    std::optional<Request> request;
    int exitCode = kExitOk;
    std::string output;  // for stdout
    std::string errors;  // for stderr
};

CommandLine ReadCommandLine(int argc, const char* const* argv);

}  // namespace xrb::xrbq
