// ExtractValue: sizes an answering leaf, answers size requests, and converts the leaf's pool
// elements into the caller's buffer as bytes, 32-bit integers or 16-bit characters.
#include "engine/bytes.h"
#include "engine/engine.h"
#include "engine/image_access.h"

namespace xrb {
namespace {

// Delivered values are little-endian whatever the alignment of the caller's buffer.
void Store16(uint8_t* out, uint32_t index, uint16_t value) {
    StoreLittleEndian16(ElementAt(out, index, 2), value);
}

void Store32(uint8_t* out, uint32_t index, uint32_t value) {
    StoreLittleEndian32(ElementAt(out, index, 4), value);
}

int32_t SizeOfComputed(const Database& db, const QueryContext* context, uint16_t selector,
                       uint32_t* size) {
    if (db.computeValue == nullptr) return DBR_FAILED;
    const int32_t sized = db.computeValue(selector, context, 0, nullptr, size);
    return sized == DBR_OK || sized == DBR_MORE_DATA ? DBR_OK : sized;
}

// The size of the leaf's value in bytes, computed values included.
int32_t SizeOfLeaf(const Database& db, const QueryContext* context, DbNode leaf, uint32_t* size) {
    const uint32_t n = leaf.count();
    switch (leaf.kind()) {
        case NK_BYTES:
            *size = n;
            return DBR_OK;
        case NK_INT32:
        case NK_INT8:
        case NK_INT16:
        case NK_UINT8:
        case NK_UINT16:
            *size = 4 * n;
            return DBR_OK;
        case NK_WIDE_TEXT:
            *size = 2 * n;
            return DBR_OK;
        case NK_COMPUTED:
            return SizeOfComputed(db, context, leaf.count(), size);
        default:
            return DBR_FAILED;
    }
}

// Four bytes at a time, then the rest: a byte loop is what the i386 DLLs ran (x86-64 builds
// vectorise it, i486 code cannot), at about four instructions a byte.
void CopyBytes(uint8_t* out, const uint8_t* source, uint32_t n) {
    uint32_t i = 0;
    for (; n - i >= 4; i += 4) StoreLittleEndian32(out + i, LoadLittleEndian32(source + i));
    for (; i < n; ++i) out[i] = source[i];
}

int32_t CopyFromTextPool(const DatabaseImage& image, DbNode leaf, uint8_t* out) {
    const uint32_t n = leaf.count();
    if (!RangeInPool(image.textPool, image.textPoolSize, leaf.operand(), n)) return DBR_FAILED;
    const uint8_t* source = image.textPool + leaf.operand();
    // One loop per kind: the kind is tested once, not once per element.
    switch (leaf.kind()) {
        case NK_BYTES:
            CopyBytes(out, source, n);
            break;
        case NK_INT8:
            for (uint32_t i = 0; i < n; ++i)
                Store32(out, i, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(source[i]))));
            break;
        case NK_UINT8:
            for (uint32_t i = 0; i < n; ++i) Store32(out, i, source[i]);
            break;
        default:  // NK_WIDE_TEXT: each byte widened to one 16-bit character
            for (uint32_t i = 0; i < n; ++i) Store16(out, i, source[i]);
            break;
    }
    return DBR_OK;
}

int32_t CopyFromInt16Pool(const DatabaseImage& image, DbNode leaf, uint8_t* out) {
    const uint32_t n = leaf.count();
    if (!RangeInPool(image.int16Pool, image.int16Count, leaf.operand(), n)) return DBR_FAILED;
    const uint16_t* source = image.int16Pool + leaf.operand();
    if (leaf.kind() == NK_INT16) {
        for (uint32_t i = 0; i < n; ++i) Store32(out, i, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(source[i]))));
    } else {
        for (uint32_t i = 0; i < n; ++i) Store32(out, i, source[i]);
    }
    return DBR_OK;
}

int32_t CopyFromInt32Pool(const DatabaseImage& image, DbNode leaf, uint8_t* out) {
    const uint32_t n = leaf.count();
    if (!RangeInPool(image.int32Pool, image.int32Count, leaf.operand(), n)) return DBR_FAILED;
    const int32_t* source = image.int32Pool + leaf.operand();
    for (uint32_t i = 0; i < n; ++i) Store32(out, i, static_cast<uint32_t>(source[i]));
    return DBR_OK;
}

// Writes the value of a stored leaf; nothing is written unless the leaf lies inside its pool.
int32_t CopyStoredValue(const DatabaseImage* image, DbNode leaf, uint8_t* out) {
    if (image == nullptr) return DBR_FAILED;
    switch (leaf.kind()) {
        case NK_INT32:
            return CopyFromInt32Pool(*image, leaf, out);
        case NK_INT16:
        case NK_UINT16:
            return CopyFromInt16Pool(*image, leaf, out);
        default:
            return CopyFromTextPool(*image, leaf, out);
    }
}

}  // namespace

int32_t ExtractValue(const Database& db, const QueryContext* context, uint32_t bufferSize,
                     void* buffer, uint32_t* sizeOut, DbNode leaf) {
    if (sizeOut == nullptr) return DBR_FAILED;
    uint32_t size = 0;
    const int32_t sized = SizeOfLeaf(db, context, leaf, &size);
    if (sized != DBR_OK) return sized;
    if (buffer == nullptr || bufferSize < size) {
        *sizeOut = size;
        return DBR_MORE_DATA;
    }
    const int32_t copied =
        leaf.kind() == NK_COMPUTED
            ? db.computeValue(leaf.count(), context, bufferSize, buffer, &size)
            : CopyStoredValue(db.image, leaf, static_cast<uint8_t*>(buffer));
    if (copied != DBR_OK) return copied;
    *sizeOut = size;
    return DBR_OK;
}

}  // namespace xrb
