// An i386 PE image (DLL or program) read from its file: what a loader needs to place it in
// memory, relocate it, bind its imports and find its exports. Nothing is trusted: every offset
// and size is checked against the file before use.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace xrb::i386 {

struct Section {
    std::string name;
    uint32_t rva;
    uint32_t virtualSize;
    std::vector<uint8_t> data;  // the bytes in the file; the rest of virtualSize is zero
    bool executable;
    bool writable;
};

struct Import {
    std::string module;    // as the import table names it, e.g. "win32k.sys"
    std::string function;  // imported by name
    uint32_t slotRva;      // the import address table slot the loader fills
};

class PeImage {
public:
    // The image in `file`, or an empty optional with `error` set.
    static std::optional<PeImage> Read(const std::vector<uint8_t>& file, std::string& error);

    uint32_t preferredBase() const { return preferredBase_; }
    uint32_t imageSize() const { return imageSize_; }
    uint32_t headerSize() const { return static_cast<uint32_t>(headers_.size()); }
    const std::vector<uint8_t>& headers() const { return headers_; }
    uint32_t entryRva() const { return entryRva_; }  // 0: none
    const std::vector<Section>& sections() const { return sections_; }
    // The RVAs of the 32-bit words that hold absolute addresses (IMAGE_REL_BASED_HIGHLOW).
    const std::vector<uint32_t>& relocations() const { return relocations_; }
    const std::vector<Import>& imports() const { return imports_; }
    // Exported names and their RVAs.
    const std::map<std::string, uint32_t>& exports() const { return exports_; }

private:
    uint32_t preferredBase_ = 0;
    uint32_t imageSize_ = 0;
    uint32_t entryRva_ = 0;
    std::vector<uint8_t> headers_;
    std::vector<Section> sections_;
    std::vector<uint32_t> relocations_;
    std::vector<Import> imports_;
    std::map<std::string, uint32_t> exports_;

    friend class PeReader;
};

}  // namespace xrb::i386
