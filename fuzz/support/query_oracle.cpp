/*
 * Checks one accessor query by calling it twice: first with a null buffer to learn the size, then
 * into a filled buffer sized from that answer plus a delta, with a guard zone behind it. Bytes
 * that still equal the fill pattern count as unwritten. Each broken rule becomes a line prefixed
 * by the query's ID in hex. A context snapshot taken before both calls is compared after them, and
 * the host's allocation and printer counters must be zero after each call.
 */
#include "fuzz/support/query_oracle.h"

#include <algorithm>
#include <sstream>

#include "fuzz/support/query_context.h"
#include "xrb/host.h"

namespace xrb::fuzz {
namespace {

// What the size word holds before a call: a value no answer has.
constexpr uint32_t kUnwrittenSize = 0xA5A5A5A5u;
// Bytes behind the caller's buffer that no call may touch, and the pattern both are filled with.
constexpr uint32_t kGuardBytes = 64;
// A byte the accessor writes with this same value counts as unwritten, so the write checks cannot
// see such bytes.
constexpr uint8_t kFill = 0xA5;
// The largest buffer the real call is given.
constexpr int64_t kMaxBufferSize = 1 << 16;

class Violations {
public:
    explicit Violations(const OracleQuery& query) : query_(query) {}

    void Add(const std::string& rule) {
        std::ostringstream text;
        text << "ID 0x" << std::hex << query_.id << std::dec << ": " << rule;
        list_.push_back(text.str());
    }
    std::vector<std::string> Take() { return std::move(list_); }

private:
    // Held by reference, so the query must outlive this object, as it does within CheckQuery.
    const OracleQuery& query_;
    std::vector<std::string> list_;
};

// The first index at or after `from` where the buffer differs from its fill, or its size.
size_t FirstWritten(const std::vector<uint8_t>& buffer, size_t from) {
    const auto written = std::find_if(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(),
                                      [](uint8_t byte) { return byte != kFill; });
    return static_cast<size_t>(written - buffer.begin());
}

void CheckNothingLeftOpen(Violations& violations, const char* call) {
    if (xrbhost_live_allocations() != 0)
        violations.Add(std::string("the ") + call + " left memory allocated");
    if (xrbhost_open_printers() != 0)
        violations.Add(std::string("the ") + call + " left a printer open");
}

// The sizing call: a null buffer, whatever the buffer size says.
uint32_t CheckSizingCall(const OracleQuery& query, OracleResult& result, Violations& violations) {
    uint32_t size = kUnwrittenSize;
    // A size of 1024 is passed with the null buffer, so an accessor must judge by the pointer, not
    // by the size.
    result.sizingStatus = query.accessor(query.id, query.context, 1024, nullptr, &size);
    if (result.sizingStatus == DBR_OK) violations.Add("a null buffer answered DBR_OK");
    if (result.sizingStatus == DBR_MORE_DATA && size == kUnwrittenSize)
        violations.Add("DBR_MORE_DATA without the size needed");
    if (result.sizingStatus != DBR_MORE_DATA && result.sizingStatus != DBR_OK && size != kUnwrittenSize)
        violations.Add("the size word was written with status " + std::to_string(result.sizingStatus));
    CheckNothingLeftOpen(violations, "sizing call");
    // Only DBR_MORE_DATA yields a size; any other status makes the real call size its buffer from
    // the delta alone.
    return result.sizingStatus == DBR_MORE_DATA ? size : 0;
}

void CheckRealCall(const OracleQuery& query, uint32_t neededSize, OracleResult& result, Violations& violations) {
    const bool sized = result.sizingStatus == DBR_MORE_DATA;
    const auto bufferSize = static_cast<uint32_t>(
        std::clamp<int64_t>(int64_t{neededSize} + query.bufferSizeDelta, 0, kMaxBufferSize));
    std::vector<uint8_t> buffer(bufferSize + kGuardBytes, kFill);
    uint32_t size = kUnwrittenSize;

    // The allocation failure covers the real call only and is reset to 0 straight after it.
    xrbhost_fail_allocation(query.failAllocation);
    result.status = query.accessor(query.id, query.context, bufferSize, buffer.data(), &size);
    xrbhost_fail_allocation(0);

    const bool sizeWritten = size != kUnwrittenSize;
    const size_t firstWrittenPastEnd = FirstWritten(buffer, bufferSize);
    // A changed byte in the guard zone is reported by its index counted from the start of the
    // buffer.
    if (firstWrittenPastEnd != buffer.size())
        violations.Add("wrote byte " + std::to_string(firstWrittenPastEnd) + " of a " +
                       std::to_string(bufferSize) + "-byte buffer");

    switch (result.status) {
        case DBR_MORE_DATA:
            if (!sizeWritten || size <= bufferSize)
                violations.Add("DBR_MORE_DATA although the " + std::to_string(bufferSize) +
                               "-byte buffer holds the size reported (" + std::to_string(size) + ")");
            if (FirstWritten(buffer, 0) != buffer.size()) violations.Add("DBR_MORE_DATA wrote into the buffer");
            if (sized && sizeWritten && size != neededSize)
                violations.Add("the sizing call needed " + std::to_string(neededSize) + " bytes, the real call " +
                               std::to_string(size));
            break;
        case DBR_OK: {
            // Attribute lists leave the size word alone on success: the sizing call told the size.
            const uint32_t answered = sizeWritten ? size : neededSize;
            if (!sized) violations.Add("DBR_OK where the sizing call answered " + std::to_string(result.sizingStatus));
            if (sizeWritten && sized && size != neededSize)
                violations.Add("the sizing call needed " + std::to_string(neededSize) + " bytes, the answer has " +
                               std::to_string(size));
            if (answered > bufferSize) violations.Add("DBR_OK with a value larger than the buffer");
            // Starting at the smaller of the answer and the buffer size keeps the start inside the
            // vector when the answer exceeds the buffer.
            if (FirstWritten(buffer, std::min(answered, bufferSize)) != buffer.size())
                violations.Add("DBR_OK wrote past the " + std::to_string(answered) + "-byte value");
            break;
        }
        default:
            if (sizeWritten) violations.Add("the size word was written with status " + std::to_string(result.status));
            break;
    }
    CheckNothingLeftOpen(violations, "real call");
}

}  // namespace

OracleResult CheckQuery(const OracleQuery& query) {
    OracleResult result;
    Violations violations(query);
    const ContextSnapshot before(*query.context);

    const uint32_t neededSize = CheckSizingCall(query, result, violations);
    CheckRealCall(query, neededSize, result, violations);

    // The comparison runs after both calls, so a change made by either call is caught, but not
    // attributed to one of them.
    if (!(ContextSnapshot(*query.context) == before)) violations.Add("the caller's context changed");
    result.violations = violations.Take();
    return result;
}

}  // namespace xrb::fuzz
