/*
 * Loads a library's image module with dlopen, takes the database image, the kernel-mode flag and
 * the node map path from three exported functions, and turns the node map's "nodes" and
 * "unreached" arrays into vectors. The shared module handle keeps the module loaded for as long as
 * any copy of the Content that points into it lives. ForImage builds a Content around an image
 * already in memory, with no module and no node map. Where, StartNode and IndexedIds only read
 * what those two factories stored.
 */
#include "tools/xrbq/content.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace xrb::xrbq {

namespace {

nlohmann::json ReadNodeMap(const std::string& path) {
    std::ifstream in(path);
    // A missing file, a parse failure (parsing does not throw here) or a top-level value that is
    // not an object all give an empty map, which then yields no origins and no unreached lines.
    if (!in) return {};
    const nlohmann::json map = nlohmann::json::parse(in, nullptr, false);
    return map.is_object() ? map : nlohmann::json{};
}

std::vector<NodeOrigin> NodeOrigins(const nlohmann::json& map) {
    std::vector<NodeOrigin> origins;
    if (!map.contains("nodes")) return origins;
    for (const nlohmann::json& node : map["nodes"]) {
        origins.push_back({node.value("file", std::string()), node.value("line", 0u), node.value("item", std::string())});
    }
    return origins;
}

std::vector<UnreachedLine> UnreachedLines(const nlohmann::json& map) {
    std::vector<UnreachedLine> lines;
    if (!map.contains("unreached")) return lines;
    for (const nlohmann::json& mark : map["unreached"]) {
        lines.push_back({mark.value("file", std::string()), mark.value("line", 0u), mark.value("reason", std::string())});
    }
    return lines;
}

template <typename Function>
Function Symbol(void* module, const char* name, const std::string& path) {
    void* symbol = dlsym(module, name);
    // A missing export throws an error naming both the module path and the symbol.
    if (symbol == nullptr) throw std::runtime_error(path + " has no " + name);
    return reinterpret_cast<Function>(symbol);
}

// The image module that belongs to a library file.
std::string ModulePath(const std::string& libraryPath) {
    const std::filesystem::path library(libraryPath);
    std::string name = library.stem().string();
    if (name.starts_with("lib")) name.erase(0, 3);
    // For example /opt/x/libfoo.so gives /opt/x/libxrbq_image_foo.so, and a name without the lib
    // prefix such as bar.so gives libxrbq_image_bar.so.
    return (library.parent_path() / ("libxrbq_image_" + name + ".so")).string();
}

}  // namespace

Content Content::ForLibrary(const std::string& libraryPath) {
    const std::string path = ModulePath(libraryPath);
    // RTLD_NOW makes unresolved symbols fail here rather than at the first call; RTLD_LOCAL keeps
    // the module's exports out of the global namespace, so several modules with the same export
    // names can be loaded side by side.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        throw std::runtime_error("cannot read the content of " + libraryPath + ": " + dlerror());
    }
    Content content;
    // The handle is owned before any Symbol call, so if a later lookup throws, `content` is
    // destroyed and dlclose still runs.
    content.module_ = std::shared_ptr<void>(module, dlclose);
    content.image_ = Symbol<const DatabaseImage* (*)()>(module, "xrbq_database_image", path)();
    content.kernelMode_ = Symbol<int (*)()>(module, "xrbq_kernel_mode", path)() != 0;
    const nlohmann::json map = ReadNodeMap(Symbol<const char* (*)()>(module, "xrbq_node_map_path", path)());
    content.origins_ = NodeOrigins(map);
    content.unreached_ = UnreachedLines(map);
    return content;
}

Content Content::ForImage(const DatabaseImage& image, bool kernelMode) {
    Content content;
    content.image_ = &image;
    content.kernelMode_ = kernelMode;
    return content;
}

std::string Content::Where(uint32_t node) const {
    // Nodes past the map's end, or entries without a file, fall back to "node N".
    if (node < origins_.size() && !origins_[node].file.empty()) {
        return origins_[node].file + ":" + std::to_string(origins_[node].line);
    }
    return "node " + std::to_string(node);
}

std::optional<uint32_t> Content::StartNode(uint16_t id) const {
    if (image_->ids == nullptr || image_->idNodes == nullptr) return std::nullopt;
    // Linear search over the parallel ids and idNodes arrays; with duplicate IDs the first entry
    // wins, and missing arrays give no start node.
    for (uint32_t i = 0; i < image_->idCount; ++i) {
        if (image_->ids[i] == id) return image_->idNodes[i];
    }
    return std::nullopt;
}

std::vector<uint16_t> Content::IndexedIds() const {
    if (image_->ids == nullptr) return {};
    // Copies idCount IDs in their stored order, duplicates included.
    return {image_->ids, image_->ids + image_->idCount};
}

}  // namespace xrb::xrbq
