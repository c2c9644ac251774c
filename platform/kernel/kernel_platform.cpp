// The platform services of the kernel-mode library, on the graphics engine.
#include "platform/kernel/eng_api.h"
#include "platform/platform.h"
#include "xrb/xrb.h"

namespace xrb::platform {
namespace {

// The pool tag "qTbl": the engine stores the 32-bit tag little-endian, so 'q' is the low byte.
constexpr uint32_t kPoolTag = uint32_t{'q'} | uint32_t{'T'} << 8 | uint32_t{'b'} << 16 |
                              uint32_t{'l'} << 24;
// No FL_ZERO_MEMORY: the engine hands the block out as it finds it.
constexpr uint32_t kUnclearedMemory = 0;
constexpr uint32_t kPrinterValueSize = 4;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kErrorSuccess = 0;
// The kernel-mode library always reports the U.S. measurement system.
constexpr int32_t kKernelMeasurementSystem = 1;

}  // namespace

void* AllocateMemory(uint32_t size) {
    return EngAllocMem(kUnclearedMemory, size, kPoolTag);
}

void ReleaseMemory(void* block) {
    EngFreeMem(block);
}

bool QueryPrinterData(void* printer, char16_t* name, void* value) {
    uint32_t type = kRegDword;
    uint32_t needed = 0;
    return EngGetPrinterData(printer, name, &type, static_cast<uint8_t*>(value),
                             kPrinterValueSize, &needed) == kErrorSuccess;
}

int32_t QueryMeasurementSystem(int32_t* value) {
    if (value == nullptr) {
        return DBR_FAILED;
    }
    *value = kKernelMeasurementSystem;
    return DBR_OK;
}

LocalTime QueryLocalTime() {
    EngTimeFields now{};
    EngQueryLocalTime(&now);
    return LocalTime{now.usYear, now.usMonth, now.usDay, now.usHour, now.usMinute, now.usSecond};
}

}  // namespace xrb::platform
