// Sets the host stand-in up for a request and checks what the library left in it afterwards.
#pragma once

#include <string>
#include <vector>

#include "tools/loader/library.h"
#include "tools/xrbq/ask.h"
#include "tools/xrbq/request.h"

namespace xrb::xrbq {

// Resets the host, then adds the request's printer with its configuration values and sets the
// clock and the measurement system. Returns the printer's handle, or null without a printer.
// Throws std::runtime_error when the host refuses a setting.
void* PrepareHost(const Request& request);

// Sets the host up for `request`, asks the accessor under the request's context, and warns on
// `warnings` about what the library left behind.
Answer AskLibrary(tools::Accessor accessor, const Request& request, std::vector<std::string>& warnings);

// One line for each allocation or opened printer the last call left behind.
std::vector<std::string> HostLeftovers();

}  // namespace xrb::xrbq
