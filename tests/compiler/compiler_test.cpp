// The content compiler: what it makes of small sources, and how it reports bad ones.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/image.h"
#include "tools/xrbc/compiler.h"
#include "tools/xrbc/emit.h"

namespace {

// What the compiler says about a source: its diagnostics, empty when it has nothing to say.
std::string Diagnose(const std::string& text, std::optional<xrbc::CompiledImage>* image = nullptr, bool partial = false) {
    // Diagnostics are written into this stream, so an empty string means the compiler reported
    // nothing; the single source is named test.xrb, which is the file prefix the error cases
    // expect.
    std::ostringstream out;
    xrbc::Diagnostics diagnostics(out);
    auto compiled = xrbc::Compile({{"test.xrb", text}}, xrbc::BuildOptions{partial}, diagnostics);
    // The result is handed over only when the caller asks for it; CompileError asks for
    // diagnostics alone.
    if (image != nullptr) *image = std::move(compiled);
    return out.str();
}

// On diagnostics or a missing image this records a failure but still returns a default-constructed
// image, so the test goes on to its own checks instead of stopping here.
xrbc::CompiledImage Compile(const std::string& text, bool partial = false) {
    std::optional<xrbc::CompiledImage> image;
    const std::string said = Diagnose(text, &image, partial);
    EXPECT_EQ(said, "");
    EXPECT_TRUE(image.has_value());
    return image.value_or(xrbc::CompiledImage{});
}

// Empty diagnostics become "no error", so a failing comparison prints something readable, and no
// expected prefix starting with test.xrb can match it.
std::string CompileError(const std::string& text) {
    const std::string said = Diagnose(text);
    return said.empty() ? "no error" : said;
}

// The node is rebuilt from its two stored words; at() throws on an index past the node list, which
// gtest reports as a failure rather than reading past the end.
xrb::DbNode NodeAt(const xrbc::CompiledImage& image, size_t index) {
    return xrb::DbNode{image.nodes.at(index).a, image.nodes.at(index).b};
}

// Item 2 is written before item 1, but items are laid out by their position number, not by source
// order.
TEST(ContentCompiler, LaysOutRootSequenceItemsAndIdIndex) {
    const auto image = Compile(R"(
        root enters 0x5008
        item 2 second enters 7 = ints 7 [100]
        item 1 first enters 5, 6 = sequence { ints 5 [1] ints 6 [2] bytes 0x5008 [1B 40] }
    )");
    // Six nodes: the root at 0, items 1 and 2 at nodes 1 and 2, then item 1's three children at 3
    // to 5.
    ASSERT_EQ(image.nodes.size(), 6u);
    EXPECT_EQ(NodeAt(image, 0).kind(), xrb::NK_SEQUENCE);
    EXPECT_EQ(NodeAt(image, 0).operand(), 1u);
    EXPECT_EQ(NodeAt(image, 0).count(), 2u);
    EXPECT_EQ(NodeAt(image, 1).kind(), xrb::NK_SEQUENCE);
    EXPECT_EQ(NodeAt(image, 1).operand(), 3u);  // children follow the items
    EXPECT_EQ(NodeAt(image, 5).kind(), xrb::NK_BYTES);
    EXPECT_EQ(NodeAt(image, 5).key(), 0x5008);
    // IDs are sorted ascending and each is paired with the node that enters it: 5 and 6 with item
    // 1 at node 1, 7 with item 2 at node 2, and 0x5008 with the root at node 0.
    EXPECT_EQ(image.ids, (std::vector<uint16_t>{5, 6, 7, 0x5008}));
    EXPECT_EQ(image.idNodes, (std::vector<uint32_t>{1, 1, 2, 0}));
}

// The tables show what FindItem reads besides the IdIndex: whether the IDs ascend, and the
// directory (per database block a span: first ID, ID count, first entry, first offset).
TEST(ContentCompiler, TablesShowTheAscendingMarkAndTheIdDirectory) {
    // No root is needed for the ascending case; 0x5008 is entered by the root and 5 to 7 by item
    // 1.
    auto image = Compile(R"(
        root enters 0x5008
        item 1 first enters 5, 6, 7 = sequence { ints 5 [1] ints 6 [2] ints 7 [3] bytes 0x5008 [1B 40] }
    )");
    // 20488 is 0x5008 in decimal: IDs 5, 6 and 7 form one span of three from entry 0, and 0x5008 a
    // span of one from entry 3.
    const std::string ascending = "idsAscending 1\nidSpans 2\n5 3 0 0\n20488 1 3 3\nidOffsets 4\n0 1 2 0\n";
    EXPECT_NE(xrbc::TablesAsText(image).find(ascending), std::string::npos) << xrbc::TablesAsText(image);
    // With 6 before 5 the IDs no longer ascend, and the dump shows the mark at 0 with an empty
    // directory.
    std::swap(image.ids[0], image.ids[1]);
    EXPECT_NE(xrbc::TablesAsText(image).find("idsAscending 0\nidSpans 0\nidOffsets 0\n"), std::string::npos);
}

struct KindCase {
    const char* values;
    uint8_t kind;
};

// Gives gtest a readable form of each case for failure messages.
void PrintTo(const KindCase& c, std::ostream* out) { *out << '[' << c.values << "] as kind " << int{c.kind}; }

class NarrowestKind : public testing::TestWithParam<KindCase> {};

// Without a root line the root still takes node 0, so the item's leaf is node 1.
TEST_P(NarrowestKind, PicksTheFirstKindThatHoldsEveryValue) {
    const auto image = Compile(std::string("item 1 a enters 9 = ints 9 [") + GetParam().values + "]");
    EXPECT_EQ(NodeAt(image, 1).kind(), GetParam().kind) << GetParam().values;
}

// Each case sits just past the previous kind: -1 with 128 fits neither 8-bit kind, so it needs
// INT16; -1 with 42000 fits neither 16-bit kind, so it needs INT32; 0x10000 exceeds 16 bits.
INSTANTIATE_TEST_SUITE_P(ContentCompiler, NarrowestKind,
                         testing::Values(KindCase{"-128 127", xrb::NK_INT8}, KindCase{"0 255", xrb::NK_UINT8},
                                         KindCase{"-1 128", xrb::NK_INT16}, KindCase{"32767 -32768", xrb::NK_INT16},
                                         KindCase{"29700 42000", xrb::NK_UINT16}, KindCase{"-1 42000", xrb::NK_INT32},
                                         KindCase{"0x10000", xrb::NK_INT32}, KindCase{"0x80000001", xrb::NK_INT32}));

// Hex literals above INT32_MAX keep their bit pattern: 0x80000001 reads as -2147483647 and
// 0xFFFFFFFF as -1.
TEST(ContentCompiler, HexAboveTheSignedRangeIsA32BitPattern) {
    const auto image = Compile("item 1 a enters 9 = ints 9 [0x80000001, 0xFFFFFFFF]");
    EXPECT_EQ(image.int32Pool, (std::vector<int32_t>{-2147483647, -1}));
}

// A case line with two values, 260 and 261, becomes two case nodes with the same target.
TEST(ContentCompiler, CasesSharingATargetPointAtOneNode) {
    const auto image = Compile(R"(
        let shared = ints 9 [1]
        item 1 a enters 9 = switch value 5 {
            case 260, 261: ints 9 [263]
            case 7: use shared
            case 8: use shared
            default: ints 9 [0]
        })");
    // item, 5 cases, then the three distinct targets
    ASSERT_EQ(image.nodes.size(), 10u);
    const xrb::DbNode item = NodeAt(image, 1);
    EXPECT_EQ(item.count(), 5u);
    const uint32_t first = item.operand();
    // The cases for 7 and 8 both use the let, so they point at one node, just as 260 and 261 do.
    EXPECT_EQ(NodeAt(image, first).operand(), NodeAt(image, first + 1).operand());
    EXPECT_EQ(NodeAt(image, first + 2).operand(), NodeAt(image, first + 3).operand());
    EXPECT_EQ(NodeAt(image, first + 4).kind(), xrb::NK_CASE_DEFAULT);
    // A value case keeps its value in the second word.
    EXPECT_EQ(NodeAt(image, first).b, 260u);
}

// The switch's operand leads to the mask node, whose own operand leads to the cases; the mask is
// held in the mask node's second word.
TEST(ContentCompiler, MaskedSwitchOwnsAMaskNodeBeforeItsCases) {
    const auto image = Compile("item 1 a enters 9 = switch masked 2 mask 0xF00 { case 0xB00: ints 9 [1] default: ints 9 [0] }");
    const xrb::DbNode item = NodeAt(image, 1);
    ASSERT_EQ(item.kind(), xrb::NK_SWITCH_MASKED);
    const xrb::DbNode mask = NodeAt(image, item.operand());
    EXPECT_EQ(mask.kind(), xrb::NK_MASK);
    EXPECT_EQ(mask.b, 0xF00u);
    EXPECT_EQ(NodeAt(image, mask.operand()).b, 0xB00u);
}

// The empty case adds nothing to the match pool, so the pool holds exactly the three bytes of
// "SSR".
TEST(ContentCompiler, StringCasesReferToTextNodesInTheMatchTextPool) {
    const auto image = Compile(R"(item 1 a enters 18 = switch string 0 { case "SSR": wide 18 "VxmSLM_SSR" case "": wide 18 "none" })");
    EXPECT_EQ(std::string(image.matchTextPool.begin(), image.matchTextPool.end()), "SSR");
    const xrb::DbNode firstCase = NodeAt(image, NodeAt(image, 1).operand());
    ASSERT_EQ(firstCase.kind(), xrb::NK_CASE_STRING);
    // The case's second word is the index of a bytes node with key 0 whose count, 3, has no
    // terminating NUL, unlike wide text.
    const xrb::DbNode text = NodeAt(image, firstCase.b);
    EXPECT_EQ(text.kind(), xrb::NK_BYTES);
    EXPECT_EQ(text.key(), 0u);
    EXPECT_EQ(text.count(), 3u);
}

// The case's second word indexes the pool, with the low bound there and the high bound in the next
// entry.
TEST(ContentCompiler, RangeCasesStoreTheirBoundsInTheInt32Pool) {
    const auto image = Compile("item 1 a enters 9 = switch value 12 { case -2147483648..-1: ints 9 [8, 72] }");
    const xrb::DbNode range = NodeAt(image, NodeAt(image, 1).operand());
    ASSERT_EQ(range.kind(), xrb::NK_CASE_RANGE);
    EXPECT_EQ(image.int32Pool.at(range.b), INT32_MIN);
    EXPECT_EQ(image.int32Pool.at(range.b + 1), -1);
}

// Items a and b hold equal wide text; c holds the same characters plus a NUL as bytes; e's int 27
// equals d's first byte.
TEST(ContentCompiler, LeavesOfOneKindWithEqualDataShareTheirPoolData) {
    const auto image = Compile(R"(
        item 1 a enters 2 = wide 2 "4.32"
        item 2 b enters 3 = wide 3 "4.32"
        item 3 c enters 4 = bytes 4 ["4.32" 00]
        item 4 d enters 5 = bytes 5 [1B "[K\n" 5C]
        item 5 e enters 6 = ints 6 [27]
    )");
    EXPECT_EQ(NodeAt(image, 1).kind(), xrb::NK_WIDE_TEXT);
    EXPECT_EQ(NodeAt(image, 1).count(), 5u);  // the terminating NUL is counted
    EXPECT_EQ(NodeAt(image, 2).operand(), NodeAt(image, 1).operand());
    // the same bytes as another kind, and a byte that another leaf holds, are stored again
    EXPECT_NE(NodeAt(image, 3).operand(), NodeAt(image, 1).operand());
    // Sixteen bytes: one copy shared by a and b, one for c, five for d and one for e.
    EXPECT_EQ(image.textPool.size(), 5u + 5u + 5u + 1u);
    const std::vector<uint8_t> tail(image.textPool.end() - 6, image.textPool.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x1B, '[', 'K', '\n', 0x5C, 27}));
}

// The command set may name a let that is placed as a child elsewhere; a command-set reference does
// not count as a second placement.
TEST(ContentCompiler, SideTablesResolveNamesToNodes) {
    const auto image = Compile(R"(
        root enters 0x5008
        let reset = bytes 0x5008 [1B 40]
        item 1 cmd = sequence { use reset }
        item 2 paper = bytes 0x5008 [00]
        command-set 4123 = reset, paper
        list-type 28 { 11 0x3D92, 9 0x3D90 }
        list-type 7 { 7 0x3BC6 }
    )");
    ASSERT_EQ(image.commandSets.size(), 1u);
    EXPECT_EQ(image.commandSets[0].pieceCount, 2u);
    // Pieces keep their listed order: reset became item 1's child at node 3, and paper is item 2
    // at node 2.
    EXPECT_EQ(image.commandPieces, (std::vector<uint32_t>{3, 2}));
    // List types keep source order, not sorted order, and each start indexes the shared value
    // pool: 28's two values begin at 0 and 7's single value at 2.
    EXPECT_EQ(image.listTypes, (std::vector<uint16_t>{28, 7}));
    EXPECT_EQ(image.listStarts, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(image.listValues, (std::vector<uint16_t>{11, 9, 7}));
}

struct ErrorCase {
    const char* name;
    const char* source;
    const char* expected;  // the start of "file:line:column: error: message"
};

class CompileErrors : public testing::TestWithParam<ErrorCase> {};

// rfind with position 0 matches only at the start, so each case checks a prefix of the
// diagnostics, and the full output is printed on a mismatch.
TEST_P(CompileErrors, NameTheFileLineAndColumn) {
    EXPECT_EQ(CompileError(GetParam().source).rfind(GetParam().expected, 0), 0u)
        << "got: " << CompileError(GetParam().source);
}

// In "too deep", the path is the root, nine nested sequences and the ints leaf, which makes 11
// nodes; colour table B rows must be 40 bytes; in "missing row", table A has no rows at all.
INSTANTIATE_TEST_SUITE_P(
    ContentCompiler, CompileErrors,
    testing::Values(
        ErrorCase{"gap", "item 1 a enters 9 = ints 9 [1]\nitem 3 c enters 8 = ints 8 [1]", "test.xrb:2:1: error: item position 2 is missing"},
        ErrorCase{"twice", "item 1 a enters 9 = ints 9 [1]\nitem 1 b enters 8 = ints 8 [1]", "test.xrb:2:1: error: item position 1 is used twice"},
        ErrorCase{"id twice", "item 1 a enters 9 = ints 9 [1]\nitem 2 b enters 9 = ints 9 [2]",
                  "test.xrb:2:1: error: ID 0x0009 is entered twice\ntest.xrb:1:1: note: first entered here"},
        ErrorCase{"not entered", "item 1 a enters 9 = sequence {\n ints 9 [1]\n ints 8 [1] }", "test.xrb:3:2: error: leaf for ID 0x0008"},
        ErrorCase{"no leaf", "item 1 a enters 9, 10 = ints 9 [1]", "test.xrb:1:1: error: item 'a' enters ID 0x000A but has no leaf"},
        ErrorCase{"guard outside", "item 1 a enters 9 = sequence { guard 4 { ints 9 [1] } }", "test.xrb:1:32: error: a guard stands only"},
        ErrorCase{"unknown use", "item 1 a enters 9 = use nothing", "test.xrb:1:21: error: 'nothing' is not defined by a let"},
        ErrorCase{"unused let", "let spare = ints 9 [1]\nitem 1 a enters 9 = ints 9 [1]", "test.xrb:1:1: error: 'spare' is never used"},
        ErrorCase{"cycle", "let loop = sequence { use loop }\nitem 1 a enters 9 = use loop", "test.xrb:1:1: error: 'loop' uses itself"},
        ErrorCase{"shared child", "root enters 9\nlet x = ints 9 [1]\nitem 1 a = sequence { use x }\nitem 2 b = sequence { use x }",
                  "test.xrb:2:9: error: this ints is placed as a child in two places"},
        ErrorCase{"bad id", "item 1 a enters 70000 = ints 9 [1]", "test.xrb:1:17: error: ID 70000 is outside 0x0001 to 0xFFFF"},
        ErrorCase{"unknown const", "item 1 a enters PAPER = ints 9 [1]", "test.xrb:1:17: error: unknown name 'PAPER'"},
        ErrorCase{"text in value switch", "item 1 a enters 9 = switch value 1 { case \"x\": ints 9 [1] }", "test.xrb:1:43: error: a text case belongs"},
        ErrorCase{"bad byte", "item 1 a enters 9 = bytes 9 [1B 123]", "test.xrb:1:33: error: expected a two-digit hex byte"},
        ErrorCase{"unterminated", "item 1 a enters 9 = wide 9 \"abc\n", "test.xrb:1:28: error: missing terminating '\"'"},
        ErrorCase{"too deep",
                  "item 1 a enters 9 = sequence { sequence { sequence { sequence { sequence { sequence { sequence { sequence { sequence { ints 9 [1] } } } } } } } } }",
                  "test.xrb:1:1: error: a path from the root to a leaf passes 11 nodes"},
        ErrorCase{"row size", "item 1 a enters 9 = ints 9 [1]\ncolour-row B { u16 1 2 zero 4 }", "test.xrb:2:1: error: a row of colour table B has 40 bytes"},
        ErrorCase{"missing row", "item 1 a enters 9 = ints 9 [1]\ncolour-key 4 0 1 2 1 -> 0 0 0 0", "test.xrb:2:1: error: colour table A has no row 0"}),
    [](const testing::TestParamInfo<ErrorCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so spaces become
        // underscores.
        std::string name = info.param.name;
        for (char& c : name) if (c == ' ') c = '_';
        return name;
    });

struct SameImageCase {
    const char* name;
    const char* shorthand;
    const char* written_out;
};

class SameImage : public testing::TestWithParam<SameImageCase> {};

// Tables, templates and byte runs are shorthand: each compiles to exactly the image of the
// tree written out.
TEST_P(SameImage, AsTheTreeWrittenOut) {
    // Comparing whole table dumps catches a difference in any table, not only in the nodes.
    EXPECT_EQ(xrbc::TablesAsText(Compile(GetParam().shorthand)), xrbc::TablesAsText(Compile(GetParam().written_out)));
}

// In a table, "1|278" lists alternative values, and rows sharing a first key are grouped under one
// outer case; in a colour key, an inline row becomes row 0 of table A, just like a named row of
// its own table.
INSTANTIATE_TEST_SUITE_P(
    ContentCompiler, SameImage,
    testing::Values(
        SameImageCase{"table",
                      "item 1 a enters 9 = table 4, 5 { 4 1|278 : ints 9 [1]  4 2 : ints 9 [2]  6 1|278 : ints 9 [3] }",
                      "item 1 a enters 9 = switch value 4 {\n"
                      "    case 4: switch value 5 { case 1, 278: ints 9 [1]  case 2: ints 9 [2] }\n"
                      "    case 6: switch value 5 { case 1, 278: ints 9 [3] }\n"
                      "}"},
        SameImageCase{"template",
                      "template pair(key, values, command) = guard key { ints 9 values  bytes 10 [1B command] }\n"
                      "item 1 a enters 9, 10 = guarded 28 { pair(11, [1, 2], 28 70) pair(9, [3, 4], (29, 30)) }",
                      "item 1 a enters 9, 10 = guarded 28 {\n"
                      "    guard 11 { ints 9 [1, 2]  bytes 10 [1B 28 70] }\n"
                      "    guard 9 { ints 9 [3, 4]  bytes 10 [1B 29, 30] }\n"
                      "}"},
        SameImageCase{"named and inline colour rows",
                      "item 1 a enters 9 = ints 9 [1]\ncolour-row B b0 { zero 40 }\ncolour-row C c0 { zero 36 }\n"
                      "colour-row D d0 { zero 48 }\ncolour-key 4 0 1 2 1 -> { u16 7 zero 46 } b0 c0 d0",
                      "item 1 a enters 9 = ints 9 [1]\ncolour-row B { zero 40 }\ncolour-row C { zero 36 }\n"
                      "colour-row D { zero 48 }\ncolour-key 4 0 1 2 1 -> 0 0 0 0\ncolour-row A { u16 7 zero 46 }"},
        SameImageCase{"byte runs", "item 1 a enters 9 = bytes 9 [15 00 * 5 \"ab\" * 2 42]",
                      "item 1 a enters 9 = bytes 9 [15 00 00 00 00 00 \"abab\" 42]"}),
    [](const testing::TestParamInfo<SameImageCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) if (c == ' ') c = '_';
        return name;
    });

// Nesting far beyond the limit is reported once, without recursing into it.
TEST(ContentCompiler, DeepNestingIsAnErrorNotACrash) {
    constexpr int kLevels = 20000;
    std::string source = "item 1 a enters 9 = ";
    for (int i = 0; i < kLevels; ++i) source += "sequence {\n";
    source += "ints 9 [1]";
    for (int i = 0; i < kLevels; ++i) source += " }";
    // Whole-output equality proves the error is reported once and nothing else is said.
    EXPECT_EQ(CompileError(source), "test.xrb:65:1: error: nodes nested more than 64 deep\n");
}

// Without partial, this gap is the "item position 2 is missing" error.
TEST(ContentCompiler, PartialSourcesCountGapsAsEmptyItems) {
    const auto image = Compile("item 3 c enters 9 = ints 9 [1]", /*partial=*/true);
    EXPECT_EQ(image.gapItems, 2);
    // Four nodes: the root, one for each of the two gap positions, and item 3's leaf.
    EXPECT_EQ(image.nodes.size(), 4u);
}

}  // namespace
