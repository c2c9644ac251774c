/*
 * Maps each database name to its ID block and to its command-line name, reads the per-model
 * manifest files to find which library file to load, and opens that file with dlopen so accessors
 * can be looked up by their exported names. A Library keeps its dlopen handle in a shared Handle,
 * so every copy uses the same handle, and the last copy to go closes it. Both model lookup and
 * model listing read the models directory inside the library directory.
 */
#include "tools/loader/library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace xrb::tools {

namespace {

// The ID block of each database, in the order of DatabaseName.
constexpr std::array<DatabaseKind, 6> kBlocks = {DatabaseKind::Root, DatabaseKind::Drv, DatabaseKind::LM,
                                                 DatabaseKind::Mnt,  DatabaseKind::PA,  DatabaseKind::SM};

// kBlocks is indexed by the enum's value, so DatabaseName and kBlocks must list the databases in
// the same order; for example, DatabaseName::Mnt (3) selects DatabaseKind::Mnt.
const IdBlock& BlockOfName(DatabaseName database) { return BlockOf(kBlocks[static_cast<size_t>(database)]); }

// The names on the command line: the block names in lower case.
const std::array<std::string, 6>& OptionNames() {
    // Built once, on the first call, by a static initializer; for example, block name "Root"
    // becomes "root". The strings last for the whole program, so the string_view that ToString
    // returns stays valid.
    static const std::array<std::string, 6> names = [] {
        std::array<std::string, 6> lowered;
        for (size_t i = 0; i < lowered.size(); ++i) {
            for (const char* c = BlockOf(kBlocks[i]).name; *c != '\0'; ++c)
                lowered[i] += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        }
        return lowered;
    }();
    return names;
}

std::filesystem::path DefaultLibraryDir() {
    // The environment variable takes precedence over the compiled-in directory and is read again
    // on every call.
    if (const char* dir = std::getenv("XRB_LIBRARY_DIR")) return dir;
    return XRB_DEFAULT_LIBRARY_DIR;
}

// The build writes, for each model, a file named after the model in this directory of the
// library directory, one line per library: its kind and its file name ("kernel libname.so").
std::filesystem::path ModelsDir() { return DefaultLibraryDir() / "models"; }

std::string JoinedModels() {
    std::string joined;
    for (const std::string& model : Library::BuiltModels()) joined += (joined.empty() ? "" : ", ") + model;
    return joined.empty() ? "none" : joined;
}

std::string LibraryFileOf(std::string_view model, LibraryKind kind) {
    const std::filesystem::path file = ModelsDir() / std::string(model);
    std::ifstream in(file);
    // A name containing '/' is refused so it cannot reach outside the models directory; an empty
    // name, a slash and a missing file all produce the same error, which lists the built models.
    if (model.empty() || model.find('/') != std::string_view::npos || !in) {
        throw std::runtime_error("no model \"" + std::string(model) + "\" in this build (its models: " +
                                 JoinedModels() + ")");
    }
    const std::string_view wanted = kind == LibraryKind::Kernel ? "kernel" : "user";
    std::string label;
    std::string name;
    // Reads whitespace-separated label/name pairs and returns the name from the first pair whose
    // label matches; a trailing label without a name ends the loop.
    while (in >> label >> name) {
        if (label == wanted) return name;
    }
    throw std::runtime_error(file.string() + " names no " + std::string(wanted) + "-mode library");
}

}  // namespace

struct Library::Handle {
    void* dl = nullptr;
    ~Handle() {
        // dl stays null when dlopen failed, so a failed Open never calls dlclose.
        if (dl) dlclose(dl);
    }
};

std::string_view ToString(DatabaseName database) {
    return OptionNames()[static_cast<size_t>(database)];
}

std::string_view TitleOf(DatabaseName database) { return BlockOfName(database).name; }

std::optional<DatabaseName> ParseDatabaseName(std::string_view text) {
    for (DatabaseName database : kAllDatabases) {
        if (ToString(database) == text) return database;
    }
    return std::nullopt;
}

std::optional<DatabaseName> DatabaseForId(uint32_t id) {
    for (DatabaseName database : kAllDatabases) {
        if (BlockOfName(database).ids.Holds(id)) return database;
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

Library Library::Open(LibraryKind kind, std::string_view model) {
    // An empty model name means XRB_SHIPPED_MODEL.
    return Open(DefaultLibraryDir() / LibraryFileOf(model.empty() ? XRB_SHIPPED_MODEL : model, kind));
}

std::vector<std::string> Library::BuiltModels() {
    std::vector<std::string> models;
    std::error_code error;
    // With the error_code overload, a missing models directory gives an empty list instead of an
    // exception; only regular files count, and each file name is a model name.
    for (const auto& entry : std::filesystem::directory_iterator(ModelsDir(), error)) {
        if (entry.is_regular_file()) models.push_back(entry.path().filename().string());
    }
    std::sort(models.begin(), models.end());
    return models;
}

Accessor Library::accessor(DatabaseName database) const {
    // dlsym returns null for a symbol the library does not export, and that null becomes the null
    // accessor.
    void* symbol = dlsym(handle_->dl, BlockOfName(database).accessor);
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
