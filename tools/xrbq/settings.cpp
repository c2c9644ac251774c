#include "tools/xrbq/settings.h"

namespace xrb::xrbq {

namespace {

// A configuration value is read into four bytes: a longer one cannot be read, a shorter one
// fills its own bytes and leaves the others 0.
constexpr size_t kPrinterValueBytes = 4;

}  // namespace

// The kernel-mode library reads only hPrinter; the user-mode one also opens a printer given by name.
RequestSettings::RequestSettings(const Request& request, bool kernelMode)
    : request_(request),
      hasPrinter_(request.printer && (request.printer->passHandle || !kernelMode)) {}

std::optional<int32_t> RequestSettings::Value(uint16_t slot, const std::vector<int32_t>&) {
    if (slot >= request_.values.size()) return std::nullopt;
    return request_.values[slot];
}

std::optional<uint32_t> RequestSettings::ValueSlotCount() const {
    return static_cast<uint32_t>(request_.values.size());
}

std::optional<std::string> RequestSettings::String(uint16_t slot, const std::vector<std::string>&) {
    if (slot >= request_.strings.size()) return std::nullopt;
    return request_.strings[slot].value_or(std::string());
}

std::optional<uint32_t> RequestSettings::StringSlotCount() const {
    return static_cast<uint32_t>(request_.strings.size());
}

std::optional<int32_t> RequestSettings::PrinterValue(const std::u16string& name,
                                                     const std::vector<int32_t>&) {
    if (!request_.printer) return std::nullopt;
    // A name stored twice keeps its last value, as in the host.
    const auto& values = request_.printer->values;
    for (auto value = values.rbegin(); value != values.rend(); ++value) {
        if (value->name != name) continue;
        if (value->data.size() > kPrinterValueBytes) return std::nullopt;
        uint32_t word = 0;
        for (size_t i = 0; i < value->data.size(); ++i) word |= uint32_t{value->data[i]} << (8 * i);
        return static_cast<int32_t>(word);
    }
    return std::nullopt;
}

}  // namespace xrb::xrbq
