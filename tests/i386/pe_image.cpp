/*
 * Builds a PeImage from the bytes of an i386 PE file. PeReader copies the headers and section
 * bytes first. It then reads the relocation, import and export tables by RVA through those
 * sections, so ReadHeaders must finish before the other readers run. Every reader writes straight
 * into the shared PeImage. The first failure stops the chain and keeps its message in error_, and
 * PeImage::Read then returns nothing, so a partly filled image is never handed out.
 */
#include "tests/i386/pe_image.h"

#include <algorithm>
#include <cstring>

namespace xrb::i386 {
namespace {

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kOptionalHeaderMagic32 = 0x010B;
constexpr uint32_t kScnExecute = 0x20000000;
constexpr uint32_t kScnWrite = 0x80000000;
constexpr int kExportDirectory = 0;
constexpr int kImportDirectory = 1;
constexpr int kRelocationDirectory = 5;
constexpr uint16_t kRelocationHighLow = 3;
constexpr uint16_t kRelocationPadding = 0;
constexpr uint32_t kImportByOrdinal = 0x80000000;

}  // namespace

// Reads the parts of one file; the first fault found ends the reading.
class PeReader {
public:
    // Keeps references only, so the file and the image must outlive the reader.
    PeReader(const std::vector<uint8_t>& file, PeImage& image) : file_(file), image_(image) {}

    bool Read() {
        // The order matters because Word finds RVAs through sections_, which only ReadHeaders
        // fills. The && stops at the first false, so error_ keeps the first message.
        return ReadHeaders() && ReadRelocations() && ReadImports() && ReadExports();
    }

    const std::string& error() const { return error_; }

private:
    bool Fail(const std::string& what) {
        error_ = what;
        return false;
    }

    // Widening to 64 bits stops the sum from wrapping: offset 0xFFFFFFF0 with size 0x20 gives
    // 0x100000010, which is past any file.
    bool InFile(uint64_t offset, uint64_t size) const { return offset + size <= file_.size(); }

    // Builds the value little-endian, from the highest byte down: bytes 4C 01 give 0x014C. Callers
    // must have checked the range with InFile.
    uint32_t FileWord(uint32_t offset, int bytes) const {
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | file_[offset + i];
        return value;
    }

    // The section that holds `size` bytes at `rva`.
    const Section* SectionAt(uint32_t rva, uint32_t size) const {
        // The first section that holds the whole range wins.
        for (const Section& section : image_.sections_) {
            if (rva >= section.rva && uint64_t{rva} + size <= uint64_t{section.rva} + section.virtualSize)
                return &section;
        }
        return nullptr;
    }

    // A little-endian word of the loaded image; false when it lies outside every section.
    bool Word(uint32_t rva, int bytes, uint32_t& value) const {
        const Section* section = SectionAt(rva, static_cast<uint32_t>(bytes));
        if (section == nullptr) return false;
        value = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            // Bytes past the file data but inside virtualSize read as zero. With 0x200 data bytes
            // and virtualSize 0x1000, rva+0x300 reads 0.
            const uint32_t offset = rva - section->rva + static_cast<uint32_t>(i);
            value = value << 8 | (offset < section->data.size() ? section->data[offset] : 0);
        }
        return true;
    }

    // Reads one byte at a time until a NUL. It fails when the text runs out of every section
    // before its terminator.
    bool Text(uint32_t rva, std::string& text) const {
        text.clear();
        for (uint32_t byte = 0;; ++rva) {
            if (!Word(rva, 1, byte)) return false;
            if (byte == 0) return true;
            text.push_back(static_cast<char>(byte));
        }
    }

    bool ReadHeaders() {
        // The first 0x40 bytes must be present because they include the PE header offset at 0x3C.
        if (!InFile(0, 0x40) || file_[0] != 'M' || file_[1] != 'Z') return Fail("no MZ header");
        const uint32_t pe = FileWord(0x3C, 4);
        // The 24 bytes are the 4-byte signature plus the 20-byte file header.
        if (!InFile(pe, 24) || std::memcmp(&file_[pe], "PE\0\0", 4) != 0) return Fail("no PE header");
        if (FileWord(pe + 4, 2) != kMachineI386) return Fail("not an i386 image");
        const uint32_t sectionCount = FileWord(pe + 6, 2);
        const uint32_t optionalSize = FileWord(pe + 20, 2);
        const uint32_t optional = pe + 24;
        // 96 fixed bytes plus 16 directory entries of 8 bytes give 224, so every directory read
        // below lies in checked bytes.
        if (optionalSize < 96 + 8 * 16 || !InFile(optional, optionalSize)) return Fail("short optional header");
        if (FileWord(optional, 2) != kOptionalHeaderMagic32) return Fail("not a 32-bit optional header");
        // The fields of the PE32 optional header at offsets 16, 28, 56 and 60.
        image_.entryRva_ = FileWord(optional + 16, 4);
        image_.preferredBase_ = FileWord(optional + 28, 4);
        image_.imageSize_ = FileWord(optional + 56, 4);
        const uint32_t headerSize = FileWord(optional + 60, 4);
        // Keeping headerSize within imageSize lets ReadSection use headerSize() as the lowest
        // allowed section RVA.
        if (!InFile(0, headerSize) || headerSize > image_.imageSize_) return Fail("bad header size");
        image_.headers_.assign(file_.begin(), file_.begin() + headerSize);
        for (int i = 0; i < 16; ++i) {
            // Each entry is an (RVA, size) pair.
            directories_[i] = {FileWord(optional + 96 + 8 * i, 4), FileWord(optional + 100 + 8 * i, 4)};
        }
        // The section table follows the optional header at the size the file header gives, which
        // may be more than 224.
        const uint32_t table = optional + optionalSize;
        // 40 bytes per entry; the 64-bit product cannot wrap even at 65535 sections.
        if (!InFile(table, uint64_t{sectionCount} * 40)) return Fail("short section table");
        for (uint32_t i = 0; i < sectionCount; ++i) {
            if (!ReadSection(table + 40 * i)) return false;
        }
        return true;
    }

    bool ReadSection(uint32_t entry) {
        Section section;
        // A name fills up to 8 bytes and needs no NUL.
        section.name.assign(reinterpret_cast<const char*>(&file_[entry]), strnlen(reinterpret_cast<const char*>(&file_[entry]), 8));
        section.virtualSize = FileWord(entry + 8, 4);
        section.rva = FileWord(entry + 12, 4);
        // Clipping to virtualSize keeps data no longer than the section, so file padding beyond it
        // is dropped.
        const uint32_t rawSize = std::min(FileWord(entry + 16, 4), section.virtualSize);
        const uint32_t rawOffset = FileWord(entry + 20, 4);
        const uint32_t flags = FileWord(entry + 36, 4);
        if (!InFile(rawOffset, rawSize)) return Fail("section " + section.name + " beyond the file");
        // Each section must sit between the end of the headers and imageSize.
        if (uint64_t{section.rva} + section.virtualSize > image_.imageSize_ || section.rva < image_.headerSize())
            return Fail("section " + section.name + " outside the image");
        section.data.assign(file_.begin() + rawOffset, file_.begin() + rawOffset + rawSize);
        section.executable = (flags & kScnExecute) != 0;
        section.writable = (flags & kScnWrite) != 0;
        image_.sections_.push_back(std::move(section));
        return true;
    }

    bool ReadRelocations() {
        // A size of 0 skips the loop.
        const auto [start, size] = directories_[kRelocationDirectory];
        for (uint32_t block = start; block < start + size;) {
            uint32_t page = 0;
            uint32_t blockSize = 0;
            // A blockSize of at least 8 makes each step advance, so the walk ends.
            if (!Word(block, 4, page) || !Word(block + 4, 4, blockSize) || blockSize < 8)
                return Fail("bad relocation block");
            for (uint32_t entry = block + 8; entry < block + blockSize; entry += 2) {
                uint32_t word = 0;
                if (!Word(entry, 2, word)) return Fail("bad relocation entry");
                // The top 4 bits hold the type and the low 12 bits the offset in the page: word
                // 0x3123 in page 0x1000 gives type 3 and RVA 0x1123.
                const uint32_t type = word >> 12;
                if (type == kRelocationPadding) continue;
                if (type != kRelocationHighLow) return Fail("relocation of an unexpected type");
                image_.relocations_.push_back(page + (word & 0x0FFF));
            }
            block += blockSize;
        }
        return true;
    }

    bool ReadImports() {
        const uint32_t start = directories_[kImportDirectory].first;
        // RVA 0 means the image imports nothing.
        if (start == 0) return true;
        // Descriptors are 20 bytes, with the lookup table at 0, the name at 12 and the address
        // table at 16. A zero name ends the list.
        for (uint32_t descriptor = start;; descriptor += 20) {
            uint32_t lookup = 0, nameRva = 0, slots = 0;
            if (!Word(descriptor, 4, lookup) || !Word(descriptor + 12, 4, nameRva) || !Word(descriptor + 16, 4, slots))
                return Fail("bad import descriptor");
            if (nameRva == 0) return true;
            std::string module;
            if (!Text(nameRva, module)) return Fail("bad import module name");
            // Without a lookup table, the names are read from the address table itself.
            if (lookup == 0) lookup = slots;
            for (uint32_t index = 0;; ++index) {
                uint32_t hint = 0;
                if (!Word(lookup + 4 * index, 4, hint)) return Fail("bad import lookup table");
                if (hint == 0) break;
                if (hint & kImportByOrdinal) return Fail("import by ordinal from " + module);
                // The slot always lies in the address table, even when the names came from the
                // lookup table.
                Import import{module, {}, slots + 4 * index};
                // A name entry starts with a 2-byte hint, so the text begins at +2.
                if (!Text(hint + 2, import.function)) return Fail("bad import name");
                image_.imports_.push_back(std::move(import));
            }
        }
    }

    bool ReadExports() {
        const uint32_t directory = directories_[kExportDirectory].first;
        if (directory == 0) return true;
        uint32_t functionCount = 0, nameCount = 0, functions = 0, names = 0, ordinals = 0;
        // The export directory holds the function count, name count and the addresses of the
        // function, name and ordinal tables at offsets 20 to 36.
        if (!Word(directory + 20, 4, functionCount) || !Word(directory + 24, 4, nameCount) ||
            !Word(directory + 28, 4, functions) || !Word(directory + 32, 4, names) ||
            !Word(directory + 36, 4, ordinals))
            return Fail("bad export directory");
        for (uint32_t i = 0; i < nameCount; ++i) {
            uint32_t nameRva = 0, ordinal = 0, rva = 0;
            std::string name;
            // The ordinal indexes the function table directly, so it must be below functionCount.
            if (!Word(names + 4 * i, 4, nameRva) || !Text(nameRva, name) || !Word(ordinals + 2 * i, 2, ordinal) ||
                ordinal >= functionCount || !Word(functions + 4 * ordinal, 4, rva))
                return Fail("bad export entry");
            // A repeated name keeps the last RVA.
            image_.exports_[name] = rva;
        }
        return true;
    }

    const std::vector<uint8_t>& file_;
    PeImage& image_;
    std::pair<uint32_t, uint32_t> directories_[16] = {};
    std::string error_;
};

std::optional<PeImage> PeImage::Read(const std::vector<uint8_t>& file, std::string& error) {
    PeImage image;
    PeReader reader(file, image);
    if (!reader.Read()) {
        error = reader.error();
        return std::nullopt;
    }
    return image;
}

}  // namespace xrb::i386
