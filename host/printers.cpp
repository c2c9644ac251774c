// The spooler's and the graphics engine's view of printers and their configuration values.
#include <algorithm>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string_view>

#include "host/os_api.h"
#include "host/state.h"
#include "xrb/host.h"

using xrb::host::Printer;
using xrb::host::Printers;
using xrb::host::ThePrinters;

namespace {

// Handles are opaque and never dereferenced; these values only have to be distinct.
constexpr uintptr_t kFirstHandle = 0x7E550000;
// Handle n is kFirstHandle + n * kHandleStep, and n starts at 1, so no handle is null or all ones,
// the two words the open-handle table cannot hold as keys.
constexpr uintptr_t kHandleStep = 0x10;

void* IssueHandle(Printers& printers) {
    // fetch_add returns the old count, hence the + 1: the first call turns 0 into 1 and gives
    // kFirstHandle + 0x10. One counter serves printers and opened handles, so no two handles of
    // either kind are ever equal.
    const uintptr_t issued = printers.handlesIssued.fetch_add(1) + 1;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a made-up handle value, never dereferenced
    return reinterpret_cast<void*>(kFirstHandle + issued * kHandleStep);
}

// Under a lock on printers.mutex (shared or exclusive).
void* FindPrinterNamed(const Printers& printers, const char16_t* name) {
    // Finds the first printer whose name matches up to the caller's NUL; xrbhost_add_printer never
    // adds a second printer of the same name.
    for (const auto& [handle, printer] : printers.byHandle) {
        if (printer.name == name) {
            return handle;
        }
    }
    return nullptr;
}

// Accepts the handle of xrbhost_add_printer as well as a handle from OpenPrinterW. Under a lock
// on printers.mutex (shared or exclusive).
template <typename PrinterMap>
auto* FindPrinter(PrinterMap& byHandle, const Printers& printers, void* handle) {
    auto printer = byHandle.find(handle);
    if (printer == byHandle.end()) {
        // Not a printer's own handle, so it may be an opened one: that maps to the printer's
        // handle, which is looked up in turn.
        if (const std::optional<void*> opened = printers.opened.Find(handle)) printer = byHandle.find(*opened);
    }
    // The pointer points into the map and is only good while the caller holds the lock.
    return printer != byHandle.end() ? &printer->second : nullptr;
}

uint32_t StoredType(const std::vector<uint8_t>& value) {
    // Exactly 4 bytes reads back as REG_DWORD; 2 or 8 bytes read back as REG_BINARY.
    return value.size() == 4 ? REG_DWORD : REG_BINARY;
}

// GetPrinterDataW and EngGetPrinterData: a value larger than the buffer is not copied at all.
// Readers share the lock, so queries on several threads read at once.
uint32_t ReadPrinterValue(void* printer, const char16_t* valueName, uint32_t* type,
                          uint8_t* data, uint32_t size, uint32_t* needed) {
    const Printers& printers = ThePrinters();
    std::shared_lock<std::shared_mutex> lock(printers.mutex);
    const Printer* found = FindPrinter(printers.byHandle, printers, printer);
    if (found == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    // A null buffer with size 0 is a sizing call and goes on; the handle is checked first, so a
    // bad handle wins over bad arguments.
    if (needed == nullptr || (data == nullptr && size != 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    // A null value name finds nothing.
    const auto entry = valueName != nullptr ? found->values.find(std::u16string_view(valueName))
                                            : found->values.end();
    if (entry == found->values.end()) {
        *needed = 0;
        return ERROR_FILE_NOT_FOUND;
    }
    const std::vector<uint8_t>& value = entry->second;
    *needed = static_cast<uint32_t>(value.size());
    if (type != nullptr) {
        *type = StoredType(value);
    }
    // *needed is already written, so a 6-byte value asked into 4 bytes gives ERROR_MORE_DATA,
    // needed 6 and an untouched buffer.
    if (value.size() > size) {
        return ERROR_MORE_DATA;
    }
    std::copy(value.begin(), value.end(), data);
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

int32_t OpenPrinterW(char16_t* name, void** handle, void* /*defaults*/) {
    if (name == nullptr || handle == nullptr) {
        return 0;
    }
    Printers& printers = ThePrinters();
    // A shared lock is enough: issuing a handle is atomic and the open-handle table takes inserts
    // without a lock.
    std::shared_lock<std::shared_mutex> lock(printers.mutex);
    void* printer = FindPrinterNamed(printers, name);
    if (printer == nullptr) {
        return 0;
    }
    void* opened = IssueHandle(printers);
    printers.opened.Insert(opened, printer);
    *handle = opened;
    return 1;
}

int32_t ClosePrinter(void* printer) {
    // Only handles from OpenPrinterW are here, so closing a handle from xrbhost_add_printer, or
    // closing twice, gives 0.
    return ThePrinters().opened.Erase(printer) ? 1 : 0;
}

uint32_t GetPrinterDataW(void* printer, char16_t* valueName, uint32_t* type, uint8_t* data,
                         uint32_t size, uint32_t* needed) {
    return ReadPrinterValue(printer, valueName, type, data, size, needed);
}

uint32_t EngGetPrinterData(void* printer, char16_t* valueName, uint32_t* type, uint8_t* data,
                           uint32_t size, uint32_t* needed) {
    return ReadPrinterValue(printer, valueName, type, data, size, needed);
}

void* xrbhost_add_printer(const char16_t* name) {
    if (name == nullptr) {
        return nullptr;
    }
    Printers& printers = ThePrinters();
    // Exclusive, so that two threads adding one name both get the same single printer.
    std::unique_lock<std::shared_mutex> lock(printers.mutex);
    if (void* existing = FindPrinterNamed(printers, name)) {
        return existing;
    }
    void* handle = IssueHandle(printers);
    printers.byHandle.emplace(handle, Printer{name, {}});
    return handle;
}

int32_t xrbhost_set_printer_data(void* printer, const char16_t* valueName, const void* data,
                                 uint32_t size) {
    if (valueName == nullptr || (data == nullptr && size != 0)) {
        return 1;
    }
    Printers& printers = ThePrinters();
    std::unique_lock<std::shared_mutex> lock(printers.mutex);
    Printer* found = FindPrinter(printers.byHandle, printers, printer);
    if (found == nullptr) {
        return 1;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Replaces any earlier value of that name; size 0 stores an empty value.
    found->values[valueName] = std::vector<uint8_t>(bytes, bytes + size);
    return 0;
}

int32_t xrbhost_open_printers(void) {
    // xrbhost_reset empties the open handles, bringing this back to 0.
    return static_cast<int32_t>(ThePrinters().opened.Size());
}

}  // extern "C"
