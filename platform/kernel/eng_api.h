// Our declarations of the graphics-engine services that the kernel-mode binding calls. On
// Windows they resolve against the graphics engine, so every signature follows the real ABI;
// on Linux libxrbhost provides them.
#pragma once

#include <stdint.h>

#include "platform/winapi.h"

// The graphics engine's ENG_TIME_FIELDS record.
struct EngTimeFields {
    uint16_t usYear;
    uint16_t usMonth;
    uint16_t usDay;
    uint16_t usHour;
    uint16_t usMinute;
    uint16_t usSecond;
    uint16_t usMilliseconds;
    uint16_t usWeekday;
};

extern "C" {

void* XRB_WINAPI EngAllocMem(uint32_t flags, uint32_t bytes, uint32_t tag);
void XRB_WINAPI EngFreeMem(void* block);
// ERROR_SUCCESS (0) or a Win32 error code; *needed receives the value's size.
uint32_t XRB_WINAPI EngGetPrinterData(void* printer, char16_t* valueName, uint32_t* type,
                                      uint8_t* data, uint32_t size, uint32_t* needed);
void XRB_WINAPI EngQueryLocalTime(EngTimeFields* time);

}  // extern "C"
