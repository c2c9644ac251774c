// Test helpers for ComputeValue: a caller's buffer that shows every byte written outside the
// value, and a call that reports the status and the size word.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <vector>

#include "queries/computed_values.h"
#include "xrb/xrb.h"

namespace xrb::testing {

// What the size word holds before the call; a result that must not write it keeps this.
inline constexpr uint32_t kSizeNotWritten = 0xDEADBEEF;

// Storage filled with a marker byte; the caller's buffer starts one byte in, at an odd address,
// so that the value is written without any alignment.
class GuardedBuffer {
public:
    static constexpr uint8_t kFill = 0xA5;
    static constexpr size_t kCapacity = 96;

    GuardedBuffer() { storage_.fill(kFill); }

    uint8_t* data() { return storage_.data() + kOffset; }

    std::vector<uint8_t> Bytes(size_t count) const {
        return std::vector<uint8_t>(storage_.begin() + kOffset,
                                    storage_.begin() + kOffset + count);
    }

    // True when nothing before the buffer and nothing from byte `start` on was written.
    bool UntouchedFrom(size_t start) const {
        if (storage_[0] != kFill) {
            return false;
        }
        for (size_t i = kOffset + start; i < storage_.size(); ++i) {
            if (storage_[i] != kFill) {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr size_t kOffset = 1;
    std::array<uint8_t, kOffset + kCapacity> storage_;
};

struct Outcome {
    int32_t status;
    uint32_t size;
};

// Calls ComputeValue with `buffer` (null passes a null buffer) claiming `bufferSize` bytes.
inline Outcome Compute(uint32_t selector, const QueryContext* context, uint32_t bufferSize,
                       GuardedBuffer* buffer) {
    uint32_t size = kSizeNotWritten;
    const int32_t status = ComputeValue(selector, context, bufferSize,
                                        buffer != nullptr ? buffer->data() : nullptr, &size);
    return {status, size};
}

}  // namespace xrb::testing
