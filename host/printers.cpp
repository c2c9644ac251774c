// The spooler's and the graphics engine's view of printers and their configuration values.
#include <algorithm>

#include "host/os_api.h"
#include "host/state.h"
#include "xrb/host.h"

using xrb::host::Printer;
using xrb::host::State;
using xrb::host::WithState;

namespace {

// Handles are opaque and never dereferenced; these values only have to be distinct.
constexpr uintptr_t kFirstHandle = 0x7E550000;
constexpr uintptr_t kHandleStep = 0x10;

void* IssueHandle(State& state) {
    ++state.handlesIssued;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a made-up handle value, never dereferenced
    return reinterpret_cast<void*>(kFirstHandle + state.handlesIssued * kHandleStep);
}

void* FindPrinterNamed(State& state, const char16_t* name) {
    for (auto& [handle, printer] : state.printers) {
        if (printer.name == name) {
            return handle;
        }
    }
    return nullptr;
}

// Accepts the handle of xrbhost_add_printer as well as a handle from OpenPrinterW.
Printer* FindPrinter(State& state, void* handle) {
    const auto opened = state.openPrinters.find(handle);
    const auto printer = state.printers.find(opened != state.openPrinters.end() ? opened->second
                                                                                : handle);
    return printer != state.printers.end() ? &printer->second : nullptr;
}

uint32_t StoredType(const std::vector<uint8_t>& value) {
    return value.size() == 4 ? REG_DWORD : REG_BINARY;
}

// GetPrinterDataW and EngGetPrinterData: a value larger than the buffer is not copied at all.
uint32_t ReadPrinterValue(void* printer, const char16_t* valueName, uint32_t* type,
                          uint8_t* data, uint32_t size, uint32_t* needed) {
    return WithState([&](State& state) -> uint32_t {
        const Printer* found = FindPrinter(state, printer);
        if (found == nullptr) {
            return ERROR_INVALID_HANDLE;
        }
        if (needed == nullptr || (data == nullptr && size != 0)) {
            return ERROR_INVALID_PARAMETER;
        }
        const auto entry = valueName != nullptr ? found->values.find(valueName)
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
        if (value.size() > size) {
            return ERROR_MORE_DATA;
        }
        std::copy(value.begin(), value.end(), data);
        return ERROR_SUCCESS;
    });
}

}  // namespace

extern "C" {

int32_t OpenPrinterW(char16_t* name, void** handle, void* /*defaults*/) {
    if (name == nullptr || handle == nullptr) {
        return 0;
    }
    return WithState([&](State& state) -> int32_t {
        void* printer = FindPrinterNamed(state, name);
        if (printer == nullptr) {
            return 0;
        }
        void* opened = IssueHandle(state);
        state.openPrinters.emplace(opened, printer);
        *handle = opened;
        return 1;
    });
}

int32_t ClosePrinter(void* printer) {
    return WithState([printer](State& state) -> int32_t {
        return state.openPrinters.erase(printer) != 0 ? 1 : 0;
    });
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
    return WithState([name](State& state) {
        if (void* existing = FindPrinterNamed(state, name)) {
            return existing;
        }
        void* handle = IssueHandle(state);
        state.printers.emplace(handle, Printer{name, {}});
        return handle;
    });
}

int32_t xrbhost_set_printer_data(void* printer, const char16_t* valueName, const void* data,
                                 uint32_t size) {
    if (valueName == nullptr || (data == nullptr && size != 0)) {
        return 1;
    }
    return WithState([&](State& state) -> int32_t {
        Printer* found = FindPrinter(state, printer);
        if (found == nullptr) {
            return 1;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        found->values[valueName] = std::vector<uint8_t>(bytes, bytes + size);
        return 0;
    });
}

int32_t xrbhost_open_printers(void) {
    return WithState([](State& state) { return static_cast<int32_t>(state.openPrinters.size()); });
}

}  // extern "C"
