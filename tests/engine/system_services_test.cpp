// Reading a printer's configuration value, the system value, and byte comparison.
#include <optional>
#include <vector>

#include "engine/bytes.h"
#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

using Bytes = std::vector<uint8_t>;
// The output is filled with kUntouched before each call, so a row can check that a failed read
// left it unwritten.
constexpr uint32_t kUntouched = 0xCDCDCDCD;

// These choose the node passed as the value's name: a proper wide text, one over the same
// characters without a terminator, the same span as a bytes node, one running past the TextPool,
// or the pool removed from the image.
enum class Leaf { kName, kUnterminatedName, kRawBytes, kPastPool, kPoolAbsent };

// A row holds the leaf shape and the bytes stored under "VxmUI_Mode" (none when the optional is
// empty). It also says whether a printer handle and an output pointer are passed, and gives the
// expected status and output.
struct ReadCase {
    const char* name;
    Leaf leaf;
    std::optional<Bytes> stored;
    bool printer;
    bool valueOut;
    int32_t status;
    uint32_t value;
};

// Only a stored value of exactly four bytes is read, in little-endian order: 78 56 34 12 yields
// 0x12345678. A missing value or an eight-byte value gives DBR_NOT_FOUND. With no printer, even a
// bad leaf gives DBR_NOT_FOUND, and a null output gives DBR_FAILED.
TEST_F(EngineTest, ReadPrinterDataValueReadsFourByteValuesByName) {
    const Bytes four{0x78, 0x56, 0x34, 0x12};
    const ReadCase cases[] = {
        {"4-byte value", Leaf::kName, four, true, true, DBR_OK, 0x12345678},
        {"absent value", Leaf::kName, std::nullopt, true, true, DBR_NOT_FOUND, kUntouched},
        {"8-byte value", Leaf::kName, Bytes(8, 1), true, true, DBR_NOT_FOUND, kUntouched},
        {"name leaf without its NUL", Leaf::kUnterminatedName, four, true, true, DBR_OK,
         0x12345678},
        {"no printer", Leaf::kName, four, false, true, DBR_NOT_FOUND, kUntouched},
        {"no printer, bad leaf", Leaf::kRawBytes, four, false, true, DBR_NOT_FOUND, kUntouched},
        {"no value out", Leaf::kName, four, true, false, DBR_FAILED, kUntouched},
        {"leaf that is not a wide text", Leaf::kRawBytes, four, true, true, DBR_FAILED,
         kUntouched},
        {"name past the TextPool", Leaf::kPastPool, four, true, true, DBR_FAILED, kUntouched},
        {"TextPool absent", Leaf::kPoolAbsent, four, true, true, DBR_FAILED, kUntouched},
    };
    for (const ReadCase& c : cases) {
        // The reset drops the previous row's printer and stored data, so each row starts with one
        // fresh printer.
        xrbhost_reset();
        void* printer = xrbhost_add_printer(u"K7120");
        if (c.stored) {
            ASSERT_EQ(xrbhost_set_printer_data(printer, u"VxmUI_Mode", c.stored->data(),
                                               static_cast<uint32_t>(c.stored->size())),
                      0);
        }
        ImageBuilder b;
        const DbNode name = b.WideText(8, "VxmUI_Mode");
        const uint32_t unterminated = b.AddText("VxmUI_Mode");
        DbNode leaf = name;
        // A count of 10 spans just the ten characters of the name with no terminator, and the read
        // still succeeds. The count of 11 used below asks for one character beyond them and runs
        // past the pool.
        if (c.leaf == Leaf::kUnterminatedName) leaf = MakeNode(NK_WIDE_TEXT, unterminated, 10);
        // This uses the name's own offset and count but the bytes kind, which a name leaf must not
        // have.
        if (c.leaf == Leaf::kRawBytes) leaf = MakeNode(NK_BYTES, name.operand(), name.count());
        if (c.leaf == Leaf::kPastPool) leaf = MakeNode(NK_WIDE_TEXT, unterminated, 11);
        DatabaseImage image = b.Image();
        // The pool pointer is cleared after the image is built, so the leaf's offset has nothing
        // to read from.
        if (c.leaf == Leaf::kPoolAbsent) image.textPool = nullptr;

        uint32_t value = kUntouched;
        const int32_t status = ReadPrinterDataValue(image, c.printer ? printer : nullptr, leaf,
                                                    c.valueOut ? &value : nullptr);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        // Whatever was allocated to convert the name must be freed, on success and on every
        // failure path.
        EXPECT_EQ(xrbhost_live_allocations(), 0) << c.name;
    }
}

TEST_F(EngineTest, ReadPrinterDataValueFailsWithoutMemoryForTheName) {
    void* printer = xrbhost_add_printer(u"K7120");
    const uint32_t stored = 3;
    ASSERT_EQ(xrbhost_set_printer_data(printer, u"VxmUI_Mode", &stored, 4), 0);
    ImageBuilder b;
    const DbNode name = b.WideText(8, "VxmUI_Mode");
    uint32_t value = 0;
    // This makes the next allocation, the one for the name, fail. The stored value is valid, so
    // the allocation failure alone produces DBR_FAILED.
    xrbhost_fail_allocation(1);
    EXPECT_EQ(ReadPrinterDataValue(b.Image(), printer, name, &value), DBR_FAILED);
}

struct SystemValueCase {
    const char* name;
    uint32_t id;
    int32_t measurement;  // what the host's locale answers; -1: the read fails
    bool valueOut;
    int32_t status;
    int32_t value;
};

// Only MEASUREMENT_SYSTEM_ID is known, and only its low 16 bits are compared, so 0xFFFF0000 | ID
// reads the same. On every failure the output keeps its -7.
TEST_F(EngineTest, GetSystemValueKnowsOnlyTheMeasurementSystem) {
    const SystemValueCase cases[] = {
        {"metric", MEASUREMENT_SYSTEM_ID, 0, true, DBR_OK, 0},
        {"U.S.", MEASUREMENT_SYSTEM_ID, 1, true, DBR_OK, 1},
        {"upper 16 bits ignored", 0xFFFF0000u | MEASUREMENT_SYSTEM_ID, 1, true, DBR_OK, 1},
        {"locale unreadable", MEASUREMENT_SYSTEM_ID, -1, true, DBR_FAILED, -7},
        {"unknown id", 0x5010, 1, true, DBR_FAILED, -7},
        {"no value out", MEASUREMENT_SYSTEM_ID, 1, false, DBR_FAILED, -7},
    };
    for (const SystemValueCase& c : cases) {
        xrbhost_set_measurement_system(c.measurement);
        int32_t value = -7;
        EXPECT_EQ(GetSystemValue(c.id, c.valueOut ? &value : nullptr), c.status) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    // With a readable locale, a failed first allocation still makes GetSystemValue return
    // DBR_FAILED.
    xrbhost_set_measurement_system(1);
    xrbhost_fail_allocation(1);
    int32_t value = -7;
    EXPECT_EQ(GetSystemValue(MEASUREMENT_SYSTEM_ID, &value), DBR_FAILED);
}

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    uint16_t length;
    bool equal;
};

// Exactly length bytes are compared: differences after them are ignored, length 0 compares equal,
// and letter case counts. A null pointer on either side is never equal, even at length 0.
TEST(CompareBytes, ComparesExactlyLengthBytes) {
    const CompareCase cases[] = {
        {"equal", "BK,NO", "BK,NO", 5, true},
        {"equal prefix", "BK,NO", "BK,NX", 4, true},
        {"last byte differs", "BK,NO", "BK,NX", 5, false},
        {"case differs", "BK,NO", "bk,no", 5, false},
        {"length 0", "A", "B", 0, true},
        {"first null", nullptr, "A", 0, false},
        {"second null", "A", nullptr, 1, false},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(CompareBytes(c.a, c.b, c.length), c.equal) << c.name;
    }
}

}  // namespace
}  // namespace xrb::test
