// Calls an accessor the way the libraries' callers do and keeps what it answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/loader/library.h"
#include "xrb/xrb.h"

namespace xrb::xrbq {

// The largest buffer xrbq hands to an accessor.
inline constexpr uint32_t kMaxBufferSize = 16u << 20;
// What the buffer holds before the accessor writes: bytes it leaves alone keep this value.
inline constexpr uint8_t kBufferFill = 0xA5;

struct Answer {
    int32_t status = DBR_FAILED;
    uint32_t sizeWord = 0;            // as the accessor left it
    std::vector<uint8_t> value;       // the bytes written, when the status is DBR_OK
    std::vector<std::string> faults;  // what the accessor did that no caller could cope with
};

// Without `bufferSize`: asks the size with a null buffer, then the value with a buffer of exactly
// that size. With `bufferSize`: one call with a buffer of that many bytes.
Answer Ask(tools::Accessor accessor, uint32_t id, const QueryContext* context,
           std::optional<uint32_t> bufferSize);

}  // namespace xrb::xrbq
