// Loads a model's kernel-mode or user-mode library at run time and finds its accessors by name.
// Both libraries export the same names, so tools and tests that talk to both load them side by
// side.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/model_constants.h"
#include "xrb/xrb.h"

namespace xrb::tools {

enum class DatabaseName { Root, Drv, LM, Mnt, PA, SM };

inline constexpr std::array<DatabaseName, 6> kAllDatabases = {
    DatabaseName::Root, DatabaseName::Drv, DatabaseName::LM,
    DatabaseName::Mnt,  DatabaseName::PA,  DatabaseName::SM};

std::string_view ToString(DatabaseName database);  // as the command line names it: "root", "drv", ...
std::string_view TitleOf(DatabaseName database);   // as people read it: "Root", "Drv", ...
std::optional<DatabaseName> ParseDatabaseName(std::string_view text);
// The database whose accessor accepts `id`, if any.
std::optional<DatabaseName> DatabaseForId(uint32_t id);

using Accessor = int32_t(XRB_CALL*)(uint32_t id, const QueryContext* context,
                                    uint32_t bufferSize, void* buffer, uint32_t* sizeOut);

enum class LibraryKind { Kernel, User };

class Library {
public:
    // Opens a library by path; throws std::runtime_error with the loader's message on failure.
    static Library Open(const std::filesystem::path& path);
    // Opens the kernel-mode or user-mode library of a model the build made, by the name its
    // manifest gives it (empty: the model whose folder is data/), from the build's library
    // directory (the one named by XRB_LIBRARY_DIR, or the compiled-in one). Throws
    // std::runtime_error, naming the models there, when the build made no such model.
    static Library Open(LibraryKind kind, std::string_view model = {});

    // The names of the models whose libraries the build made, in alphabetical order.
    static std::vector<std::string> BuiltModels();

    // The accessor of a database, or null when the library does not export it.
    Accessor accessor(DatabaseName database) const;
    const std::string& path() const { return path_; }

private:
    struct Handle;
    Library(std::shared_ptr<Handle> handle, std::string path);

    std::shared_ptr<Handle> handle_;
    std::string path_;
};

std::string_view StatusName(int32_t status);

}  // namespace xrb::tools
