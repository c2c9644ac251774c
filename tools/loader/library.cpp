#include "tools/loader/library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

namespace xrb::tools {

namespace {

constexpr std::array<std::string_view, 6> kDatabaseNames = {"root", "drv", "lm",
                                                            "mnt",  "pa",  "sm"};

struct IdRange {
    uint32_t first;
    uint32_t last;
};
constexpr std::array<IdRange, 6> kRanges = {
    IdRange{0x0001, 0x0FFF}, IdRange{0x1001, 0x1FFF}, IdRange{0x2001, 0x2FFF},
    IdRange{0x3001, 0x3FFF}, IdRange{0x4001, 0x4FFF}, IdRange{0x6001, 0x6FFF}};

constexpr std::array<const char*, 6> kAccessorNames = {
    "XRB_AccessRootDataBase", "XRB_AccessDrvDataBase", "XRB_AccessLMDataBase",
    "XRB_AccessMntDataBase",  "XRB_AccessPADataBase",  "XRB_AccessSMDataBase"};

std::filesystem::path DefaultLibraryDir() {
    if (const char* dir = std::getenv("XRB_LIBRARY_DIR")) return dir;
    return XRB_DEFAULT_LIBRARY_DIR;
}

}  // namespace

struct Library::Handle {
    void* dl = nullptr;
    ~Handle() {
        if (dl) dlclose(dl);
    }
};

std::string_view ToString(DatabaseName database) {
    return kDatabaseNames[static_cast<size_t>(database)];
}

std::optional<DatabaseName> ParseDatabaseName(std::string_view text) {
    for (size_t i = 0; i < kDatabaseNames.size(); ++i) {
        if (kDatabaseNames[i] == text) return static_cast<DatabaseName>(i);
    }
    return std::nullopt;
}

std::optional<DatabaseName> DatabaseForId(uint32_t id) {
    const uint32_t low = id & 0xFFFFu;
    for (size_t i = 0; i < kRanges.size(); ++i) {
        if (low >= kRanges[i].first && low <= kRanges[i].last) return static_cast<DatabaseName>(i);
    }
    return std::nullopt;
}

Library::Library(std::shared_ptr<Handle> handle, std::string path)
    : handle_(std::move(handle)), path_(std::move(path)) {}

Library Library::Open(const std::filesystem::path& path) {
    auto handle = std::make_shared<Handle>();
    // RTLD_LOCAL keeps the two libraries' identically named exports apart.
    handle->dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle->dl) throw std::runtime_error(std::string("cannot load library: ") + dlerror());
    return Library(std::move(handle), path.string());
}

Library Library::Open(LibraryKind kind) {
    const char* file = kind == LibraryKind::Kernel ? "libvxkk7120.so" : "libvxmk7120.so";
    return Open(DefaultLibraryDir() / file);
}

Accessor Library::accessor(DatabaseName database) const {
    void* symbol = dlsym(handle_->dl, kAccessorNames[static_cast<size_t>(database)]);
    return reinterpret_cast<Accessor>(symbol);
}

std::string_view StatusName(int32_t status) {
    switch (status) {
        case DBR_OK: return "DBR_OK";
        case DBR_NOT_FOUND: return "DBR_NOT_FOUND";
        case DBR_MORE_DATA: return "DBR_MORE_DATA";
        case DBR_NO_ENTRY: return "DBR_NO_ENTRY";
        case DBR_FAILED: return "DBR_FAILED";
        case DBR_NO_STRING_PARAM: return "DBR_NO_STRING_PARAM";
        case DBR_NO_VALUE_PARAM: return "DBR_NO_VALUE_PARAM";
        case DBR_NO_PRINTER_DATA: return "DBR_NO_PRINTER_DATA";
        default: return "unknown status";
    }
}

}  // namespace xrb::tools
