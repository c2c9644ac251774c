#include "platform/user/printer_session.h"

#include "platform/user/win32_api.h"

namespace xrb::platform {

bool OpenPrinterByName(const char16_t* name, void** handle) {
    if (handle == nullptr) {
        return false;
    }
    *handle = nullptr;
    // The spooler reads a null name as "the local print server", not as a printer.
    if (name == nullptr) {
        return false;
    }
    // The spooler takes the name as non-const but only reads it.
    if (OpenPrinterW(const_cast<char16_t*>(name), handle, nullptr) != 0) {
        return true;
    }
    *handle = nullptr;
    return false;
}

void ClosePrinterHandle(void* handle) {
    if (handle != nullptr) {
        ClosePrinter(handle);
    }
}

}  // namespace xrb::platform
