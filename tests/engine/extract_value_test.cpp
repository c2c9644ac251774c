/*
 * ExtractValue turns a leaf node into the bytes a caller receives, and these tests pin down that
 * contract from the caller's side. They cover how each stored kind is widened, and how a size
 * request reports DBR_MORE_DATA with the needed size while leaving the buffer alone. They also
 * check that pool bounds are checked only when copying, and that computed leaves are asked for
 * their size before they get the buffer. Extraction runs one call into a buffer pre-filled with
 * kFill and a size word set to kUntouched, so every case can tell exactly what was written.
 * StubCompute logs each call in computeCalls, which a test clears before it inspects the call
 * order.
 */
#include <algorithm>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

using Bytes = std::vector<uint8_t>;
// Sentinel for a size word that ExtractValue never wrote.
constexpr uint32_t kUntouched = 0xCDCDCDCD;
// Byte pattern that every buffer starts with, so stray writes show up.
constexpr uint8_t kFill = 0xAA;

// Runs ExtractValue into a kFill-filled buffer of `bufferSize` bytes (or a null buffer).
struct Extraction {
    // Set in the constructor body from ExtractValue's return value.
    int32_t status;
    uint32_t size = kUntouched;
    Bytes buffer;

    // The buffer holds eight spare kFill bytes past bufferSize, so a write past the declared size
    // lands in bytes the checks still see.
    Extraction(const Database& db, const QueryContext* context, DbNode leaf, uint32_t bufferSize,
               bool nullBuffer = false)
        : buffer(bufferSize + 8, kFill) {
        status = ExtractValue(db, context, bufferSize, nullBuffer ? nullptr : buffer.data(),
                              &size, leaf);
    }
    // Only meaningful after DBR_OK, when size holds the delivered length; the tests call it only
    // then.
    Bytes Written() const { return Bytes(buffer.begin(), buffer.begin() + size); }
    // Scans the spare bytes too, so a partial write or an overrun both count as touched.
    bool Untouched() const {
        for (uint8_t byte : buffer) {
            if (byte != kFill) return false;
        }
        return true;
    }
};

struct ConversionCase {
    const char* name;
    // Builds the leaf in the builder it is given, so the pool offsets come from that builder.
    DbNode (*make)(ImageBuilder&);
    Bytes expected;
};

// Every delivered integer is 4 bytes little-endian: INT8 0xFF becomes FF FF FF FF (-1) and UINT8
// 0xFF becomes FF 00 00 00. The builder stores WideText "A\xE9" with a trailing NUL (count 3), and
// each byte becomes a 16-bit unit, giving six bytes.
TEST_F(EngineTest, ExtractValueConvertsEveryStoredKind) {
    const ConversionCase cases[] = {
        {"INT8 sign-extends", [](ImageBuilder& b) { return b.Int8s(kId, {0xFF, 0x7F}); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}},
        {"UINT8 zero-extends", [](ImageBuilder& b) { return b.Uint8s(kId, {0xFF}); },
         {0xFF, 0, 0, 0}},
        {"INT16 sign-extends", [](ImageBuilder& b) { return b.Int16s(kId, {0x8000, 0x7FFF}); },
         {0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}},
        {"UINT16 zero-extends", [](ImageBuilder& b) { return b.Uint16s(kId, {0x8000}); },
         {0x00, 0x80, 0, 0}},
        {"INT32 unchanged", [](ImageBuilder& b) { return b.Int32s(kId, {-2, 0x12345678}); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
        {"BYTES unchanged, NUL included",
         [](ImageBuilder& b) { return b.Bytes(kId, std::string_view("a\0\xE9", 3)); },
         {'a', 0, 0xE9}},
        {"WIDE_TEXT widens byte by byte",
         [](ImageBuilder& b) { return b.WideText(kId, "A\xE9"); },
         {'A', 0, 0xE9, 0, 0, 0}},
    };
    for (const ConversionCase& c : cases) {
        ImageBuilder b;
        // With the padding, the leaf's offset into the text pool, the Int16 pool and the Int32
        // pool is nonzero in every case, so reading from offset 0 would give wrong bytes.
        b.Bytes(kOtherId, "padding");  // the leaf does not start at offset 0
        b.Int16s(kOtherId, {1});
        b.Int32s(kOtherId, {1});
        const DbNode leaf = c.make(b);
        const DatabaseImage image = b.Image();
        const auto size = static_cast<uint32_t>(c.expected.size());
        // The buffer is exactly the expected length, and no context is passed because stored
        // leaves do not read slots.
        const Extraction out({&image, nullptr}, nullptr, leaf, size);
        EXPECT_EQ(out.status, DBR_OK) << c.name;
        EXPECT_EQ(out.size, c.expected.size()) << c.name;
        EXPECT_EQ(out.Written(), c.expected) << c.name;
        // The first spare byte must still be kFill.
        EXPECT_EQ(out.buffer[c.expected.size()], kFill) << c.name << ": wrote past the value";
    }
}

struct SizeCase {
    const char* name;
    uint32_t bufferSize;
    bool nullBuffer;
    int32_t status;
    uint32_t size;
};

TEST_F(EngineTest, ExtractValueAnswersSizeRequests) {
    ImageBuilder b;
    // Each 16-bit entry is delivered widened to 4 bytes, so two entries need 8.
    const DbNode twoValues = b.Int16s(kId, {1, 2});  // 8 bytes delivered
    // AddText("") appends nothing, and Image() gives a null pool for an empty vector; the later
    // "x" keeps the pool non-null.
    const DbNode empty = b.Bytes(kId, "");
    b.Bytes(kOtherId, "x");  // the TextPool is present
    const DatabaseImage image = b.Image();
    const Database db{&image, nullptr};

    // A null buffer reports DBR_MORE_DATA even when its stated size (1000) would be enough; every
    // short result still reports the full 8.
    const SizeCase cases[] = {
        {"exact size", 8, false, DBR_OK, 8},
        {"one byte short", 7, false, DBR_MORE_DATA, 8},
        {"no room at all", 0, false, DBR_MORE_DATA, 8},
        {"null buffer with a large size", 1000, true, DBR_MORE_DATA, 8},
    };
    for (const SizeCase& c : cases) {
        const Extraction out(db, nullptr, twoValues, c.bufferSize, c.nullBuffer);
        EXPECT_EQ(out.status, c.status) << c.name;
        EXPECT_EQ(out.size, c.size) << c.name;
        // Whenever nothing is copied, the buffer and its spare bytes must keep their fill.
        if (c.status != DBR_OK) {
            EXPECT_TRUE(out.Untouched()) << c.name;
        }
    }

    const Extraction emptyIntoBuffer(db, nullptr, empty, 0);
    EXPECT_EQ(emptyIntoBuffer.status, DBR_OK);
    EXPECT_EQ(emptyIntoBuffer.size, 0u);
    // A null buffer gets DBR_MORE_DATA even for a zero-length value, while a real zero-size buffer
    // gets DBR_OK.
    const Extraction emptyIntoNull(db, nullptr, empty, 0, true);
    EXPECT_EQ(emptyIntoNull.status, DBR_MORE_DATA);
    EXPECT_EQ(emptyIntoNull.size, 0u);
}

struct BoundCase {
    const char* name;
    DbNode leaf;
    void (*damage)(DatabaseImage&);
    int32_t sizeStatus;  // with a null buffer
    int32_t copyStatus;  // with a large enough buffer
};

// Pools of the image below: TextPool 8 bytes, Int16Pool 4 entries, Int32Pool 4 entries.
TEST_F(EngineTest, ExtractValueChecksThePoolOnlyOnceTheBufferIsLargeEnough) {
    ImageBuilder b;
    b.AddText("01234567");
    b.Int16s(kOtherId, {1, 2, 3, 4});
    b.Int32s(kOtherId, {1, 2, 3, 4});
    // Most cases keep the image as built; the others null out one pool.
    auto intact = [](DatabaseImage&) {};
    // Offsets and counts are checked against the pools above. For example, BYTES at 5 with count 3
    // ends at byte 8 and passes, but at 6 it would end at 9 and fails. INT16 at 2 with count 2
    // ends at entry 4 and passes, and INT32 at 4 with count 1 starts past the last entry.
    const BoundCase cases[] = {
        {"bytes ending at the pool end", MakeNode(NK_BYTES, 5, 3), intact, DBR_MORE_DATA, DBR_OK},
        {"bytes one past the pool end", MakeNode(NK_BYTES, 6, 3), intact, DBR_MORE_DATA,
         DBR_FAILED},
        {"INT8 past the pool end", MakeNode(NK_INT8, 8, 1), intact, DBR_MORE_DATA, DBR_FAILED},
        {"UINT8 far past the pool end", MakeNode(NK_UINT8, 0xFFFFFF, 0xFFFF), intact,
         DBR_MORE_DATA, DBR_FAILED},
        {"wide text past the pool end", MakeNode(NK_WIDE_TEXT, 4, 5), intact, DBR_MORE_DATA,
         DBR_FAILED},
        {"TextPool absent", MakeNode(NK_BYTES, 0, 1),
         [](DatabaseImage& i) { i.textPool = nullptr; }, DBR_MORE_DATA, DBR_FAILED},
        {"INT16 ending at the pool end", MakeNode(NK_INT16, 2, 2), intact, DBR_MORE_DATA, DBR_OK},
        {"UINT16 past the pool end", MakeNode(NK_UINT16, 3, 2), intact, DBR_MORE_DATA,
         DBR_FAILED},
        {"Int16Pool absent", MakeNode(NK_INT16, 0, 1),
         [](DatabaseImage& i) { i.int16Pool = nullptr; }, DBR_MORE_DATA, DBR_FAILED},
        {"INT32 ending at the pool end", MakeNode(NK_INT32, 3, 1), intact, DBR_MORE_DATA, DBR_OK},
        {"INT32 past the pool end", MakeNode(NK_INT32, 4, 1), intact, DBR_MORE_DATA, DBR_FAILED},
        {"Int32Pool absent", MakeNode(NK_INT32, 0, 1),
         [](DatabaseImage& i) { i.int32Pool = nullptr; }, DBR_MORE_DATA, DBR_FAILED},
        {"not a leaf kind", MakeNode(NK_SEQUENCE, 0, 1), intact, DBR_FAILED, DBR_FAILED},
        {"a case node", MakeNode(NK_CASE, 0, 1), intact, DBR_FAILED, DBR_FAILED},
        {"kind 0", MakeNode(0, 0, 1), intact, DBR_FAILED, DBR_FAILED},
        {"kind 22", MakeNode(22, 0, 1), intact, DBR_FAILED, DBR_FAILED},
    };
    for (const BoundCase& c : cases) {
        // Each case damages a fresh copy, so one absent pool does not leak into the next case.
        DatabaseImage image = b.Image();
        c.damage(image);
        const Database db{&image, nullptr};
        // Sizing with a null buffer gives DBR_MORE_DATA even for out-of-bounds leaves and absent
        // pools, so the size comes from the node alone; only non-leaf kinds fail here.
        const Extraction sizing(db, nullptr, c.leaf, 0, true);
        EXPECT_EQ(sizing.status, c.sizeStatus) << c.name;
        // 0x40000 bytes is enough for the largest request, 0xFFFF entries of 4 bytes (0x3FFFC), so
        // a failed copy here comes from the bounds check and not from the buffer size.
        const Extraction copy(db, nullptr, c.leaf, 0x40000);
        EXPECT_EQ(copy.status, c.copyStatus) << c.name;
        if (c.copyStatus != DBR_OK) {
            // A failed copy must write neither the size word nor any buffer byte.
            EXPECT_EQ(copy.size, kUntouched) << c.name;
            EXPECT_TRUE(copy.Untouched()) << c.name;
        }
    }
}

TEST_F(EngineTest, ExtractValueRefusesANullSizeWord) {
    ImageBuilder b;
    const DbNode leaf = b.Bytes(kId, "abc");
    const DatabaseImage image = b.Image();
    char buffer[8];
    // The buffer is large enough, so only the null size pointer can cause the failure.
    EXPECT_EQ(ExtractValue({&image, nullptr}, nullptr, sizeof buffer, buffer, nullptr, leaf),
              DBR_FAILED);
}

// A stand-in for the computed values: selector 1 is the 5 bytes "hello"; selector 2 is the
// 4-byte value slot 0, and like the real computations it tests the buffer before the context.
struct ComputeCall {
    // One record per StubCompute call: its selector, its buffer size and whether it got a buffer.
    uint32_t selector;
    uint32_t bufferSize;
    bool hasBuffer;
};
// Shared by every test in the file; a test that reads it clears it first.
std::vector<ComputeCall> computeCalls;

// Always stores the needed size, and reports DBR_MORE_DATA when the buffer is null or shorter.
int32_t DeliverSized(uint32_t size, uint32_t bufferSize, void* buffer, uint32_t* sizeOut) {
    *sizeOut = size;
    return buffer == nullptr || bufferSize < size ? DBR_MORE_DATA : DBR_OK;
}

int32_t StubCompute(uint32_t selector, const QueryContext* context, uint32_t bufferSize,
                    void* buffer, uint32_t* sizeOut) {
    computeCalls.push_back({selector, bufferSize, buffer != nullptr});
    if (selector == 1) {
        const int32_t sized = DeliverSized(5, bufferSize, buffer, sizeOut);
        if (sized == DBR_OK) std::copy_n("hello", 5, static_cast<char*>(buffer));
        return sized;
    }
    if (selector == 2) {
        const int32_t sized = DeliverSized(4, bufferSize, buffer, sizeOut);
        if (sized != DBR_OK) return sized;
        // Reached only once the buffer is large enough, so a short buffer reports DBR_MORE_DATA
        // even with no slot values.
        if (context == nullptr || context->values == nullptr) return DBR_NO_VALUE_PARAM;
        std::copy_n(reinterpret_cast<const char*>(context->values), 4, static_cast<char*>(buffer));
        return DBR_OK;
    }
    // An unknown selector returns before sizeOut is written.
    return DBR_NOT_FOUND;
}

struct ComputedCase {
    const char* name;
    uint16_t selector;
    bool withSlot;
    uint32_t bufferSize;
    bool nullBuffer;
    int32_t status;
    uint32_t size;
    std::string value;
};

TEST_F(EngineTest, ExtractValueProducesComputedLeaves) {
    ImageBuilder b;
    // The image is built before any computed leaf, which works because a computed leaf refers to
    // nothing in the image.
    const DatabaseImage image = b.Image();
    const Database db{&image, StubCompute};
    TestContext withSlot;
    // On a little-endian machine this value's bytes are 61 62 63 64.
    withSlot.values = {0x64636261};  // "abcd"
    const QueryContext slotContext = withSlot.Get();
    const QueryContext emptyContext{};

    // With no slot, a large enough buffer gives DBR_NO_VALUE_PARAM and the caller's size stays
    // kUntouched. A short buffer gives DBR_MORE_DATA with size 4. So the size reaches the caller
    // on DBR_OK or DBR_MORE_DATA only.
    const ComputedCase cases[] = {
        {"value delivered", 1, false, 5, false, DBR_OK, 5, "hello"},
        {"buffer too small", 1, false, 4, false, DBR_MORE_DATA, 5, ""},
        {"null buffer", 1, false, 100, true, DBR_MORE_DATA, 5, ""},
        {"unknown selector", 9, false, 100, false, DBR_NOT_FOUND, kUntouched, ""},
        {"missing slot, buffer too small", 2, false, 3, false, DBR_MORE_DATA, 4, ""},
        {"missing slot, buffer large enough", 2, false, 4, false, DBR_NO_VALUE_PARAM, kUntouched,
         ""},
        {"slot present", 2, true, 4, false, DBR_OK, 4, "abcd"},
    };
    for (const ComputedCase& c : cases) {
        const Extraction out(db, c.withSlot ? &slotContext : &emptyContext,
                             b.Computed(kId, c.selector), c.bufferSize, c.nullBuffer);
        EXPECT_EQ(out.status, c.status) << c.name;
        EXPECT_EQ(out.size, c.size) << c.name;
        if (c.status == DBR_OK) {
            const Bytes written = out.Written();
            EXPECT_EQ(std::string(written.begin(), written.end()), c.value) << c.name;
        }
    }
}

TEST_F(EngineTest, ExtractValueAsksAComputedSizeBeforeHandingOverTheBuffer) {
    ImageBuilder b;
    const DatabaseImage image = b.Image();
    computeCalls.clear();
    const Extraction out({&image, StubCompute}, nullptr, b.Computed(kId, 1), 64);
    EXPECT_EQ(out.status, DBR_OK);
    // The first call is a probe with size 0 and no buffer; only after it does the computation get
    // the caller's 64-byte buffer.
    ASSERT_EQ(computeCalls.size(), 2u);
    EXPECT_EQ(computeCalls[0].selector, 1u);
    EXPECT_EQ(computeCalls[0].bufferSize, 0u);
    EXPECT_FALSE(computeCalls[0].hasBuffer);
    EXPECT_EQ(computeCalls[1].bufferSize, 64u);
    EXPECT_TRUE(computeCalls[1].hasBuffer);
}

TEST_F(EngineTest, ExtractValueFailsAComputedLeafWithoutAComputation) {
    ImageBuilder b;
    const DatabaseImage image = b.Image();
    // The leaf is well formed, but the Database has no computation to ask, so the result is
    // DBR_FAILED with nothing written.
    const Extraction out({&image, nullptr}, nullptr, b.Computed(kId, 1), 64);
    EXPECT_EQ(out.status, DBR_FAILED);
    EXPECT_EQ(out.size, kUntouched);
}

}  // namespace
}  // namespace xrb::test
