// The services the engine needs from its surroundings. Each library links exactly one binding:
// platform/user (Win32 base services and the spooler) or platform/kernel (graphics engine).
// This is the only code that calls the operating system.
#pragma once

#include <stdint.h>

namespace xrb::platform {

struct LocalTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};

// Uncleared memory, or null. The kernel binding tags every block with the pool tag "qTbl".
void* AllocateMemory(uint32_t size);
// Releases a block from AllocateMemory; never handed null.
void ReleaseMemory(void* block);

// Reads the configuration value `name` (NUL-terminated UTF-16) of a printer into the 4 bytes at
// `value`, asking for REG_DWORD with a 4-byte buffer. True when the platform reported success.
bool QueryPrinterData(void* printer, char16_t* name, void* value);

// The measurement system of the running system (0 metric, 1 U.S.): DBR_OK or DBR_FAILED.
int32_t QueryMeasurementSystem(int32_t* value);

LocalTime QueryLocalTime();

}  // namespace xrb::platform
