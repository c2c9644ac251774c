/*
 * Checks ComputeValue's page geometry selectors against hand-built slot arrays. SlotsFor fills
 * every slot with a decoy except the layout and the paper size, ContextOver wraps those slots in a
 * QueryContext, and ComputeFor runs one call through a GuardedBuffer and returns only the value's
 * bytes. Parameterised suites compare page lengths and widths in 1/60 inch and printable areas in
 * 0.01 mm. They also cover the status and size word for short buffers, a missing context or
 * values, and too few slots, and show that only the low 16 bits of a selector count. A last test
 * ties the selector name table to selectors that answer a sizing call.
 */
#include <stdint.h>

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "queries/computed_values.h"
#include "tests/queries/compute_call.h"

namespace xrb::testing {
namespace {

// Slot count of a full context, indices 0 to 30, so the highest slot read, kUserHeightSlot, fits;
// CallProtocol cuts it to 30 or fewer to show a missing slot.
constexpr uint32_t kAllSlots = 31;
constexpr uint32_t kLayoutSlot = 5;
constexpr uint32_t kPaperWidthSlot = 25;
constexpr uint32_t kPaperHeightSlot = 26;
constexpr uint32_t kUserWidthSlot = 29;
constexpr uint32_t kUserHeightSlot = 30;

// What every slot that a computation must not read holds.
constexpr int32_t kDecoy = 7777;
// Layout codes for kLayoutSlot; in the expected areas kFullHeight keeps the whole height (top 0,
// length 29700), while kMargined takes 300 off the top and 800 in all (length 28900).
constexpr int32_t kFullHeight = 278;
constexpr int32_t kMargined = 1;
// Extremes fed to the width and height slots to pin down the wrapping cases below.
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

struct Paper {
    int32_t layout;
    int32_t width;
    int32_t height;
};

// The margined A4 sheet most cases reuse, in 0.01 mm.
constexpr Paper kA4{kMargined, 21000, 29700};

// All slots hold decoys except the layout code and the paper's width and height, which go to the
// user-defined paper's slots or to the current paper's slots.
std::vector<int32_t> SlotsFor(uint32_t selector, const Paper& paper) {
    std::vector<int32_t> values(kAllSlots, kDecoy);
    // CV_PRINTABLE_AREA reads the current paper's slots 25 and 26, every other selector here gets
    // the user paper's slots 29 and 30, so reading the wrong pair yields only kDecoy.
    const bool currentPaper = selector == CV_PRINTABLE_AREA;
    values[kLayoutSlot] = paper.layout;
    values[currentPaper ? kPaperWidthSlot : kUserWidthSlot] = paper.width;
    values[currentPaper ? kPaperHeightSlot : kUserHeightSlot] = paper.height;
    return values;
}

QueryContext ContextOver(const std::vector<int32_t>& values) {
    QueryContext context{};
    context.valueCount = static_cast<uint32_t>(values.size());
    // The context borrows the vector's storage, so `values` must outlive every call made with it.
    context.values = values.data();
    return context;
}

std::vector<uint8_t> LittleEndianWords(const std::vector<int32_t>& words) {
    std::vector<uint8_t> bytes;
    for (int32_t word : words) {
        const auto bits = static_cast<uint32_t>(word);
        // Lowest byte first: 0x01020304 becomes 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
        }
    }
    return bytes;
}

// Runs `selector` for `paper` with a buffer of exactly the value's size; the value must fill
// exactly `size` bytes.
std::vector<uint8_t> ComputeFor(uint32_t selector, const Paper& paper, uint32_t size) {
    const std::vector<int32_t> values = SlotsFor(selector, paper);
    const QueryContext context = ContextOver(values);
    GuardedBuffer buffer;
    // The buffer claims exactly `size` bytes, so DBR_OK also shows the value needs no more;
    // UntouchedFrom(size) then catches any write past the value or into the byte before it.
    const Outcome outcome = Compute(selector, &context, size, &buffer);
    EXPECT_EQ(outcome.status, DBR_OK);
    EXPECT_EQ(outcome.size, size);
    EXPECT_TRUE(buffer.UntouchedFrom(size)) << "bytes written beyond the value";
    return buffer.Bytes(size);
}

TEST(PageFormatCommand, A4FullHeightIsTheDocumentedCommand) {
    // Full-height A4 gives a length of 29700 * 6 / 254 ≈ 701.6, expected as 702; the command holds
    // it high byte first, the page length query low byte first.
    const Paper paper{kFullHeight, 21000, 29700};
    EXPECT_EQ(ComputeFor(CV_PAGE_FORMAT_COMMAND, paper, 13),
              (std::vector<uint8_t>{0x1B, 0x28, 0x70, 0x08, 0x00, 0x02, 0xBE, 0x00, 0x00, 0x01,
                                    0xE0, 0x00, 0x00}));
    EXPECT_EQ(ComputeFor(CV_PAGE_LENGTH, paper, 4), (std::vector<uint8_t>{0xBE, 0x02, 0x00, 0x00}));
}

// Page length and printable width of the user-defined paper, in 1/60 inch.
struct GeometryCase {
    const char* name;
    Paper paper;
    // Both fields must fit 16 bits, since the command gives each two bytes.
    uint16_t pageLength;
    uint16_t printableWidth;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

class UserPageGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(UserPageGeometry, PageFormatCommandCarriesLengthAndWidthHighByteFirst) {
    const GeometryCase& c = GetParam();
    const auto high = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
    const auto low = [](uint16_t v) { return static_cast<uint8_t>(v); };
    // Only the length and width bytes vary with the paper; the others must equal the fixed bytes
    // of the full-height case above.
    EXPECT_EQ(ComputeFor(CV_PAGE_FORMAT_COMMAND, c.paper, 13),
              (std::vector<uint8_t>{0x1B, 0x28, 0x70, 0x08, 0x00, high(c.pageLength),
                                    low(c.pageLength), 0x00, 0x00, high(c.printableWidth),
                                    low(c.printableWidth), 0x00, 0x00}));
}

TEST_P(UserPageGeometry, PageLengthIsALittleEndianWord) {
    const GeometryCase& c = GetParam();
    // The 16-bit length widens to one 32-bit word, so its upper two bytes must be zero.
    EXPECT_EQ(ComputeFor(CV_PAGE_LENGTH, c.paper, 4), LittleEndianWords({c.pageLength}));
}

// A4Margined: (29700 - 800) * 6 / 254 ≈ 682.7, expected as 683, so lengths round up;
// WidestUnlimitedWidth: (29636 - 680) * 6 / 254 = 684 exactly, and every wider paper stays at 684.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserPageGeometry,
    ::testing::Values(
        // 6 * (21000 - 680) is a multiple of 254: 480 exactly, not rounded up.
        GeometryCase{"A4FullHeight", {kFullHeight, 21000, 29700}, 702, 480},
        GeometryCase{"A4Margined", {kMargined, 21000, 29700}, 683, 480},
        GeometryCase{"WidthOneMoreRoundsUp", {kMargined, 21001, 29700}, 683, 481},
        GeometryCase{"WidestUnlimitedWidth", {kMargined, 29636, 29700}, 683, 684},
        GeometryCase{"JustWiderIsLimited", {kMargined, 29637, 29700}, 683, 684},
        GeometryCase{"MuchWiderIsLimited", {kMargined, 40000, 29700}, 683, 684},
        // Below the margins the numerator wraps and is divided as unsigned.
        GeometryCase{"WidthBelowMarginsIsLimited", {kMargined, 600, 29700}, 683, 684},
        GeometryCase{"HeightBelowMarginsWraps", {kMargined, 21000, 700}, 1030, 480},
        GeometryCase{"HeightEqualToMargins", {kMargined, 21000, 800}, 0, 480},
        GeometryCase{"ShortFullHeightPage", {kFullHeight, 21000, 700}, 17, 480},
        GeometryCase{"LargestHeightWraps", {kFullHeight, 21000, kInt32Max}, 1033, 480},
        GeometryCase{"SmallestHeightWraps", {kMargined, 21000, kInt32Min}, 1014, 480}),
    [](const auto& info) { return std::string(info.param.name); });

// The printable areas in 0.01 mm: left margin, width, top margin, length.
struct AreaCase {
    const char* name;
    uint32_t selector;
    Paper paper;
    // Left margin, width, top margin and length as signed words, so negative and wrapped results
    // show as such.
    std::vector<int32_t> area;
};

void PrintTo(const AreaCase& c, std::ostream* out) { *out << c.name; }

class PrintableArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(PrintableArea, IsFourLittleEndianWords) {
    const AreaCase& c = GetParam();
    // Four words make 16 bytes, the size every area selector must report.
    EXPECT_EQ(ComputeFor(c.selector, c.paper, 16), LittleEndianWords(c.area));
}

// The user paper's width is capped at 28956 (29636 - 680) but the current paper's is not (40000 -
// 680 = 39320); kInt32Min - 680 wraps to 2147482968.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableArea,
    ::testing::Values(
        AreaCase{"UserA4", CV_USER_PRINTABLE_AREA, kA4, {340, 20320, 300, 28900}},
        AreaCase{"UserIgnoresFullHeightLayout", CV_USER_PRINTABLE_AREA,
                 {kFullHeight, 21000, 29700}, {340, 20320, 300, 28900}},
        AreaCase{"UserWidestUnlimited", CV_USER_PRINTABLE_AREA, {kMargined, 29636, 29700},
                 {340, 28956, 300, 28900}},
        AreaCase{"UserJustWiderIsLimited", CV_USER_PRINTABLE_AREA, {kMargined, 29637, 29700},
                 {340, 28956, 300, 28900}},
        AreaCase{"UserMuchWiderIsLimited", CV_USER_PRINTABLE_AREA, {kMargined, 60000, 29700},
                 {340, 28956, 300, 28900}},
        AreaCase{"UserHeightBelowMarginsGoesNegative", CV_USER_PRINTABLE_AREA,
                 {kMargined, 21000, 500}, {340, 20320, 300, -300}},
        AreaCase{"UserSmallestWidthWraps", CV_USER_PRINTABLE_AREA, {kMargined, kInt32Min, 29700},
                 {340, 2147482968, 300, 28900}},
        AreaCase{"CurrentA4FullHeight", CV_PRINTABLE_AREA, {kFullHeight, 21000, 29700},
                 {340, 20320, 0, 29700}},
        AreaCase{"CurrentA4Margined", CV_PRINTABLE_AREA, kA4, {340, 20320, 300, 28900}},
        AreaCase{"CurrentWideIsNotLimited", CV_PRINTABLE_AREA, {kMargined, 40000, 29700},
                 {340, 39320, 300, 28900}},
        AreaCase{"CurrentSmallestHeightWraps", CV_PRINTABLE_AREA, {kMargined, 21000, kInt32Min},
                 {340, 20320, 300, 2147482848}}),
    [](const auto& info) { return std::string(info.param.name); });

// How the context reaches a computation.
enum class Slots { kNoContext, kNoValues, kCounted };

// One call's setup with its expected status and size word; valueCount cuts SlotsFor's 31 slots
// before the context is built.
struct ProtocolCase {
    const char* name;
    uint32_t selector;
    Slots slots;
    uint32_t valueCount;  // with Slots::kCounted
    uint32_t bufferSize;
    // False passes a null buffer however large bufferSize is, which must still answer
    // DBR_MORE_DATA.
    bool bufferGiven;
    int32_t status;
    uint32_t size;  // kSizeNotWritten: the size word keeps what it held
};

void PrintTo(const ProtocolCase& c, std::ostream* out) { *out << c.name; }

class CallProtocol : public ::testing::TestWithParam<ProtocolCase> {};

// The value, when written, fills only its own bytes; on every other result the buffer is untouched.
TEST_P(CallProtocol, ReportsSizeBeforeCheckingBufferAndContext) {
    const ProtocolCase& c = GetParam();
    std::vector<int32_t> values = SlotsFor(c.selector, kA4);
    // Truncating drops the highest slots: 30 loses slot 30, the user height; 26 loses slot 26, the
    // current height.
    values.resize(c.valueCount);
    QueryContext context = ContextOver(values);
    // The count stays as given while the pointer is null, so the computation must test the
    // pointer, not only the count.
    if (c.slots == Slots::kNoValues) {
        context.values = nullptr;
    }
    GuardedBuffer buffer;
    const Outcome outcome = Compute(c.selector, c.slots == Slots::kNoContext ? nullptr : &context,
                                    c.bufferSize, c.bufferGiven ? &buffer : nullptr);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.size, c.size);
    // On any status but DBR_OK nothing may be written, so the check starts at byte 0; the byte
    // before the buffer is checked either way.
    EXPECT_TRUE(buffer.UntouchedFrom(c.status == DBR_OK ? c.size : 0));
}

constexpr bool kGiven = true;
constexpr bool kNull = false;

// The size word carries the value's size on DBR_MORE_DATA and DBR_NO_VALUE_PARAM but keeps
// kSizeNotWritten on DBR_NOT_FOUND; 0x10001 answers 13 bytes, the page format command's size.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallProtocol,
    ::testing::Values(
        ProtocolCase{"PageLengthFitsExactly", CV_PAGE_LENGTH, Slots::kCounted, 31, 4, kGiven,
                     DBR_OK, 4},
        ProtocolCase{"PageLengthOneByteShort", CV_PAGE_LENGTH, Slots::kCounted, 31, 3, kGiven,
                     DBR_MORE_DATA, 4},
        ProtocolCase{"NullBufferDespiteLargeSize", CV_USER_PRINTABLE_AREA, Slots::kCounted, 31,
                     96, kNull, DBR_MORE_DATA, 16},
        ProtocolCase{"PrintableAreaOneByteShort", CV_PRINTABLE_AREA, Slots::kCounted, 27, 15,
                     kGiven, DBR_MORE_DATA, 16},
        // Sizing succeeds without values; the lack shows once the buffer is large enough.
        ProtocolCase{"SizingWithoutValues", CV_PAGE_FORMAT_COMMAND, Slots::kNoValues, 31, 0,
                     kNull, DBR_MORE_DATA, 13},
        ProtocolCase{"CopyingWithoutValues", CV_PAGE_FORMAT_COMMAND, Slots::kNoValues, 31, 13,
                     kGiven, DBR_NO_VALUE_PARAM, 13},
        ProtocolCase{"SizingWithoutContext", CV_PAGE_FORMAT_COMMAND, Slots::kNoContext, 0, 0,
                     kNull, DBR_MORE_DATA, 13},
        ProtocolCase{"CopyingWithoutContext", CV_PAGE_FORMAT_COMMAND, Slots::kNoContext, 0, 13,
                     kGiven, DBR_NO_VALUE_PARAM, 13},
        ProtocolCase{"PrintableAreaWithoutValues", CV_PRINTABLE_AREA, Slots::kNoValues, 27, 16,
                     kGiven, DBR_NO_VALUE_PARAM, 16},
        ProtocolCase{"PrintableAreaWithoutContext", CV_PRINTABLE_AREA, Slots::kNoContext, 0, 16,
                     kGiven, DBR_NO_VALUE_PARAM, 16},
        // The user-defined paper needs slots up to 30, the current paper up to 26.
        ProtocolCase{"PageFormatThirtySlots", CV_PAGE_FORMAT_COMMAND, Slots::kCounted, 30, 13,
                     kGiven, DBR_NO_VALUE_PARAM, 13},
        ProtocolCase{"PageFormatThirtyOneSlots", CV_PAGE_FORMAT_COMMAND, Slots::kCounted, 31,
                     13, kGiven, DBR_OK, 13},
        ProtocolCase{"UserAreaThirtySlots", CV_USER_PRINTABLE_AREA, Slots::kCounted, 30, 16,
                     kGiven, DBR_NO_VALUE_PARAM, 16},
        ProtocolCase{"UserAreaThirtyOneSlots", CV_USER_PRINTABLE_AREA, Slots::kCounted, 31, 16,
                     kGiven, DBR_OK, 16},
        ProtocolCase{"PageLengthThirtySlots", CV_PAGE_LENGTH, Slots::kCounted, 30, 4, kGiven,
                     DBR_NO_VALUE_PARAM, 4},
        ProtocolCase{"PrintableAreaTwentySixSlots", CV_PRINTABLE_AREA, Slots::kCounted, 26, 16,
                     kGiven, DBR_NO_VALUE_PARAM, 16},
        ProtocolCase{"PrintableAreaTwentySevenSlots", CV_PRINTABLE_AREA, Slots::kCounted, 27, 16,
                     kGiven, DBR_OK, 16},
        // Unknown selectors leave the size word alone; only the low 16 bits select.
        ProtocolCase{"SelectorZero", 0, Slots::kCounted, 31, 96, kGiven, DBR_NOT_FOUND,
                     kSizeNotWritten},
        ProtocolCase{"SelectorSix", 6, Slots::kCounted, 31, 96, kGiven, DBR_NOT_FOUND,
                     kSizeNotWritten},
        ProtocolCase{"SelectorZeroWithHighBits", 0x10000, Slots::kCounted, 31, 96, kGiven,
                     DBR_NOT_FOUND, kSizeNotWritten},
        ProtocolCase{"SelectorAllOnes", 0xFFFFFFFF, Slots::kCounted, 31, 96, kGiven,
                     DBR_NOT_FOUND, kSizeNotWritten},
        ProtocolCase{"SelectorOneWithHighBits", 0x10001, Slots::kCounted, 31, 13, kGiven, DBR_OK,
                     13}),
    [](const auto& info) { return std::string(info.param.name); });

class SelectorHighBits : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SelectorHighBits, AreIgnored) {
    const uint32_t selector = GetParam();
    const std::vector<int32_t> values = SlotsFor(selector, kA4);
    const QueryContext context = ContextOver(values);
    GuardedBuffer plain;
    GuardedBuffer withHighBits;
    // Both calls claim the full 96-byte capacity, so comparing all of it also shows the high bits
    // change no byte past the value.
    const Outcome expected = Compute(selector, &context, GuardedBuffer::kCapacity, &plain);
    const Outcome outcome =
        Compute(selector | 0xABCD0000u, &context, GuardedBuffer::kCapacity, &withHighBits);
    ASSERT_EQ(expected.status, DBR_OK);
    EXPECT_EQ(outcome.status, DBR_OK);
    EXPECT_EQ(outcome.size, expected.size);
    EXPECT_EQ(withHighBits.Bytes(GuardedBuffer::kCapacity), plain.Bytes(GuardedBuffer::kCapacity));
}

INSTANTIATE_TEST_SUITE_P(GeometrySelectors, SelectorHighBits,
                         ::testing::Values(CV_PAGE_FORMAT_COMMAND, CV_USER_PRINTABLE_AREA,
                                           CV_PRINTABLE_AREA, CV_PAGE_LENGTH));

// The content compiler takes its selector names from the same table: every name it accepts must
// be a selector the computation knows.
TEST(ComputedSelectorNames, NameSelectorsTheComputationKnows) {
    for (const ComputedSelectorName& named : kComputedSelectorNames) {
        uint32_t size = kSizeNotWritten;
        // A null context and null buffer with size 0 must answer DBR_MORE_DATA and write the size,
        // as the sizing cases of CallProtocol do; an unknown selector would leave kSizeNotWritten.
        EXPECT_EQ(ComputeValue(named.selector, nullptr, 0, nullptr, &size), DBR_MORE_DATA) << named.name;
        EXPECT_NE(size, kSizeNotWritten) << named.name;
    }
}

}  // namespace
}  // namespace xrb::testing
