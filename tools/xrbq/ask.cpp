/*
 * Asks a library accessor for one ID and records where it misuses the caller's buffer. Ask takes
 * the caller's buffer size, or first calls with a null, zero-size buffer to learn the size needed.
 * CallWithBuffer then makes the real call into a filled buffer with extra guard bytes, checks
 * those bytes and the reported size, and copies out what was written.
 */
#include "tools/xrbq/ask.h"

#include <algorithm>

namespace xrb::xrbq {

namespace {

// Bytes after the caller's buffer that the accessor must leave alone.
constexpr size_t kGuardSize = 64;

Answer CallWithBuffer(tools::Accessor accessor, uint32_t id, const QueryContext* context,
                      uint32_t bufferSize, uint32_t sizeWord) {
    // Every byte starts as kBufferFill, so a changed guard byte can only have been written by the
    // accessor.
    std::vector<uint8_t> buffer(bufferSize + kGuardSize, kBufferFill);
    Answer answer;
    answer.sizeWord = sizeWord;
    answer.status = accessor(id, context, bufferSize, buffer.data(), &answer.sizeWord);

    const auto guard = buffer.begin() + bufferSize;
    if (!std::all_of(guard, buffer.end(), [](uint8_t byte) { return byte == kBufferFill; })) {
        answer.faults.push_back("the library wrote past the end of the " +
                                std::to_string(bufferSize) + "-byte buffer");
    }
    if (answer.status != DBR_OK) return answer;
    if (answer.sizeWord > bufferSize) {
        answer.faults.push_back("the library reports " + std::to_string(answer.sizeWord) +
                                " bytes written into a " + std::to_string(bufferSize) +
                                "-byte buffer");
    }
    // Clamped so that a size word that is too large, already reported above, still copies only
    // buffer bytes: a size word of 80 with a 64-byte buffer keeps 64 bytes.
    answer.value.assign(buffer.begin(), buffer.begin() + std::min(answer.sizeWord, bufferSize));
    return answer;
}

}  // namespace

Answer Ask(tools::Accessor accessor, uint32_t id, const QueryContext* context,
           std::optional<uint32_t> bufferSize) {
    if (bufferSize) return CallWithBuffer(accessor, id, context, *bufferSize, *bufferSize);

    uint32_t needed = 0;
    const int32_t status = accessor(id, context, 0, nullptr, &needed);
    // Any status but more-data, success included, ends here with no value.
    if (status != DBR_MORE_DATA) return Answer{status, needed, {}, {}};
    if (needed > kMaxBufferSize) {
        Answer answer{status, needed, {}, {}};
        answer.faults.push_back("the library asks for " + std::to_string(needed) +
                                " bytes, more than xrbq gives");
        return answer;
    }
    // The size word keeps the needed size, since some queries leave it alone on success.
    return CallWithBuffer(accessor, id, context, needed, needed);
}

}  // namespace xrb::xrbq
