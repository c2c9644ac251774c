// Our declarations of the Win32 base and spooler functions that the user-mode binding calls.
// On Windows they resolve against KERNEL32 and WINSPOOL, so every signature follows the real
// ABI; on Linux libxrbhost provides them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/winapi.h"

// The Win32 SYSTEMTIME record.
struct SystemTime {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

inline constexpr uint32_t LOCALE_USER_DEFAULT = 0x0400;
inline constexpr uint32_t LOCALE_IMEASURE = 0x0D;

inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_MORE_DATA = 234;

extern "C" {

void* XRB_WINAPI GlobalAlloc(uint32_t flags, size_t bytes);
// Null on success; the block itself when it could not be released.
void* XRB_WINAPI GlobalFree(void* block);
void XRB_WINAPI GetLocalTime(SystemTime* time);
// With size 0: the length of the item's text including its NUL. Otherwise the number of
// characters written including the NUL, or 0 on failure.
int32_t XRB_WINAPI GetLocaleInfoA(uint32_t locale, uint32_t type, char* data, int32_t size);

// Non-zero on success.
int32_t XRB_WINAPI OpenPrinterW(char16_t* name, void** handle, void* defaults);
int32_t XRB_WINAPI ClosePrinter(void* printer);
// ERROR_SUCCESS or a Win32 error code; *needed receives the value's size.
uint32_t XRB_WINAPI GetPrinterDataW(void* printer, char16_t* valueName, uint32_t* type,
                                    uint8_t* data, uint32_t size, uint32_t* needed);

}  // extern "C"
