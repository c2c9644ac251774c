// Query contexts for the fuzz targets and the sweep: one that owns what it points at, and a
// deep snapshot that tells whether a query changed the caller's context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "xrb/xrb.h"

namespace xrb::fuzz {

// A QueryContext together with its value slots, string slots (std::nullopt: a null pointer) and
// printer name. Empty arrays are passed as null pointers with a count of 0.
class OwnedContext {
public:
    OwnedContext(std::vector<int32_t> values, std::vector<std::optional<std::string>> strings,
                 void* printer = nullptr, std::u16string printerName = {}, bool namePrinter = false);
    OwnedContext(const OwnedContext&) = delete;
    OwnedContext& operator=(const OwnedContext&) = delete;

    // Value and string slots of any count and content, read from the input.
    static std::vector<int32_t> ReadValues(FuzzInput& input, uint32_t maxCount);
    static std::vector<std::optional<std::string>> ReadStrings(FuzzInput& input, uint32_t maxCount);

    const QueryContext* get() const { return &context_; }

private:
    std::vector<int32_t> values_;
    std::vector<std::optional<std::string>> stringStorage_;
    std::vector<const char*> strings_;
    std::u16string printerName_;
    QueryContext context_{};
};

// Everything a context says, read through its pointers.
struct ContextSnapshot {
    QueryContext words{};
    std::vector<int32_t> values;
    std::vector<std::optional<std::string>> strings;
    std::optional<std::u16string> printerName;

    explicit ContextSnapshot(const QueryContext& context);
    bool operator==(const ContextSnapshot& other) const;
};

}  // namespace xrb::fuzz
