// The internal IDs that the composite queries and the engine ask for are written once, in the
// shared constants, and separately as names in the content source. This test links one library's
// compiled image and checks that the content indexes every one of them, so that a mismatch
// between the two fails here instead of turning into DBR_NO_ENTRY inside a composite query.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "xrb/host.h"

namespace xrb::test {
namespace {

TEST(ContentIds, TheImageIndexesEveryInternalIdTheQueriesAskFor) {
    xrbhost_reset();
    const Database db{&LibraryImage(), nullptr};
    const QueryContext context{};
    for (const uint16_t id : kContentInternalIds) {
        DbNode leaf{};
        EXPECT_NE(FindItem(db, id, &context, &leaf), DBR_NO_ENTRY) << std::hex << id;
    }
    DbNode leaf{};
    EXPECT_NE(FindItem(db, PRINTER_DATA_NAMES_ID, &context, &leaf), DBR_NO_ENTRY);
    EXPECT_EQ(xrbhost_live_allocations(), 0);
}

// The compiler writes a directory into the IdIndex; FindStartNode searches for any ID it does not
// lead to, so an incomplete directory would cost speed without changing an answer. Here it must
// lead to every ID of the image.
TEST(ContentIds, TheDirectoryLeadsToEveryIdOfTheImage) {
    const DatabaseImage& image = LibraryImage();
    ASSERT_TRUE(image.idsAscending);
    ASSERT_NE(image.idDirectory.spans, nullptr);
    for (uint32_t entry = 0; entry < image.idCount; ++entry) {
        uint32_t found = 0;
        WorkBudget budget;
        EXPECT_TRUE(FindIdInDirectory(image, image.ids[entry], &budget, &found)) << std::hex << image.ids[entry];
        EXPECT_EQ(found, entry) << std::hex << image.ids[entry];
    }
}

}  // namespace
}  // namespace xrb::test
