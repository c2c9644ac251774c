// The accessors themselves: ranges, the refused IDs, the size protocol and bad arguments.

#include <gtest/gtest.h>

#include "tests/content/library_fixture.h"

namespace xrb::test {
namespace {

using tools::DatabaseName;

// The size word is preset to this value, so reading it back after a call shows that the accessor
// never wrote it.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// One boundary ID of one database and the status its accessor must give for it.
struct RangeCase {
    DatabaseName database;
    uint32_t id;
    int32_t status;
};

class Accessors : public LibraryTest {};

// Each RangeCase runs against both libraries, skipping any library whose accessor for the case's
// database is null.
class AccessorRange : public LibraryTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(AccessorRange, RefusesIdsOutsideTheDatabaseAndLooksUpTheRest) {
    const RangeCase& c = GetParam();
    // One value slot holding 0 and no strings, so an in-range ID fails only for lack of an item,
    // not for lack of a context.
    const ContextHolder context({0}, {});
    for (const Library* library : {&KernelLibrary(), &UserLibrary()}) {
        const tools::Accessor access = library->loaded.accessor(c.database);
        if (access == nullptr) continue;  // the kernel-mode library has Root and Drv only
        SCOPED_TRACE(library->name);
        // A sizing call with a null buffer; whether the ID is refused or has no entry, no size is
        // reported, so the word must still hold kUntouched.
        uint32_t sizeOut = kUntouched;
        EXPECT_EQ(access(c.id, context.get(), 0, nullptr, &sizeOut), c.status) << std::hex << c.id;
        EXPECT_EQ(sizeOut, kUntouched);
    }
}

// Each database gives DBR_NO_ENTRY for an ID inside its block that has no item and DBR_NOT_FOUND
// for one outside it; for example, Root refuses both 0x0000 and 0x1000 but looks up 0x0001 and
// 0x0FFF.
INSTANTIATE_TEST_SUITE_P(
    Accessors, AccessorRange,
    testing::Values(RangeCase{DatabaseName::Root, 0x0000, DBR_NOT_FOUND}, RangeCase{DatabaseName::Root, 0x0001, DBR_NO_ENTRY},
                    RangeCase{DatabaseName::Root, 0x0FFF, DBR_NO_ENTRY}, RangeCase{DatabaseName::Root, 0x1000, DBR_NOT_FOUND},
                    RangeCase{DatabaseName::Drv, 0x1000, DBR_NOT_FOUND}, RangeCase{DatabaseName::Drv, 0x1FFF, DBR_NO_ENTRY},
                    RangeCase{DatabaseName::Drv, 0x2001, DBR_NOT_FOUND}, RangeCase{DatabaseName::LM, 0x2000, DBR_NOT_FOUND},
                    RangeCase{DatabaseName::LM, 0x2FFF, DBR_NO_ENTRY}, RangeCase{DatabaseName::LM, 0x3001, DBR_NOT_FOUND},
                    RangeCase{DatabaseName::Mnt, 0x3000, DBR_NOT_FOUND}, RangeCase{DatabaseName::Mnt, 0x3FFF, DBR_NO_ENTRY},
                    RangeCase{DatabaseName::PA, 0x4000, DBR_NOT_FOUND}, RangeCase{DatabaseName::PA, 0x4FFF, DBR_NO_ENTRY},
                    RangeCase{DatabaseName::SM, 0x6000, DBR_NOT_FOUND}, RangeCase{DatabaseName::SM, 0x6FFF, DBR_NO_ENTRY},
                    RangeCase{DatabaseName::SM, 0x7000, DBR_NOT_FOUND}, RangeCase{DatabaseName::SM, 0xFFFF, DBR_NOT_FOUND}),
    [](const testing::TestParamInfo<RangeCase>& info) {
        // Joins the database name and the decimal ID, e.g. "Root_4095" for 0x0FFF, so cases of one
        // database get distinct test names.
        return std::string(tools::ToString(info.param.database)) + "_" + std::to_string(info.param.id);
    });

TEST_F(Accessors, NoAccessorReachesTheInternalIds) {
    // Slots 28 and 5 are set, so a refusal of 0x5008 or 0x500E cannot come from a missing setting.
    const ContextHolder context(Slots({{28, 9}, {5, 278}}), {});
    for (const Library* library : {&KernelLibrary(), &UserLibrary()}) {
        for (DatabaseName database : tools::kAllDatabases) {
            const tools::Accessor access = library->loaded.accessor(database);
            if (access == nullptr) continue;
            uint32_t sizeOut = kUntouched;
            EXPECT_EQ(access(0x5008, context.get(), 0, nullptr, &sizeOut), DBR_NOT_FOUND);
            EXPECT_EQ(access(0x500E, context.get(), 0, nullptr, &sizeOut), DBR_NOT_FOUND);
        }
    }
}

TEST_F(Accessors, OnlyTheLow16BitsOfAnIdCount) {
    const ContextHolder context({}, {});
    for (const Library* library : {&KernelLibrary(), &UserLibrary()}) {
        uint8_t buffer[10] = {};
        uint32_t sizeOut = 0;
        // 0xFFFF0002 is answered as Root ID 2: the ten-byte buffer receives the same answer whose
        // size the sizing test below reports as 10.
        EXPECT_EQ(library->loaded.accessor(DatabaseName::Root)(0xFFFF0002u, context.get(), sizeof buffer, buffer, &sizeOut), DBR_OK);
        EXPECT_EQ(Bytes(buffer, buffer + sizeOut), Wide("4.32"));
    }
}

TEST_F(Accessors, OutOfRangeIdsNeedNoContext) {
    for (const Library* library : {&KernelLibrary(), &UserLibrary()}) {
        // IDs outside the accessor's block are refused before the context, buffer or size word is
        // looked at, so null pointers everywhere still give DBR_NOT_FOUND.
        EXPECT_EQ(library->loaded.accessor(DatabaseName::Root)(0x2001, nullptr, 0, nullptr, nullptr), DBR_NOT_FOUND);
        EXPECT_EQ(library->loaded.accessor(DatabaseName::Drv)(0, nullptr, 0, nullptr, nullptr), DBR_NOT_FOUND);
    }
}

// A null context or size word inside the range is refused rather than dereferenced.
TEST_F(Accessors, RefusesMissingContextOrSizeWord) {
    const ContextHolder context({}, {});
    for (const Library* library : {&KernelLibrary(), &UserLibrary()}) {
        uint8_t buffer[16] = {};
        uint32_t sizeOut = kUntouched;
        const tools::Accessor root = library->loaded.accessor(DatabaseName::Root);
        // With a null context the call fails and leaves the size word as it was.
        EXPECT_EQ(root(2, nullptr, sizeof buffer, buffer, &sizeOut), DBR_FAILED);
        EXPECT_EQ(sizeOut, kUntouched);
        // With a null size word the call fails before anything is written into the buffer.
        EXPECT_EQ(root(2, context.get(), sizeof buffer, buffer, nullptr), DBR_FAILED);
        EXPECT_EQ(buffer[0], 0);
    }
}

TEST_F(Accessors, ANullBufferAsksForTheSizeWhateverItsSizeSays) {
    const ContextHolder context({}, {});
    for (const Library* library : {&KernelLibrary(), &UserLibrary()}) {
        uint32_t sizeOut = 0;
        // A null buffer makes a sizing call even though the size says 4096 bytes: DBR_MORE_DATA
        // and 10 bytes for Root ID 2.
        EXPECT_EQ(library->loaded.accessor(DatabaseName::Root)(2, context.get(), 4096, nullptr, &sizeOut), DBR_MORE_DATA);
        EXPECT_EQ(sizeOut, 10u);
    }
}

TEST_F(Accessors, BothLibrariesExportExactlyTheirAccessors) {
    for (DatabaseName database : tools::kAllDatabases) {
        EXPECT_NE(UserLibrary().loaded.accessor(database), nullptr) << tools::ToString(database);
        // The user library exports an accessor for every database in kAllDatabases; the kernel
        // library exports one only for Root and Drv, and a null accessor for the rest.
        const bool kernelHasIt = database == DatabaseName::Root || database == DatabaseName::Drv;
        EXPECT_EQ(KernelLibrary().loaded.accessor(database) != nullptr, kernelHasIt) << tools::ToString(database);
    }
}

}  // namespace
}  // namespace xrb::test
