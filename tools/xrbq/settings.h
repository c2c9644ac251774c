// The settings a traced query reads: value and string slots, and the printer's configuration
// values. A traced walk asks for each one when it needs it, together with the values its node
// tells apart, so that the settings-space enumeration can branch exactly where the tree does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/xrbq/request.h"

namespace xrb::xrbq {

class Settings {
public:
    virtual ~Settings() = default;

    // Value slot `slot`; nothing when the context lacks it.
    virtual std::optional<int32_t> Value(uint16_t slot, const std::vector<int32_t>& distinguishing) = 0;
    // Whether the context has at least `count` value slots.
    virtual bool HasValueSlots(uint32_t count) = 0;
    // The number of value slots, where it is already fixed.
    virtual std::optional<uint32_t> ValueSlotCount() const = 0;

    // String slot `slot` (a null pointer reads as ""); nothing when the context lacks it.
    virtual std::optional<std::string> String(uint16_t slot,
                                              const std::vector<std::string>& distinguishing) = 0;
    virtual std::optional<uint32_t> StringSlotCount() const = 0;

    // Whether the query runs with a printer handle.
    virtual bool HasPrinter() = 0;
    // The 4-byte configuration value `name` of the printer; nothing when it cannot be read.
    virtual std::optional<int32_t> PrinterValue(const std::u16string& name,
                                                const std::vector<int32_t>& distinguishing) = 0;
};

// The settings of one request, as the library sees them through the caller's context.
class RequestSettings : public Settings {
public:
    RequestSettings(const Request& request, bool kernelMode);

    std::optional<int32_t> Value(uint16_t slot, const std::vector<int32_t>&) override;
    bool HasValueSlots(uint32_t count) override { return count <= request_.values.size(); }
    std::optional<uint32_t> ValueSlotCount() const override;
    std::optional<std::string> String(uint16_t slot, const std::vector<std::string>&) override;
    std::optional<uint32_t> StringSlotCount() const override;
    bool HasPrinter() override { return hasPrinter_; }
    std::optional<int32_t> PrinterValue(const std::u16string& name,
                                        const std::vector<int32_t>&) override;

private:
    const Request& request_;
    bool hasPrinter_;
};

}  // namespace xrb::xrbq
