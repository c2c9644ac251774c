// The platform services of the user-mode library, on the Win32 base services and the spooler.
#include "platform/platform.h"
#include "platform/user/win32_api.h"
#include "xrb/xrb.h"

namespace xrb::platform {
namespace {

// GMEM_FIXED: a plain pointer to memory that is not cleared.
constexpr uint32_t kFixedMemory = 0;
constexpr uint32_t kPrinterValueSize = 4;

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the decimal digits at the start of the first `length` characters of `text`. Text that
// does not start with a digit, or a number beyond int32_t, is refused and `value` left alone.
bool ParseLeadingDecimal(const char* text, int32_t length, int32_t* value) {
    int32_t number = 0;
    int32_t digits = 0;
    for (; digits < length && IsDecimalDigit(text[digits]); ++digits) {
        const int32_t digit = text[digits] - '0';
        if (number > (INT32_MAX - digit) / 10) {
            return false;
        }
        number = number * 10 + digit;
    }
    if (digits == 0) {
        return false;
    }
    *value = number;
    return true;
}

}  // namespace

void* AllocateMemory(uint32_t size) {
    return GlobalAlloc(kFixedMemory, size);
}

void ReleaseMemory(void* block) {
    GlobalFree(block);
}

bool QueryPrinterData(void* printer, char16_t* name, void* value) {
    uint32_t type = REG_DWORD;
    uint32_t needed = 0;
    return GetPrinterDataW(printer, name, &type, static_cast<uint8_t*>(value), kPrinterValueSize,
                           &needed) == ERROR_SUCCESS;
}

int32_t QueryMeasurementSystem(int32_t* value) {
    if (value == nullptr) {
        return DBR_FAILED;
    }
    // A failed length query must not lead to a read into an empty block.
    const int32_t length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, nullptr, 0);
    if (length <= 0) {
        return DBR_FAILED;
    }
    char* text = static_cast<char*>(AllocateMemory(static_cast<uint32_t>(length)));
    if (text == nullptr) {
        return DBR_FAILED;
    }
    const int32_t written = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text, length);
    const bool parsed = written > 0 && ParseLeadingDecimal(text, written, value);
    ReleaseMemory(text);
    return parsed ? DBR_OK : DBR_FAILED;
}

LocalTime QueryLocalTime() {
    SystemTime now{};
    GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace xrb::platform
