#include "tools/xrbq/host_session.h"

#include <stdexcept>

#include "tools/xrbq/caller_context.h"
#include "xrb/host.h"

namespace xrb::xrbq {

namespace {

// Each value is stored with its byte size; the first value the host refuses throws, and the values
// after it are not stored.
void* AddPrinter(const PrinterSetup& setup) {
    void* printer = xrbhost_add_printer(setup.name.c_str());
    if (!printer) throw std::runtime_error("the host refused to add the printer");
    for (const PrinterValue& value : setup.values) {
        const auto size = static_cast<uint32_t>(value.data.size());
        if (xrbhost_set_printer_data(printer, value.name.c_str(), value.data.data(), size) != 0) {
            throw std::runtime_error("the host refused to store a printer configuration value");
        }
    }
    return printer;
}

}  // namespace

void* PrepareHost(const Request& request) {
    xrbhost_reset();
    if (const auto& time = request.time) {
        xrbhost_set_local_time(time->year, time->month, time->day, time->hour, time->minute,
                               time->second);
    }
    if (request.measurement) xrbhost_set_measurement_system(*request.measurement);
    // Without a printer the handle is null, and the CallerContext gets that null.
    return request.printer ? AddPrinter(*request.printer) : nullptr;
}

Answer AskLibrary(tools::Accessor accessor, const Request& request, std::vector<std::string>& warnings) {
    void* printer = PrepareHost(request);
    const CallerContext context(request, printer);
    Answer answer = Ask(accessor, request.id, context.get(), request.bufferSize);
    // `warnings` is appended to, never cleared: the answer's faults come first, then one line for
    // each kind of leftover.
    warnings.insert(warnings.end(), answer.faults.begin(), answer.faults.end());
    const std::vector<std::string> leftovers = HostLeftovers();
    warnings.insert(warnings.end(), leftovers.begin(), leftovers.end());
    return answer;
}

std::vector<std::string> HostLeftovers() {
    std::vector<std::string> leftovers;
    // A line appears only for a count that is not zero, so the result is empty when both counts
    // are zero.
    if (const int32_t live = xrbhost_live_allocations(); live != 0) {
        leftovers.push_back(std::to_string(live) + " allocation(s) not released");
    }
    if (const int32_t open = xrbhost_open_printers(); open != 0) {
        leftovers.push_back(std::to_string(open) + " printer(s) left open");
    }
    return leftovers;
}

}  // namespace xrb::xrbq
