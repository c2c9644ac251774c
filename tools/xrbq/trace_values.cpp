// The tool's account of what a leaf delivers: stored values, computed values, integers read.
#include "tools/xrbq/tracer.h"

namespace xrb::xrbq::tracing {

namespace {

// The values the enumeration gives the slots a computed value reads: a layout that changes the
// margins and one that does not, a paper narrower and one wider than the printable limit, a
// height above and one below the margins.
const std::vector<int32_t> kLayouts = {kFullHeightLayout, 1};
const std::vector<int32_t> kWidths = {21000, 30000};
const std::vector<int32_t> kHeights = {29700, 700};

}  // namespace

// Delivers a leaf's value in two stages: first the size by kind, then the copy if the buffer is
// large enough. Integer kinds of any width become one 32-bit word each, so a leaf of 3 int16
// values takes 12 bytes. Wide text takes two bytes per character, and a computed leaf takes
// whatever size Compute reports for its selector.
int32_t Tracer::Extract(Settings& settings, DbNode leaf, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    const uint32_t operand = leaf.operand();
    const uint32_t n = leaf.count();
    uint32_t size = 0;
    switch (leaf.kind()) {
        case NK_BYTES: size = n; break;
        case NK_INT32:
        case NK_INT8:
        case NK_INT16:
        case NK_UINT8:
        case NK_UINT16: size = 4 * n; break;
        case NK_WIDE_TEXT: size = 2 * n; break;
        case NK_COMPUTED: {
            // For a computed leaf, the count field holds the selector. Sizing with no buffer
            // returns DBR_MORE_DATA, which is expected here.
            const int32_t sized = Compute(leaf.count(), settings, 0, nullptr, &size);
            if (sized != DBR_OK && sized != DBR_MORE_DATA) return sized;
            break;
        }
        default: return Fail(std::nullopt, "the answering node is no leaf");
    }
    // A call with no buffer or too little room only reports the size; callers use this to size a
    // value before reading it.
    if (buffer == nullptr || bufferSize < size) {
        *sizeOut = size;
        return DBR_MORE_DATA;
    }
    const auto store = [&](uint32_t i, uint32_t value) { StoreWord(buffer, i, value); };
    switch (leaf.kind()) {
        case NK_BYTES:
        case NK_INT8:
        case NK_UINT8:
        case NK_WIDE_TEXT: {
            // The TextPool holds one byte per character even for wide text. Each byte becomes a
            // two-byte unit: the byte first, then a zero byte.
            if (!InPool(image_.textPool, image_.textPoolSize, operand, n)) return Fail(std::nullopt, "the leaf overruns the TextPool");
            const uint8_t* data = image_.textPool + operand;
            for (uint32_t i = 0; i < n; ++i) {
                if (leaf.kind() == NK_BYTES) buffer[i] = data[i];
                // A signed byte is sign-extended, so 0xFF is stored as -1, while NK_UINT8 stores
                // the same byte as 255.
                if (leaf.kind() == NK_INT8) store(i, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(data[i]))));
                if (leaf.kind() == NK_UINT8) store(i, data[i]);
                if (leaf.kind() == NK_WIDE_TEXT) {
                    buffer[size_t{2} * i] = data[i];
                    buffer[size_t{2} * i + 1] = 0;
                }
            }
            break;
        }
        case NK_INT32:
            if (!InPool(image_.int32Pool, image_.int32Count, operand, n)) return Fail(std::nullopt, "the leaf overruns the Int32Pool");
            for (uint32_t i = 0; i < n; ++i) store(i, static_cast<uint32_t>(image_.int32Pool[operand + i]));
            break;
        case NK_INT16:
        case NK_UINT16:
            if (!InPool(image_.int16Pool, image_.int16Count, operand, n)) return Fail(std::nullopt, "the leaf overruns the Int16Pool");
            for (uint32_t i = 0; i < n; ++i) {
                const uint16_t entry = image_.int16Pool[operand + i];
                store(i, leaf.kind() == NK_INT16 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(entry))) : entry);
            }
            break;
        default: {
            uint32_t computed = 0;
            // Only computed leaves reach here. Compute writes into the buffer, and the size stored
            // below is the one the sizing pass returned.
            const int32_t result = Compute(leaf.count(), settings, bufferSize, buffer, &computed);
            if (result != DBR_OK) return result;
        }
    }
    *sizeOut = size;
    return DBR_OK;
}

// Maps a computed-value selector to its fixed size, reports that size, then builds the value if
// the buffer can hold it. An unknown selector returns DBR_NOT_FOUND before any size is written.
int32_t Tracer::Compute(uint16_t selector, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    uint32_t size = 0;
    switch (selector) {
        case CV_PAGE_FORMAT_COMMAND: size = 13; break;
        case CV_PAGE_LENGTH: size = 4; break;
        case CV_USER_PRINTABLE_AREA:
        case CV_PRINTABLE_AREA: size = 16; break;
        case CV_TIME_SET_COMMAND: size = kTimeSetSize; break;
        default:
            Note(std::nullopt, "computed value: selector " + std::to_string(selector) + " is not known");
            return DBR_NOT_FOUND;
    }
    *sizeOut = size;
    // The size is stored before this check, so a sizing call with no buffer still learns it.
    if (buffer == nullptr || bufferSize < size) return DBR_MORE_DATA;
    switch (selector) {
        case CV_PAGE_FORMAT_COMMAND:
        case CV_PAGE_LENGTH: return ComputeUserPageGeometry(selector, settings, buffer);
        case CV_USER_PRINTABLE_AREA: return ComputeUserPrintableArea(settings, buffer);
        case CV_PRINTABLE_AREA: return ComputePrintableArea(settings, buffer);
        // Only the time-set selector can reach the default, because the first switch already
        // rejected every other value.
        default: return ComputeTimeSetCommand(buffer);
    }
}

// Builds either the page length of the user-defined paper, as one 32-bit word, or the 13-byte
// page-format command. The command is five fixed header bytes followed by four big-endian 16-bit
// fields: the length, 0, the printable width and 0.
int32_t Tracer::ComputeUserPageGeometry(uint16_t selector, Settings& settings, uint8_t* out) {
    const char* what = selector == CV_PAGE_LENGTH ? "the page length" : "the page-format command";
    if (!settings.HasValueSlots(kUserHeightSlot + 1)) {
        return MissingValues(settings, kUserHeightSlot + 1, std::string("computed value ") + what);
    }
    const int32_t width = *settings.Value(kUserWidthSlot, kWidths);
    const int32_t height = *settings.Value(kUserHeightSlot, kHeights);
    const int32_t layout = *settings.Value(kLayoutSlot, kLayouts);
    Note(std::nullopt, std::string("computed value: ") + what + " of the user-defined paper from width (slot 29) " +
                           std::to_string(width) + ", height (slot 30) " + std::to_string(height) +
                           ", layout (slot 5) " + std::to_string(layout));
    // The full-height layout subtracts no margin from the height before ToSixtieths converts it;
    // any other layout subtracts kTopBottomMargins.
    const uint16_t length = ToSixtieths(height, layout == kFullHeightLayout ? 0 : kTopBottomMargins);
    if (selector == CV_PAGE_LENGTH) {
        StoreWord(out, 0, length);
        return DBR_OK;
    }
    // The printable width is capped at kMaxPrintableSixtieths however wide the paper is.
    const uint16_t printable = std::min(ToSixtieths(width, kSideMargins), kMaxPrintableSixtieths);
    const uint8_t header[] = {0x1B, 0x28, 0x70, 0x08, 0x00};
    std::copy(std::begin(header), std::end(header), out);
    StoreBigEndian16(out + 5, length);
    StoreBigEndian16(out + 7, 0);
    StoreBigEndian16(out + 9, printable);
    StoreBigEndian16(out + 11, 0);
    return DBR_OK;
}

// Stores four values for the user-defined paper: the left margin, the printable width, the top
// margin and the printable height. Unlike the page geometry, this value ignores the layout slot.
// The width becomes kMaxPrintableWidth once the paper is wider than kWidestUnlimitedPaper.
int32_t Tracer::ComputeUserPrintableArea(Settings& settings, uint8_t* out) {
    if (!settings.HasValueSlots(kUserHeightSlot + 1)) {
        return MissingValues(settings, kUserHeightSlot + 1, "computed value the user paper's printable area");
    }
    const int32_t width = *settings.Value(kUserWidthSlot, kWidths);
    const int32_t height = *settings.Value(kUserHeightSlot, kHeights);
    Note(std::nullopt, "computed value: the printable area of the user-defined paper from width (slot 29) " +
                           std::to_string(width) + ", height (slot 30) " + std::to_string(height));
    StoreArea(out, {kLeftMargin, width > kWidestUnlimitedPaper ? kMaxPrintableWidth : Minus(width, kSideMargins),
                    kTopMargin, Minus(height, kTopBottomMargins)});
    return DBR_OK;
}

// Computes the printable area from the paper-size slots rather than the user-paper slots. The
// full-height layout sets the top offset to 0 and keeps the whole height, and the width is never
// capped here.
int32_t Tracer::ComputePrintableArea(Settings& settings, uint8_t* out) {
    if (!settings.HasValueSlots(kPaperHeightSlot + 1)) {
        return MissingValues(settings, kPaperHeightSlot + 1, "computed value the printable area");
    }
    const int32_t width = *settings.Value(kPaperWidthSlot, kWidths);
    const int32_t height = *settings.Value(kPaperHeightSlot, kHeights);
    const bool fullHeight = *settings.Value(kLayoutSlot, kLayouts) == kFullHeightLayout;
    Note(std::nullopt, "computed value: the printable area from width (slot 25) " + std::to_string(width) +
                           ", height (slot 26) " + std::to_string(height) +
                           (fullHeight ? ", full-height layout (slot 5 = 278)" : ", margined layout"));
    StoreArea(out, {kLeftMargin, Minus(width, kSideMargins), fullHeight ? 0 : kTopMargin,
                    Minus(height, fullHeight ? 0 : kTopBottomMargins)});
    return DBR_OK;
}

// Fills a copy of kTimeSetTemplate with the environment's local time as fourteen digits (year,
// month, day, hour, minute, second) at kTimeDigitsOffset. The settings play no part, so every
// settings combination gets the same answer.
int32_t Tracer::ComputeTimeSetCommand(uint8_t* out) {
    const LocalTime& t = environment_.time;
    char digits[40];
    const int length = std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day,
                                     t.hour, t.minute, t.second);
    Note(std::nullopt, std::string("computed value: the time-set command for the local time ") + digits);
    // snprintf returns the length it would have written, so a year above 9999 or a field of more
    // than two digits gives more than 14 and is refused here, even when the output was cut off at
    // the buffer's end.
    if (length != 14) return Fail(std::nullopt, "the local time does not fit fourteen digits");
    std::copy(kTimeSetTemplate, kTimeSetTemplate + kTimeSetSize, out);
    std::copy(digits, digits + 14, out + kTimeDigitsOffset);
    return DBR_OK;
}

// The plain route: one tree walk for the ID, then Extract on the leaf it found.
int32_t Tracer::AnswerItem(uint16_t id, Settings& settings, uint32_t bufferSize, uint8_t* buffer, uint32_t* sizeOut) {
    DbNode leaf{};
    uint32_t leafNode = 0;
    const int32_t found = FindItem(id, settings, &leaf, &leafNode);
    if (found != DBR_OK) return found;
    return Extract(settings, leaf, bufferSize, buffer, sizeOut);
}

// An integer leaf of exactly `words` values; a value of any other size is refused.
int32_t Tracer::ReadIntegers(Settings& settings, DbNode leaf, uint32_t bufferSize, uint8_t* out, uint32_t words) {
    uint32_t size = 0;
    const int32_t read = Extract(settings, leaf, bufferSize, out, &size);
    // Too large for its words: the library fails rather than ask again with the same size.
    if (read == DBR_MORE_DATA) return Fail(std::nullopt, "the leaf holds more than " + std::to_string(words) + " integers");
    if (read != DBR_OK) return read;
    // Only the byte count is compared. With words = 2, a one-integer leaf fails here, while a
    // three-integer leaf has already failed above as DBR_MORE_DATA.
    if (size != 4 * words) return Fail(std::nullopt, "the leaf holds " + std::to_string(size) + " bytes, not " + std::to_string(words) + " integers");
    return DBR_OK;
}

}  // namespace xrb::xrbq::tracing
