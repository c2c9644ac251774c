// VXMK7120.DLL loaded the way the driver loads it: LoadLibrary on the file beside this program,
// then each accessor resolved by its exported name.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/windows/accessor_names.h"
#include "xrb/xrb.h"

namespace xrb::test {

using Accessor = int32_t(XRB_CALL*)(uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                    void* buffer, uint32_t* sizeOut);
using EntryPoint = int32_t(XRB_CALL*)(void* module, uint32_t reason, void* reserved);

class UserLibrary {
public:
    UserLibrary()
        : module_(LoadLibraryW(PathBesideProgram(L"VXMK7120.DLL").c_str())),
          loadError_(module_ == nullptr ? GetLastError() : ERROR_SUCCESS) {}
    ~UserLibrary() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    UserLibrary(const UserLibrary&) = delete;
    UserLibrary& operator=(const UserLibrary&) = delete;

    bool loaded() const { return module_ != nullptr; }
    // The Win32 error of a failed load.
    DWORD loadError() const { return loadError_; }

    // The accessor whose database holds `id`, or null when no accessor takes it.
    Accessor accessor(uint32_t id) const {
        const char* name = AccessorName(id);
        return name == nullptr ? nullptr : reinterpret_cast<Accessor>(Resolve(name));
    }

    EntryPoint entryPoint() const { return reinterpret_cast<EntryPoint>(Resolve("DllInitialize")); }

private:
    // GetProcAddress hands every export out as one generic function type.
    void (*Resolve(const char* name) const)() {
        if (module_ == nullptr) return nullptr;
        return reinterpret_cast<void (*)()>(GetProcAddress(module_, name));
    }

    static std::wstring PathBesideProgram(const wchar_t* file) {
        wchar_t program[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
        std::wstring path(program, length);
        return path.substr(0, path.find_last_of(L"\\/") + 1) + file;
    }

    HMODULE module_;
    DWORD loadError_;
};

}  // namespace xrb::test
