// Reads a fuzzer's bytes as a stream of small decisions. Past the end every read gives zeros,
// so any input, the empty one included, describes one complete test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xrb::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }

    template <typename Integer>
    Integer Take() {
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof(Integer); ++i) bits |= uint64_t{Byte()} << (8 * i);
        return static_cast<Integer>(bits);
    }

    // A number below `bound` (which must be positive).
    uint32_t Below(uint32_t bound) { return Take<uint32_t>() % bound; }
    bool Flag() { return (Byte() & 1) != 0; }

    // Up to `maxLength` bytes, the length given by the input.
    std::vector<uint8_t> Bytes(size_t maxLength) {
        const size_t length = Take<uint16_t>() % (maxLength + 1);
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < length && offset_ < size_; ++i) bytes.push_back(Byte());
        return bytes;
    }
    std::string Text(size_t maxLength) {
        const std::vector<uint8_t> bytes = Bytes(maxLength);
        return std::string(bytes.begin(), bytes.end());
    }

    size_t Remaining() const { return size_ - offset_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

// Stops the program with a message that names the broken rule: the fuzzer keeps the input.
[[noreturn]] void Fail(const std::string& message);

}  // namespace xrb::fuzz
