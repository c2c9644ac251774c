#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

constexpr uint16_t kNoLeafId = 0x1003;
constexpr uint16_t kPastTableId = 0x1004;
constexpr uint16_t kTwiceId = 0x1005;
constexpr uint16_t kUnindexedId = 0x1006;

class FindItemTest : public EngineTest {
protected:
    FindItemTest() {
        const uint32_t item =
            b_.Add(b_.Sequence({b_.Bytes(kOtherId, "other"), b_.Bytes(kId, "answer")}));
        b_.IndexNode(kId, item);
        b_.IndexNode(kNoLeafId, item);
        b_.Index(kTwiceId, b_.Bytes(kTwiceId, "first"));
        b_.Index(kTwiceId, b_.Bytes(kTwiceId, "second"));
        b_.IndexNode(kPastTableId, b_.NodeCount());
    }

    Outcome Find(const DatabaseImage& image, uint32_t id) {
        const Database db{&image, nullptr};
        const QueryContext context{};
        DbNode leaf{};
        const int32_t status = FindItem(db, id, &context, &leaf);
        if (status != DBR_OK) return Status(status);
        char buffer[32];
        uint32_t size = 0;
        EXPECT_EQ(ExtractValue(db, &context, sizeof buffer, buffer, &size, leaf), DBR_OK);
        return Answer(std::string(buffer, size));
    }

    ImageBuilder b_;
};

struct FindCase {
    const char* name;
    uint32_t id;
    void (*damage)(DatabaseImage&);
    Outcome expected;
};

void Intact(DatabaseImage&) {}

TEST_F(FindItemTest, LooksUpTheStartNodeAndWalksIt) {
    const FindCase cases[] = {
        {"indexed id answers", kId, Intact, Answer("answer")},
        {"upper 16 bits of the id are ignored", 0xABCD0000u | kId, Intact, Answer("answer")},
        {"first of two entries for one id", kTwiceId, Intact, Answer("first")},
        {"indexed id without a leaf", kNoLeafId, Intact, Status(DBR_NOT_FOUND)},
        {"id without entry", kUnindexedId, Intact, Status(DBR_NO_ENTRY)},
        {"entry at nodeCount", kPastTableId, Intact, Status(DBR_FAILED)},
        {"empty IdIndex", kUnindexedId, [](DatabaseImage& i) { i.idCount = 0; },
         Status(DBR_FAILED)},
        {"ID array absent", kId, [](DatabaseImage& i) { i.ids = nullptr; }, Status(DBR_FAILED)},
        {"node index array absent", kId, [](DatabaseImage& i) { i.idNodes = nullptr; },
         Status(DBR_FAILED)},
        {"NodeTable absent", kId, [](DatabaseImage& i) { i.nodes = nullptr; },
         Status(DBR_FAILED)},
        {"NodeTable absent, id without entry", kUnindexedId,
         [](DatabaseImage& i) { i.nodes = nullptr; }, Status(DBR_NO_ENTRY)},
    };
    for (const FindCase& c : cases) {
        DatabaseImage image = b_.Image();
        c.damage(image);
        EXPECT_EQ(Find(image, c.id), c.expected) << c.name;
    }
}

TEST_F(FindItemTest, LeavesTheAnsweringLeafAloneUnlessItAnswers) {
    const DatabaseImage image = b_.Image();
    const Database db{&image, nullptr};
    const QueryContext context{};
    for (const uint16_t id : {kNoLeafId, kUnindexedId, kPastTableId}) {
        DbNode leaf{0xDEADBEEF, 0xFEEDFACE};
        EXPECT_NE(FindItem(db, id, &context, &leaf), DBR_OK) << id;
        EXPECT_EQ(leaf.a, 0xDEADBEEFu) << id;
        EXPECT_EQ(leaf.b, 0xFEEDFACEu) << id;
    }
}

// An IdIndex that the compiler marked ascending is searched by halves, and must answer exactly as
// the scan does: every indexed ID, and no ID below, between or above them.
TEST(FindItemAscendingTest, SearchByHalvesAnswersAsTheScan) {
    ImageBuilder b;
    std::vector<uint16_t> indexed;
    for (uint16_t id = 0x1010; id < 0x1010 + 3 * 21; id += 3) {
        b.Index(id, b.Bytes(id, std::to_string(id)));
        indexed.push_back(id);
    }
    DatabaseImage scanned = b.Image();
    DatabaseImage searched = b.Image();
    searched.idsAscending = true;
    const QueryContext context{};
    for (uint16_t id = 0x1000; id < 0x1060; ++id) {
        DbNode fromScan{};
        DbNode fromSearch{};
        const int32_t scanStatus = FindItem(Database{&scanned, nullptr}, id, &context, &fromScan);
        EXPECT_EQ(FindItem(Database{&searched, nullptr}, id, &context, &fromSearch), scanStatus) << id;
        EXPECT_EQ(fromSearch.a, fromScan.a) << id;
        EXPECT_EQ(fromSearch.b, fromScan.b) << id;
        const bool isIndexed = std::find(indexed.begin(), indexed.end(), id) != indexed.end();
        EXPECT_EQ(scanStatus, isIndexed ? DBR_OK : DBR_NO_ENTRY) << id;
    }
}

}  // namespace
}  // namespace xrb::test
