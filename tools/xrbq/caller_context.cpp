/*
 * Fills a QueryContext from a request's value slots, string slots and printer, keeping its own
 * copies of each so the pointers the context carries stay valid while the object lives.
 */
#include "tools/xrbq/caller_context.h"

namespace xrb::xrbq {

CallerContext::CallerContext(const Request& request, void* printerHandle)
    : values_(request.values), strings_(request.strings) {
    for (const auto& text : strings_) stringSlots_.push_back(text ? text->c_str() : nullptr);

    // Without slots a caller passes no array at all.
    context_.valueCount = static_cast<uint32_t>(values_.size());
    context_.values = values_.empty() ? nullptr : values_.data();
    context_.stringCount = static_cast<uint32_t>(stringSlots_.size());
    context_.strings = stringSlots_.empty() ? nullptr : stringSlots_.data();

    // Without a printer, hPrinter and printerName stay zero from the context's
    // value-initialisation.
    if (!request.printer) return;
    if (request.printer->passHandle) {
        context_.hPrinter = printerHandle;
    } else {
        printerName_ = request.printer->name;
        context_.printerName = printerName_.c_str();
    }
}

}  // namespace xrb::xrbq
