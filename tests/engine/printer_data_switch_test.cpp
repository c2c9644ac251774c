// The printer-data switch: the value name from Root ID 8, the read, and the trailing default.
#include <optional>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace xrb::test {
namespace {

constexpr uint16_t kNamesId = 8;
constexpr uint16_t kModeNumber = 2;      // named "VxmUI_Mode"
constexpr uint16_t kRawNameNumber = 4;   // named by a leaf that is not a wide text
constexpr uint16_t kNamelessNumber = 5;  // the names tree has no leaf for it
constexpr uint16_t kUnknownNumber = 7;   // no case at all

using Bytes = std::vector<uint8_t>;

// The names item as Root ID 8 holds it: a value switch on slot 0, the printer-data number.
DbNode NamesItem(ImageBuilder& b) {
    return b.SwitchValue(0, {
        b.Case(kModeNumber, b.WideText(kNamesId, "VxmUI_Mode")),
        b.Case(kRawNameNumber, b.Bytes(kNamesId, "VxmUI_Raw")),
        b.Case(kNamelessNumber, b.Bytes(kOtherId, "not a name")),
    });
}

enum class Tree { kTrailingDefault, kNoDefault, kDefaultFirst, kUnknownNumber, kRawName,
                  kNameless };

DbNode BuildTree(ImageBuilder& b, Tree tree) {
    auto one = [&] { return b.Case(1, b.Bytes(kId, "one")); };
    switch (tree) {
        case Tree::kTrailingDefault:
            return b.SwitchPrinterData(kModeNumber, {b.Case(0, b.Bytes(kId, "zero")), one(),
                                                     b.Default(b.Bytes(kId, "default"))});
        case Tree::kNoDefault:
            return b.SwitchPrinterData(kModeNumber, {b.Case(0, b.Bytes(kId, "zero")), one()});
        case Tree::kDefaultFirst:
            return b.SwitchPrinterData(kModeNumber, {b.Default(b.Bytes(kId, "default")), one()});
        case Tree::kUnknownNumber:
            return b.SwitchPrinterData(kUnknownNumber, {b.Default(b.Bytes(kId, "default"))});
        case Tree::kRawName:
            return b.SwitchPrinterData(kRawNameNumber, {b.Default(b.Bytes(kId, "default"))});
        case Tree::kNameless:
            return b.SwitchPrinterData(kNamelessNumber, {b.Default(b.Bytes(kId, "default"))});
    }
    return {};
}

// Leaves garbage in the stack that the walk is about to use, so that a selector the switch forgot
// to clear shows up as a wrong case instead of passing by luck.
[[gnu::noinline]] void ScribbleStack() {
    volatile uint8_t garbage[16384];
    for (size_t i = 0; i < sizeof garbage; ++i) garbage[i] = 0xCD;
}

class PrinterDataSwitchTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        printer_ = xrbhost_add_printer(u"K7120");
        ASSERT_NE(printer_, nullptr);
    }

    void Store(const Bytes& value) {
        ASSERT_EQ(xrbhost_set_printer_data(printer_, u"VxmUI_Mode", value.data(),
                                           static_cast<uint32_t>(value.size())),
                  0);
    }

    void* printer_ = nullptr;
};

enum class Printer { kHandle, kNullHandle, kNoContext };

struct SwitchCase {
    const char* name;
    Tree tree;
    std::optional<Bytes> stored;
    Printer printer;
    Outcome expected;
};

TEST_F(PrinterDataSwitchTest, SelectsByTheStoredValue) {
    const Bytes one{1, 0, 0, 0};
    const SwitchCase cases[] = {
        {"4-byte value 1", Tree::kTrailingDefault, one, Printer::kHandle, Answer("one")},
        {"4-byte value 0", Tree::kTrailingDefault, Bytes{0, 0, 0, 0}, Printer::kHandle,
         Answer("zero")},
        {"value without a case", Tree::kTrailingDefault, Bytes{7, 0, 0, 0}, Printer::kHandle,
         Answer("default")},
        {"2-byte value reads with cleared upper bytes", Tree::kTrailingDefault, Bytes{1, 0},
         Printer::kHandle, Answer("one")},
        {"1-byte value", Tree::kTrailingDefault, Bytes{1}, Printer::kHandle, Answer("one")},
        {"absent value takes the trailing default", Tree::kTrailingDefault, std::nullopt,
         Printer::kHandle, Answer("default")},
        {"8-byte value is unreadable", Tree::kTrailingDefault, Bytes{1, 0, 0, 0, 0, 0, 0, 0},
         Printer::kHandle, Answer("default")},
        {"absent value without a default", Tree::kNoDefault, std::nullopt, Printer::kHandle,
         Status(DBR_NOT_FOUND)},
        {"readable value without a default", Tree::kNoDefault, one, Printer::kHandle,
         Answer("one")},
        {"absent value, default not last", Tree::kDefaultFirst, std::nullopt, Printer::kHandle,
         Status(DBR_NOT_FOUND)},
        {"readable value meets the leading default", Tree::kDefaultFirst, one, Printer::kHandle,
         Answer("default")},
        {"null printer handle", Tree::kTrailingDefault, one, Printer::kNullHandle,
         Status(DBR_NO_PRINTER_DATA)},
        {"no context", Tree::kTrailingDefault, one, Printer::kNoContext,
         Status(DBR_NO_PRINTER_DATA)},
        {"number ID 8 does not know", Tree::kUnknownNumber, one, Printer::kHandle,
         Status(DBR_FAILED)},
        {"number ID 8 does not know, no handle", Tree::kUnknownNumber, one, Printer::kNullHandle,
         Status(DBR_FAILED)},
        {"number whose names tree has no leaf", Tree::kNameless, one, Printer::kHandle,
         Status(DBR_FAILED)},
        {"name leaf that is not a wide text", Tree::kRawName, one, Printer::kHandle,
         Status(DBR_FAILED)},
    };
    for (const SwitchCase& c : cases) {
        xrbhost_reset();
        printer_ = xrbhost_add_printer(u"K7120");
        if (c.stored) Store(*c.stored);
        ImageBuilder b;
        b.Index(kNamesId, NamesItem(b));
        const DbNode start = BuildTree(b, c.tree);
        TestContext context;
        context.printer = c.printer == Printer::kHandle ? printer_ : nullptr;
        const QueryContext query = context.Get();
        const QueryContext* passed = c.printer == Printer::kNoContext ? nullptr : &query;
        ScribbleStack();
        EXPECT_EQ(Evaluate(b.Image(), start, passed), c.expected) << c.name;
        EXPECT_EQ(xrbhost_live_allocations(), 0) << c.name;
    }
}

struct NamesIndexCase {
    const char* name;
    void (*index)(ImageBuilder&, uint32_t namesItem);
    int32_t expected;
};

TEST_F(PrinterDataSwitchTest, FindsTheNamesItemLikeFindItem) {
    Store({1, 0, 0, 0});
    const NamesIndexCase cases[] = {
        {"ID 8 indexed", [](ImageBuilder& b, uint32_t item) { b.IndexNode(kNamesId, item); },
         DBR_OK},
        {"no entry for ID 8", [](ImageBuilder& b, uint32_t item) { b.IndexNode(9, item); },
         DBR_NO_ENTRY},
        {"ID 8 entry past the table",
         [](ImageBuilder& b, uint32_t) { b.IndexNode(kNamesId, b.NodeCount() + 3); }, DBR_FAILED},
        {"empty IdIndex", [](ImageBuilder&, uint32_t) {}, DBR_FAILED},
    };
    for (const NamesIndexCase& c : cases) {
        ImageBuilder b;
        const uint32_t namesItem = b.Add(NamesItem(b));
        c.index(b, namesItem);
        const DbNode start = BuildTree(b, Tree::kTrailingDefault);
        TestContext context;
        context.printer = printer_;
        const QueryContext query = context.Get();
        EXPECT_EQ(Evaluate(b.Image(), start, &query).status, c.expected) << c.name;
    }
}

// The switch allocates twice: the scratch context for the name lookup, then the wide name.
TEST_F(PrinterDataSwitchTest, FailsCleanlyWhenAnAllocationFails) {
    Store({1, 0, 0, 0});
    ImageBuilder b;
    b.Index(kNamesId, NamesItem(b));
    const DbNode start = BuildTree(b, Tree::kTrailingDefault);
    const DatabaseImage image = b.Image();
    TestContext context;
    context.printer = printer_;
    const QueryContext query = context.Get();
    for (const int32_t failing : {1, 2}) {
        xrbhost_fail_allocation(failing);
        EXPECT_EQ(Evaluate(image, start, &query), Status(DBR_FAILED)) << failing;
        EXPECT_EQ(xrbhost_live_allocations(), 0) << failing;
    }
    xrbhost_fail_allocation(3);
    EXPECT_EQ(Evaluate(image, start, &query), Answer("one"));
    xrbhost_fail_allocation(0);
}

TEST_F(PrinterDataSwitchTest, NamesItemThatLoopsBackFails) {
    ImageBuilder b;
    const uint32_t self = b.NodeCount();
    b.IndexNode(kNamesId, self);
    b.Add(MakeNode(NK_SWITCH_PRINTER_DATA, self + 1, KeyCount(kModeNumber, 1)));
    b.Add(MakeNode(NK_CASE_DEFAULT, self + 2, 0));
    b.Add(b.WideText(kNamesId, "VxmUI_Mode"));
    const DatabaseImage image = b.Image();
    TestContext context;
    context.printer = printer_;
    const QueryContext query = context.Get();
    EXPECT_EQ(Evaluate(image, image.nodes[self], &query), Status(DBR_FAILED));
}

// Wraps `node` in `levels` sequences of one child each.
DbNode Nest(ImageBuilder& b, DbNode node, uint32_t levels) {
    for (uint32_t level = 0; level < levels; ++level) node = b.Sequence({node});
    return node;
}

// The deepest walk content can make: a path of kMaxPathNodes nodes from node 0 whose last switch
// reads printer data, and a name lookup whose own path from node 0 is kMaxPathNodes long too. The
// walk's depth limit must let it through, or shipped content could fail where it should answer.
TEST_F(PrinterDataSwitchTest, TheDeepestContentTheCompilerAdmitsAnswers) {
    Store({1, 0, 0, 0});
    ImageBuilder b;
    // Below node 0: the names item, its nested sequences, the value switch and the name leaf.
    const DbNode names = b.SwitchValue(0, {b.Case(kModeNumber, b.WideText(kNamesId, "VxmUI_Mode"))});
    b.Index(kNamesId, Nest(b, names, kMaxPathNodes - 3));
    // Node 0, the nested sequences, the printer-data switch and the answering leaf.
    const DbNode deciding = b.SwitchPrinterData(kModeNumber, {b.Case(1, b.Bytes(kId, "one"))});
    const DbNode root = Nest(b, deciding, kMaxPathNodes - 2);
    TestContext context;
    context.printer = printer_;
    const QueryContext query = context.Get();
    EXPECT_EQ(Evaluate(b.Image(), root, &query), Answer("one"));
}

}  // namespace
}  // namespace xrb::test
