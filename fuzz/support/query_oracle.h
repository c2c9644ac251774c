// The rules every query must keep, whatever it asks: checked around a sizing call (null buffer)
// and a real call into a buffer with a guard zone behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xrb/xrb.h"

namespace xrb::fuzz {

using AccessorFn = int32_t(XRB_CALL*)(uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                      void* buffer, uint32_t* sizeOut);

struct OracleQuery {
    AccessorFn accessor;
    uint32_t id;
    const QueryContext* context;
    // The real call's buffer size, relative to the size the sizing call reported.
    int32_t bufferSizeDelta = 0;
    // The n-th allocation of the real call fails (0: none); it may then fail, but keeps the rules.
    int32_t failAllocation = 0;
};

struct OracleResult {
    int32_t sizingStatus = 0;
    int32_t status = 0;
    std::vector<std::string> violations;  // empty when every rule held
};

// Runs the query twice and checks:
// - a null buffer never answers DBR_OK, and DBR_MORE_DATA always writes the size word;
// - nothing is written past `bufferSize`, DBR_MORE_DATA writes nothing, and DBR_OK writes only
//   within the reported size;
// - the size word is written only with DBR_OK (the size) and DBR_MORE_DATA (the size needed);
// - the real call agrees with the sizing call: DBR_OK only when the buffer holds the size,
//   DBR_MORE_DATA only when it does not, and both report the same size;
// - the caller's context is unchanged, and no memory block or printer is left open.
// The host stand-in must be set up before; the allocation failure is reset after.
OracleResult CheckQuery(const OracleQuery& query);

}  // namespace xrb::fuzz
