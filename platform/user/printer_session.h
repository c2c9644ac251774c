// Opening and closing a printer by name for the length of one user-mode query.
#pragma once

namespace xrb::platform {

// Opens the named printer with no defaults. On failure, or for a null name, *handle is null.
bool OpenPrinterByName(const char16_t* name, void** handle);
// Closes a handle from OpenPrinterByName; a null handle is ignored.
void ClosePrinterHandle(void* handle);

}  // namespace xrb::platform
