// The QueryContext a caller would pass for a request, together with the arrays and texts it
// points to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/xrbq/request.h"
#include "xrb/xrb.h"

namespace xrb::xrbq {

class CallerContext {
public:
    // `printerHandle` is the host's handle of the request's printer, or null.
    CallerContext(const Request& request, void* printerHandle);
    CallerContext(const CallerContext&) = delete;
    CallerContext& operator=(const CallerContext&) = delete;

    const QueryContext* get() const { return &context_; }

private:
    std::vector<int32_t> values_;
    std::vector<std::optional<std::string>> strings_;
    std::vector<const char*> stringSlots_;
    std::u16string printerName_;
    QueryContext context_{};
};

}  // namespace xrb::xrbq
