/*
 * Builds a QueryContext whose arrays point into vectors the object owns, and reads slot counts and
 * contents from fuzz input. A ContextSnapshot compares contexts both by their pointer words and by
 * what those pointers reach.
 */
#include "fuzz/support/query_context.h"

#include <algorithm>
#include <iterator>

namespace xrb::fuzz {

OwnedContext::OwnedContext(std::vector<int32_t> values, std::vector<std::optional<std::string>> strings,
                           void* printer, std::u16string printerName, bool namePrinter)
    : values_(std::move(values)), stringStorage_(std::move(strings)), printerName_(std::move(printerName)) {
    // Each slot becomes a pointer into its owned std::string, or null for std::nullopt; this runs
    // after stringStorage_ is moved in, so the pointers refer to the member's storage.
    std::transform(stringStorage_.begin(), stringStorage_.end(), std::back_inserter(strings_),
                   [](const auto& text) { return text ? text->c_str() : nullptr; });
    context_.hPrinter = printer;
    context_.stringCount = static_cast<uint32_t>(strings_.size());
    context_.strings = strings_.empty() ? nullptr : strings_.data();
    context_.valueCount = static_cast<uint32_t>(values_.size());
    context_.values = values_.empty() ? nullptr : values_.data();
    // The name is passed only when namePrinter is set; otherwise the pointer is null even if a
    // name was given.
    context_.printerName = namePrinter ? printerName_.c_str() : nullptr;
}

std::vector<int32_t> OwnedContext::ReadValues(FuzzInput& input, uint32_t maxCount) {
    // The count runs from 0 to maxCount inclusive; once the input is exhausted every read is zero,
    // so the vector is empty.
    std::vector<int32_t> values(input.Below(maxCount + 1));
    std::generate(values.begin(), values.end(), [&] { return input.Take<int32_t>(); });
    return values;
}

std::vector<std::optional<std::string>> OwnedContext::ReadStrings(FuzzInput& input, uint32_t maxCount) {
    std::vector<std::optional<std::string>> strings(input.Below(maxCount + 1));
    for (auto& text : strings) {
        // A clear flag leaves the slot as std::nullopt, which the context passes as a null
        // pointer.
        if (input.Flag()) text = input.Text(40);
    }
    return strings;
}

ContextSnapshot::ContextSnapshot(const QueryContext& context) : words(context) {
    if (context.values != nullptr) values.assign(context.values, context.values + context.valueCount);
    if (context.strings != nullptr) {
        for (uint32_t i = 0; i < context.stringCount; ++i) {
            const char* text = context.strings[i];
            strings.push_back(text ? std::optional<std::string>(text) : std::nullopt);
        }
    }
    if (context.printerName != nullptr) printerName = std::u16string(context.printerName);
}

bool ContextSnapshot::operator==(const ContextSnapshot& other) const {
    const QueryContext& a = words;
    const QueryContext& b = other.words;
    // Pointers are compared as addresses, so a query that repoints an array is caught even when
    // the contents match.
    const bool sameWords = a.hPrinter == b.hPrinter && a.reserved == b.reserved &&
                           a.stringCount == b.stringCount && a.strings == b.strings &&
                           a.valueCount == b.valueCount && a.values == b.values &&
                           a.printerName == b.printerName;
    return sameWords && values == other.values &&
           strings == other.strings && printerName == other.printerName;
}

}  // namespace xrb::fuzz
