#include "queries/computed_values.h"

#include "engine/bytes.h"
#include "platform/platform.h"

namespace xrb {
namespace {

// Publishes the value's size and tells whether the caller's buffer can take the value.
bool OfferSize(uint32_t size, uint32_t bufferSize, const void* buffer, uint32_t* sizeOut) {
    *sizeOut = size;
    return buffer != nullptr && bufferSize >= size;
}

// The context's value slots when it has every slot up to `highestSlot`, otherwise null.
const int32_t* ValueSlotsThrough(const QueryContext* context, uint32_t highestSlot) {
    if (context == nullptr || context->values == nullptr || context->valueCount <= highestSlot) {
        return nullptr;
    }
    return context->values;
}

void StoreBigEndian16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

// value - subtrahend in 32-bit two's complement, defined for every pair of slot values.
int32_t WrappingDifference(int32_t value, int32_t subtrahend) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(subtrahend));
}

// Converts the part of a length beyond its margins from 0.01 mm to 1/60 inch, rounding up. The
// numerator 6 * (length - margins) is divided as an unsigned 32-bit number, so a length below its
// margins gives a large quotient; only the low 16 bits of the quotient count.
uint16_t ToSixtieths(int32_t length, int32_t margins) {
    const uint32_t numerator = 6u * static_cast<uint32_t>(WrappingDifference(length, margins));
    uint32_t quotient = numerator / 254;
    if (numerator % 254 != 0) {
        ++quotient;
    }
    return static_cast<uint16_t>(quotient);
}

uint16_t PageLengthSixtieths(const int32_t* values) {
    const bool fullHeight = values[kLayoutSlot] == kFullHeightLayout;
    return ToSixtieths(values[kUserHeightSlot], fullHeight ? 0 : kTopBottomMargins);
}

uint16_t PrintableWidthSixtieths(const int32_t* values) {
    const uint16_t width = ToSixtieths(values[kUserWidthSlot], kSideMargins);
    return width > kMaxPrintableSixtieths ? kMaxPrintableSixtieths : width;
}

// ESC "(p" with 8 data bytes: page length, 0, printable width, 0, each 16-bit high byte first.
constexpr uint8_t kPageFormatHeader[] = {0x1B, 0x28, 0x70, 0x08, 0x00};

void WritePageFormatCommand(uint8_t* out, uint16_t pageLength, uint16_t printableWidth) {
    for (uint32_t i = 0; i < sizeof(kPageFormatHeader); ++i) {
        out[i] = kPageFormatHeader[i];
    }
    StoreBigEndian16(out + 5, pageLength);
    StoreBigEndian16(out + 7, 0);
    StoreBigEndian16(out + 9, printableWidth);
    StoreBigEndian16(out + 11, 0);
}

// The page-format command and the page length share the user-defined paper's geometry.
int32_t ComputeUserPageGeometry(uint32_t selector, const QueryContext* context,
                                uint32_t bufferSize, void* buffer, uint32_t* sizeOut) {
    const bool lengthOnly = selector == CV_PAGE_LENGTH;
    if (!OfferSize(lengthOnly ? kPageLengthSize : kPageFormatSize, bufferSize, buffer, sizeOut)) {
        return DBR_MORE_DATA;
    }
    const int32_t* values = ValueSlotsThrough(context, kUserHeightSlot);
    if (values == nullptr) {
        return DBR_NO_VALUE_PARAM;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const uint16_t pageLength = PageLengthSixtieths(values);
    if (lengthOnly) {
        StoreLittleEndian32(out, pageLength);
    } else {
        WritePageFormatCommand(out, pageLength, PrintableWidthSixtieths(values));
    }
    return DBR_OK;
}

struct PrintableArea {
    int32_t leftMargin;
    int32_t printableWidth;
    int32_t topMargin;
    int32_t printableLength;
};

void WritePrintableArea(uint8_t* out, const PrintableArea& area) {
    StoreLittleEndian32(out, static_cast<uint32_t>(area.leftMargin));
    StoreLittleEndian32(out + 4, static_cast<uint32_t>(area.printableWidth));
    StoreLittleEndian32(out + 8, static_cast<uint32_t>(area.topMargin));
    StoreLittleEndian32(out + 12, static_cast<uint32_t>(area.printableLength));
}

// Always the margined layout; a paper wider than the head can print is limited to the head.
int32_t ComputeUserPrintableArea(const QueryContext* context, uint32_t bufferSize, void* buffer,
                                 uint32_t* sizeOut) {
    if (!OfferSize(kPrintableAreaSize, bufferSize, buffer, sizeOut)) {
        return DBR_MORE_DATA;
    }
    const int32_t* values = ValueSlotsThrough(context, kUserHeightSlot);
    if (values == nullptr) {
        return DBR_NO_VALUE_PARAM;
    }
    const int32_t width = values[kUserWidthSlot];
    const PrintableArea area{
        .leftMargin = kLeftMargin,
        .printableWidth = width > kWidestUnlimitedPaper ? kMaxPrintableWidth
                                                        : WrappingDifference(width, kSideMargins),
        .topMargin = kTopMargin,
        .printableLength = WrappingDifference(values[kUserHeightSlot], kTopBottomMargins),
    };
    WritePrintableArea(static_cast<uint8_t*>(buffer), area);
    return DBR_OK;
}

// The current paper's area, with the layout's margins and no limit on the width.
int32_t ComputePrintableArea(const QueryContext* context, uint32_t bufferSize, void* buffer,
                             uint32_t* sizeOut) {
    if (!OfferSize(kPrintableAreaSize, bufferSize, buffer, sizeOut)) {
        return DBR_MORE_DATA;
    }
    const int32_t* values = ValueSlotsThrough(context, kPaperHeightSlot);
    if (values == nullptr) {
        return DBR_NO_VALUE_PARAM;
    }
    const bool fullHeight = values[kLayoutSlot] == kFullHeightLayout;
    const PrintableArea area{
        .leftMargin = kLeftMargin,
        .printableWidth = WrappingDifference(values[kPaperWidthSlot], kSideMargins),
        .topMargin = fullHeight ? 0 : kTopMargin,
        .printableLength =
            WrappingDifference(values[kPaperHeightSlot], fullHeight ? 0 : kTopBottomMargins),
    };
    WritePrintableArea(static_cast<uint8_t*>(buffer), area);
    return DBR_OK;
}

// Appends `value` in decimal, zero-padded to at least `minDigits` digits; returns the new end.
char* AppendDecimal(char* out, uint16_t value, uint32_t minDigits) {
    // Widened past minDigits only for a value that needs more: counted by powers of ten, which
    // for the usual value is one comparison, where counting its digits divides once per digit.
    uint32_t width = minDigits > 0 ? minDigits : 1;
    uint32_t power = 1;
    for (uint32_t digit = 0; digit < width; ++digit) power *= 10u;
    for (; power <= value; power *= 10u) ++width;
    // Filled from the right; once the value runs out, the remaining places get its zero digits.
    for (char* place = out + width; place != out; value = static_cast<uint16_t>(value / 10u)) {
        *--place = static_cast<char>('0' + value % 10u);
    }
    return out + width;
}

// Six fields of at most five digits each.
constexpr uint32_t kLongestTimeText = 30;

// Lays out yyyymmddhhmmss; a field too large for its width lengthens the text. Returns the length.
uint32_t FormatLocalTime(const platform::LocalTime& time, char (&text)[kLongestTimeText]) {
    char* end = AppendDecimal(text, time.year, 4);
    const uint16_t twoDigitFields[] = {time.month, time.day, time.hour, time.minute, time.second};
    for (uint16_t field : twoDigitFields) {
        end = AppendDecimal(end, field, 2);
    }
    return static_cast<uint32_t>(end - text);
}

int32_t ComputeTimeSetCommand(uint32_t bufferSize, void* buffer, uint32_t* sizeOut) {
    if (!OfferSize(kTimeSetSize, bufferSize, buffer, sizeOut)) {
        return DBR_MORE_DATA;
    }
    char digits[kLongestTimeText];
    if (FormatLocalTime(platform::QueryLocalTime(), digits) != kTimeDigitsLength) {
        return DBR_FAILED;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < kTimeSetSize; ++i) {
        out[i] = static_cast<uint8_t>(kTimeSetTemplate[i]);
    }
    for (uint32_t i = 0; i < kTimeDigitsLength; ++i) {
        out[kTimeDigitsOffset + i] = static_cast<uint8_t>(digits[i]);
    }
    return DBR_OK;
}

}  // namespace

int32_t ComputeValue(uint32_t selector, const QueryContext* context, uint32_t bufferSize,
                     void* buffer, uint32_t* sizeOut) {
    const uint16_t which = static_cast<uint16_t>(selector);
    switch (which) {
        case CV_PAGE_FORMAT_COMMAND:
        case CV_PAGE_LENGTH:
            return ComputeUserPageGeometry(which, context, bufferSize, buffer, sizeOut);
        case CV_USER_PRINTABLE_AREA:
            return ComputeUserPrintableArea(context, bufferSize, buffer, sizeOut);
        case CV_PRINTABLE_AREA:
            return ComputePrintableArea(context, bufferSize, buffer, sizeOut);
        case CV_TIME_SET_COMMAND:
            return ComputeTimeSetCommand(bufferSize, buffer, sizeOut);
        default:
            return DBR_NOT_FOUND;
    }
}

}  // namespace xrb
