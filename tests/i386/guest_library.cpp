/*
 * Loads i386 PE images into the emulator and calls their accessors the way an i386 caller would.
 * Load binds the DLL's imports through system_. LoadProgram resolves a second image's imports
 * first against the loaded DLL's exports, so Load must come before it. An accessor, on each call,
 * copies the host QueryContext and everything it points to into the guest, maps the buffer and
 * size word, runs the export, and copies both back. Faults collect in faults_ until TakeFaults.
 */
#include "tests/i386/guest_library.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/windows/accessor_names.h"
#include "tests/consumer/query_context_layout.h"

namespace xrb::i386 {
namespace {

// QueryContext as an i386 caller lays it out: seven 32-bit words.
struct GuestContext {
    uint32_t hPrinter;
    uint32_t reserved;
    uint32_t stringCount;
    uint32_t strings;
    uint32_t valueCount;
    uint32_t values;
    uint32_t printerName;
};
// Fixes the guest layout at 28 bytes. The pointer fields hold 32-bit guest addresses that
// CopyContext fills in.
static_assert(sizeof(GuestContext) == 28);

// hPrinter reaches the guest as its low 32 bits, not as a copied object.
uint32_t Words(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Counts the char16_t units before the terminating zero.
size_t Length(const char16_t* text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

}  // namespace

std::optional<PeImage> ReadImage(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // Reads the whole file into memory before parsing it.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::optional<PeImage> image = PeImage::Read(bytes, error);
    if (!image) error = path + ": " + error;
    return image;
}

bool GuestLibrary::Load(const PeImage& image, uint32_t base, std::string& error) {
    std::optional<Module> loaded =
        machine_.Load(image, base, [this](const Import& import) { return system_.Bind(import); }, error);
    if (!loaded) return false;
    // module_ changes only when loading succeeds.
    module_ = std::move(*loaded);
    return true;
}

std::optional<uint32_t> GuestLibrary::LoadProgram(const PeImage& program, uint32_t base, std::string& error) {
    const auto bind = [this](const Import& import) -> std::optional<uint32_t> {
        if (std::optional<uint32_t> function = module_.Export(import.function)) return function;
        return system_.Bind(import);
    };
    const std::optional<Module> loaded = machine_.Load(program, base, bind, error);
    if (!loaded) return std::nullopt;
    return loaded->entry;
}

// Returns an empty Access when no export name is known for the ID, or when the DLL does not export
// that name. The returned callable captures this, so the GuestLibrary must outlive it.
test::Access GuestLibrary::accessor(uint32_t id) {
    const char* name = test::AccessorName(id);
    const std::optional<uint32_t> function = name != nullptr ? module_.Export(name) : std::nullopt;
    if (!function) return {};
    return [this, address = *function](uint32_t id, const QueryContext* context, uint32_t bufferSize, void* buffer,
                                      uint32_t* sizeOut) {
        return CallAccessor(address, id, context, bufferSize, buffer, sizeOut);
    };
}

std::vector<std::string> GuestLibrary::TakeFaults() { return std::exchange(faults_, {}); }

// The caller's context and everything it points to, as read-only caller objects.
uint32_t GuestLibrary::CopyContext(const QueryContext& context) {
    // The strings, values and printerName words start at 0, so a null array reaches the guest as
    // 0.
    GuestContext guest{Words(context.hPrinter), context.reserved, context.stringCount, 0, context.valueCount, 0, 0};
    if (context.strings != nullptr) {
        std::vector<uint32_t> strings(context.stringCount);
        for (uint32_t i = 0; i < context.stringCount; ++i) {
            const char* text = context.strings[i];
            // Each text is copied with its NUL; a null slot stays 0.
            strings[i] = text != nullptr ? machine_.AddCallerObject(text, static_cast<uint32_t>(std::strlen(text) + 1), false) : 0;
        }
        // The string table holds one 32-bit guest address per slot, so it takes stringCount * 4
        // bytes.
        guest.strings = machine_.AddCallerObject(strings.data(), context.stringCount * 4, false);
    }
    if (context.values != nullptr)
        guest.values = machine_.AddCallerObject(context.values, context.valueCount * 4, false);
    if (context.printerName != nullptr)
        guest.printerName = machine_.AddCallerObject(context.printerName, static_cast<uint32_t>((Length(context.printerName) + 1) * 2), false);
    return machine_.AddCallerObject(&guest, sizeof guest, false);
}

int32_t GuestLibrary::CallAccessor(uint32_t function, uint32_t id, const QueryContext* context, uint32_t bufferSize,
                                   void* buffer, uint32_t* sizeOut) {
    // Every call clears the caller objects and then copies the context, buffer and size word
    // afresh.
    machine_.ClearCallerObjects();
    const uint32_t guestContext = context != nullptr ? CopyContext(*context) : 0;
    // The buffer is exactly as large as the caller says: a write past it is caught.
    const uint32_t guestBuffer = buffer != nullptr ? machine_.AddCallerObject(buffer, bufferSize, true) : 0;
    const uint32_t guestSize = sizeOut != nullptr ? machine_.AddCallerObject(sizeOut, 4, true) : 0;

    // The arguments go in accessor order: id, context, buffer size, buffer, size word.
    const CallResult result = machine_.Call(function, {id, guestContext, bufferSize, guestBuffer, guestSize});
    // After a fault nothing is copied back, and the call returns DBR_FAILED. The fault text is
    // prefixed with the ID in hex, for example "the call of ID 0x8: ".
    if (!result.completed) {
        char what[64];
        std::snprintf(what, sizeof what, "the call of ID 0x%x: ", id);
        faults_.push_back(what + result.fault);
        return DBR_FAILED;
    }
    if (buffer != nullptr) machine_.Read(guestBuffer, buffer, bufferSize);
    if (sizeOut != nullptr) machine_.Read(guestSize, sizeOut, 4);
    // The result is read from eax, where i386 code returns a 32-bit value.
    return static_cast<int32_t>(result.eax);
}

}  // namespace xrb::i386
