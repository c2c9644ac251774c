// The engine's side of the platform services: reading a printer's configuration value by the
// name a leaf holds, and the one known value of the running system.
#include "engine/engine.h"
#include "engine/image_access.h"
#include "platform/platform.h"

namespace xrb {
namespace {

// The name as NUL-terminated 16-bit characters, each TextPool byte zero-extended. One character
// more than the leaf holds is always allocated and set to NUL, so that a name leaf lacking its
// terminator cannot send the platform reading past the block. Null when no memory is available.
char16_t* WidenName(const DatabaseImage& image, DbNode nameLeaf) {
    const uint32_t length = nameLeaf.count();
    auto* name = static_cast<char16_t*>(
        platform::AllocateMemory((length + 1) * static_cast<uint32_t>(sizeof(char16_t))));
    if (name == nullptr) return nullptr;
    const uint8_t* source = image.textPool + nameLeaf.operand();
    for (uint32_t i = 0; i < length; ++i) name[i] = source[i];
    name[length] = u'\0';
    return name;
}

}  // namespace

int32_t ReadPrinterDataValue(const DatabaseImage& image, void* printer, DbNode nameLeaf,
                             void* value) {
    if (printer == nullptr) return DBR_NOT_FOUND;
    if (value == nullptr || nameLeaf.kind() != NK_WIDE_TEXT) return DBR_FAILED;
    if (!RangeInPool(image.textPool, image.textPoolSize, nameLeaf.operand(), nameLeaf.count())) {
        return DBR_FAILED;
    }
    char16_t* name = WidenName(image, nameLeaf);
    if (name == nullptr) return DBR_FAILED;
    const bool read = platform::QueryPrinterData(printer, name, value);
    platform::ReleaseMemory(name);
    return read ? DBR_OK : DBR_NOT_FOUND;
}

int32_t GetSystemValue(uint32_t id, int32_t* value) {
    if (value == nullptr || static_cast<uint16_t>(id) != MEASUREMENT_SYSTEM_ID) return DBR_FAILED;
    return platform::QueryMeasurementSystem(value) == DBR_OK ? DBR_OK : DBR_FAILED;
}

}  // namespace xrb
