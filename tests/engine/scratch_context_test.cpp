/*
 * Tests for scratch query contexts. CreateScratchContext builds a context whose value and string
 * slot counts depend on a template number, and may copy the printer handle, the reserved word and
 * the leading slots from a parent; FreeScratchContext releases it. Each context made here is held
 * in a Scratch, a unique_ptr whose deleter calls FreeScratchContext, so it is freed even when an
 * ASSERT ends the test early. kShapes gives the slot counts the tests expect for templates 0 to 5.
 */
#include <memory>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

// Lets unique_ptr release a scratch context through FreeScratchContext instead of delete.
struct ScratchDeleter {
    void operator()(QueryContext* scratch) const { FreeScratchContext(scratch); }
};
using Scratch = std::unique_ptr<QueryContext, ScratchDeleter>;

// A null result from CreateScratchContext yields an empty Scratch, which the tests compare against
// nullptr.
Scratch Create(uint32_t templateNumber, const QueryContext* parent) {
    return Scratch(CreateScratchContext(templateNumber, parent));
}

struct ShapeCase {
    uint32_t templateNumber;
    uint32_t valueSlots;
    uint32_t stringSlots;
};

// Each entry is template number, value slots, string slots; template 1, for example, has 57 value
// slots and no string slots.
constexpr ShapeCase kShapes[] = {
    {0, 1, 1}, {1, 57, 0}, {2, 10, 5}, {3, 1, 0}, {4, 3, 0}, {5, 15, 6},
};

// The host hands out garbage-filled memory, so a slot nobody set reads 0 only if it was cleared.
TEST_F(EngineTest, ScratchContextWithoutParentHasTheTemplateShapeAndClearedSlots) {
    for (const ShapeCase& shape : kShapes) {
        const Scratch scratch = Create(shape.templateNumber, nullptr);
        ASSERT_NE(scratch, nullptr) << shape.templateNumber;
        EXPECT_EQ(scratch->hPrinter, nullptr) << shape.templateNumber;
        EXPECT_EQ(scratch->reserved, 0u) << shape.templateNumber;
        EXPECT_EQ(scratch->printerName, nullptr) << shape.templateNumber;
        ASSERT_EQ(scratch->valueCount, shape.valueSlots) << shape.templateNumber;
        ASSERT_EQ(scratch->stringCount, shape.stringSlots) << shape.templateNumber;
        ASSERT_NE(scratch->values, nullptr) << shape.templateNumber;
        // A template with no string slots must give a null strings array, and one with any string
        // slots a non-null one.
        EXPECT_EQ(scratch->strings == nullptr, shape.stringSlots == 0) << shape.templateNumber;
        for (uint32_t slot = 0; slot < shape.valueSlots; ++slot) {
            EXPECT_EQ(scratch->values[slot], 0) << shape.templateNumber << " value " << slot;
        }
        for (uint32_t slot = 0; slot < shape.stringSlots; ++slot) {
            EXPECT_EQ(scratch->strings[slot], nullptr)
                << shape.templateNumber << " string " << slot;
        }
    }
}

// Every slot of both arrays can be written without touching the header or the other array.
TEST_F(EngineTest, ScratchContextArraysLieApartInsideTheBlock) {
    static const char marker[] = "marker";
    for (const ShapeCase& shape : kShapes) {
        const Scratch scratch = Create(shape.templateNumber, nullptr);
        ASSERT_NE(scratch, nullptr);
        // The context exposes its arrays through pointers to const, so the casts let the test
        // write into the block the scratch context owns.
        auto* values = const_cast<int32_t*>(scratch->values);
        auto* strings = const_cast<const char**>(scratch->strings);
        for (uint32_t slot = 0; slot < shape.valueSlots; ++slot) values[slot] = -1;
        for (uint32_t slot = 0; slot < shape.stringSlots; ++slot) strings[slot] = marker;
        // The counts are read again after the writes, so a write that ran into them would show
        // here.
        EXPECT_EQ(scratch->valueCount, shape.valueSlots) << shape.templateNumber;
        EXPECT_EQ(scratch->stringCount, shape.stringSlots) << shape.templateNumber;
        // Value slots still read -1 after every string slot was written, so the two arrays do not
        // overlap.
        for (uint32_t slot = 0; slot < shape.valueSlots; ++slot) {
            EXPECT_EQ(values[slot], -1) << shape.templateNumber << " value " << slot;
        }
    }
}

struct ParentCase {
    const char* name;
    uint32_t templateNumber;
    uint32_t parentValues;
    uint32_t parentStrings;
    bool parentArrays;  // false: the parent has counts but null arrays
    uint32_t copiedValues;
    uint32_t copiedStrings;
};

TEST_F(EngineTest, ScratchContextCopiesWhatFitsFromItsParent) {
    // Copied counts are the smaller of the parent's and the template's counts: template 1 with 80
    // parent values keeps 57, and template 5 with 8 strings keeps its 6 string slots. A parent
    // with null arrays gives nothing to copy.
    const ParentCase cases[] = {
        {"template 1, 30 values", 1, 30, 0, true, 30, 0},
        {"template 1, 80 values", 1, 80, 0, true, 57, 0},
        {"template 1, strings are not copied", 1, 4, 3, true, 4, 0},
        {"template 2, 3 strings", 2, 20, 3, true, 10, 3},
        {"template 5, 8 strings", 5, 8, 8, true, 8, 6},
        {"template 0, one of each", 0, 5, 5, true, 1, 1},
        {"parent with counts but no arrays", 5, 9, 9, false, 0, 0},
    };
    for (const ParentCase& c : cases) {
        std::vector<int32_t> values(c.parentValues);
        // Distinct values 1000 + i make a slot copied from the wrong index show up.
        for (uint32_t i = 0; i < c.parentValues; ++i) values[i] = 1000 + static_cast<int32_t>(i);
        std::vector<std::string> texts(c.parentStrings);
        std::vector<const char*> strings(c.parentStrings);
        for (uint32_t i = 0; i < c.parentStrings; ++i) {
            texts[i] = std::to_string(100 + i);
            strings[i] = texts[i].c_str();
        }
        // Only its address matters: the scratch must carry it unchanged as hPrinter.
        int printerStandIn = 0;
        // Fields in order: printer handle, reserved word, string count and array, value count and
        // array, and printer name, which the scratch does not take over.
        const QueryContext parent{&printerStandIn,
                                  0x12345678,
                                  c.parentStrings,
                                  c.parentArrays ? strings.data() : nullptr,
                                  c.parentValues,
                                  c.parentArrays ? values.data() : nullptr,
                                  u"ignored"};

        const Scratch scratch = Create(c.templateNumber, &parent);
        ASSERT_NE(scratch, nullptr) << c.name;
        EXPECT_EQ(scratch->hPrinter, &printerStandIn) << c.name;
        EXPECT_EQ(scratch->reserved, 0x12345678u) << c.name;
        EXPECT_EQ(scratch->printerName, nullptr) << c.name;
        // Slots past the copied count must still read 0, as in a context without a parent.
        for (uint32_t slot = 0; slot < scratch->valueCount; ++slot) {
            const int32_t expected = slot < c.copiedValues ? values[slot] : 0;
            EXPECT_EQ(scratch->values[slot], expected) << c.name << " value " << slot;
        }
        for (uint32_t slot = 0; slot < scratch->stringCount; ++slot) {
            const char* expected = slot < c.copiedStrings ? strings[slot] : nullptr;
            EXPECT_EQ(scratch->strings[slot], expected) << c.name << " string " << slot;
        }
        if (scratch->stringCount == 0) {
            EXPECT_EQ(scratch->strings, nullptr) << c.name;
        }
    }
}

TEST_F(EngineTest, ScratchContextRefusesUnknownTemplatesAndMissingMemory) {
    // Templates past 5, up to the largest uint32 value, are refused with null.
    for (const uint32_t unknown : {6u, 7u, 0xFFFFFFFFu}) {
        EXPECT_EQ(CreateScratchContext(unknown, nullptr), nullptr) << unknown;
    }
    // A failed first allocation must make creation return null; FreeScratchContext is then given
    // null to check it accepts it.
    xrbhost_fail_allocation(1);
    EXPECT_EQ(CreateScratchContext(0, nullptr), nullptr);
    FreeScratchContext(nullptr);
}

}  // namespace
}  // namespace xrb::test
