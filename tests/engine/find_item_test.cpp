/*
 * FindItem maps a 16-bit ID to a start node through the image's IdIndex, two parallel arrays of
 * IDs and node indexes. It then walks that node for a leaf of the same ID, which ExtractValue can
 * turn into bytes. FindItemTest builds one index with an answering entry, an entry whose tree
 * never answers, a duplicate ID and an entry pointing past the node table, then damages copies of
 * the image to check each status. Further tests check that an index flagged ascending, searched by
 * halves, and the ID directory laid over it give exactly the answers of the plain lookup, even
 * when the directory is damaged.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

// The IDs below key only entries of this fixture; kUnindexedId never gets one.
constexpr uint16_t kNoLeafId = 0x1003;
constexpr uint16_t kPastTableId = 0x1004;
constexpr uint16_t kTwiceId = 0x1005;
constexpr uint16_t kUnindexedId = 0x1006;

class FindItemTest : public EngineTest {
protected:
    FindItemTest() {
        // The sequence answers kId with its second child, while kNoLeafId reaches the same
        // sequence and finds no leaf of its own.
        const uint32_t item =
            b_.Add(b_.Sequence({b_.Bytes(kOtherId, "other"), b_.Bytes(kId, "answer")}));
        b_.IndexNode(kId, item);
        b_.IndexNode(kNoLeafId, item);
        b_.Index(kTwiceId, b_.Bytes(kTwiceId, "first"));
        b_.Index(kTwiceId, b_.Bytes(kTwiceId, "second"));
        // No node is added after this, so the entry keeps pointing one past the last node.
        b_.IndexNode(kPastTableId, b_.NodeCount());
    }

    // Returns the lookup status, or on DBR_OK the leaf's bytes read through a 32-byte buffer.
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
    // An empty IdIndex and absent arrays fail rather than report DBR_NO_ENTRY. With the node table
    // absent, an unindexed ID still gets DBR_NO_ENTRY, so the index is searched before the node
    // table is needed.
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
        // A fresh copy per case; the arrays it points into stay shared with b_.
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
        // Both words are preset, so any write to the leaf on failure would show.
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
    // 21 IDs from 0x1010 to 0x104C in steps of 3, each answered by its decimal text.
    for (uint16_t id = 0x1010; id < 0x1010 + 3 * 21; id += 3) {
        b.Index(id, b.Bytes(id, std::to_string(id)));
        indexed.push_back(id);
    }
    // Both images point into the same builder arrays and differ only in the ascending flag.
    DatabaseImage scanned = b.Image();
    DatabaseImage searched = b.Image();
    searched.idsAscending = true;
    const QueryContext context{};
    // 0x1000 to 0x105F covers IDs below, between and above the indexed ones; only the indexed ones
    // may give DBR_OK.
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

// The directory into an ascending IdIndex: the IDs 0x1010, 0x1013, ... 0x1070 in one span, each
// with its entry, and the gaps between them marked as lacking.
class IdDirectoryTest : public EngineTest {
protected:
    IdDirectoryTest() {
        // 33 IDs from 0x1010 to 0x1070 in steps of 3 become entries 0 to 32, in that order.
        for (uint16_t id = kFirst; id <= kLast; id += kStep) b_.Index(id, b_.Bytes(id, std::to_string(id)));
        for (uint16_t id = kFirst; id <= kLast; ++id)
            offsets_.push_back((id - kFirst) % kStep == 0 ? static_cast<uint8_t>((id - kFirst) / kStep) : kNoIdEntry);
        // A single span starting at kFirst and covering all 97 IDs, its other two members zero.
        spans_ = {{kFirst, static_cast<uint16_t>(kLast - kFirst + 1), 0, 0}};
    }

    DatabaseImage Image() const {
        DatabaseImage image = b_.Image();
        image.idsAscending = true;
        // The directory points into spans_ and offsets_, so an image from here reflects those
        // vectors only as they were when Image() ran.
        image.idDirectory = {spans_.data(), static_cast<uint32_t>(spans_.size()), offsets_.data(),
                             static_cast<uint32_t>(offsets_.size())};
        return image;
    }

    // FindStartNode with the directory answers as the search without it, for every ID around the index.
    void ExpectAnswersAsTheSearch(const DatabaseImage& image, const char* name) {
        // The reference copy has no directory and is still flagged ascending, so it is answered by
        // the search by halves.
        DatabaseImage searched = image;
        searched.idDirectory = {};
        // From 0x0FF0 to 0x1090, 32 IDs either side of the span; the counter is 32-bit and
        // narrowed at each call.
        for (uint32_t id = kFirst - 0x20; id <= kLast + 0x20; ++id) {
            DbNode direct{};
            DbNode fromSearch{};
            const int32_t status = FindStartNode(searched, static_cast<uint16_t>(id), nullptr, &fromSearch);
            EXPECT_EQ(FindStartNode(image, static_cast<uint16_t>(id), nullptr, &direct), status) << name << " " << id;
            EXPECT_EQ(direct.a, fromSearch.a) << name << " " << id;
            EXPECT_EQ(direct.b, fromSearch.b) << name << " " << id;
        }
    }

    static constexpr uint16_t kFirst = 0x1010;
    static constexpr uint16_t kLast = 0x1070;
    static constexpr uint16_t kStep = 3;
    ImageBuilder b_;
    std::vector<IdSpan> spans_;
    std::vector<uint8_t> offsets_;
};

TEST_F(IdDirectoryTest, LeadsToEveryIndexedIdAndAnswersAsTheSearch) {
    const DatabaseImage image = Image();
    WorkBudget budget;
    for (uint16_t id = kFirst; id <= kLast; id += kStep) {
        // The entry is an index into image.ids, checked below against the ID asked for.
        uint32_t entry = 0;
        ASSERT_TRUE(FindIdInDirectory(image, id, &budget, &entry)) << id;
        EXPECT_EQ(image.ids[entry], id);
    }
    uint32_t entry = 0;
    EXPECT_FALSE(FindIdInDirectory(image, kFirst + 1, &budget, &entry)) << "a gap";
    EXPECT_FALSE(FindIdInDirectory(image, kFirst - 1, &budget, &entry)) << "below the span";
    EXPECT_FALSE(FindIdInDirectory(image, kLast + 1, &budget, &entry)) << "above the span";
    ExpectAnswersAsTheSearch(image, "intact");
}

// A directory that does not match its index cannot mislead the lookup: an entry it names is used
// only when the index holds the ID there; every other ID is searched for.
TEST_F(IdDirectoryTest, ADirectoryThatDisagreesWithTheIndexChangesNoAnswer) {
    struct Damage {
        const char* name;
        void (*damage)(std::vector<IdSpan>&, std::vector<uint8_t>&);
    };
    const Damage damages[] = {
        {"offsets shifted by one",
         [](std::vector<IdSpan>&, std::vector<uint8_t>& o) {
             // Offsets 0 to 31 now name the next ID's entry, and 32 becomes 33, one past the last
             // entry; lacking marks stay.
             for (uint8_t& x : o) x = x == kNoIdEntry ? x : static_cast<uint8_t>(x + 1);
         }},
        {"every ID marked lacking", [](std::vector<IdSpan>&, std::vector<uint8_t>& o) { o.assign(o.size(), kNoIdEntry); }},
        {"entries past the index", [](std::vector<IdSpan>& s, std::vector<uint8_t>&) { s[0].firstEntry = 200; }},
        {"a span longer than its offsets", [](std::vector<IdSpan>& s, std::vector<uint8_t>&) { s[0].idCount = 0xFFFF; }},
        {"a span starting past the offsets", [](std::vector<IdSpan>& s, std::vector<uint8_t>&) { s[0].firstOffset = 0xFFFF; }},
        {"a span shifted down", [](std::vector<IdSpan>& s, std::vector<uint8_t>&) { s[0].firstId -= 2; }},
    };
    // Each damage starts from the intact span and offsets, so the damages never combine.
    const std::vector<IdSpan> intactSpans = spans_;
    const std::vector<uint8_t> intactOffsets = offsets_;
    for (const Damage& d : damages) {
        spans_ = intactSpans;
        offsets_ = intactOffsets;
        d.damage(spans_, offsets_);
        ExpectAnswersAsTheSearch(Image(), d.name);
    }
}

}  // namespace
}  // namespace xrb::test
