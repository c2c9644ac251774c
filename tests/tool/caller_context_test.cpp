/*
 * Tests CallerContext, which builds a QueryContext from a Request and an optional printer handle
 * and owns the arrays its pointers reach. The tests check that missing slots give null arrays with
 * zero counts, that null string slots stay null pointers next to empty ones, and that a printer
 * goes in either by handle or by name, never both.
 */
#include "tools/xrbq/caller_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace xrb::xrbq {
namespace {

// Maps a null name to "(null)" so that a missing name can be compared as a string.
std::u16string NameIn(const QueryContext& context) {
    return context.printerName ? std::u16string(context.printerName) : u"(null)";
}

TEST(CallerContext, WithoutSlotsPassesNoArrays) {
    const CallerContext context(Request{}, nullptr);
    const QueryContext& c = *context.get();
    EXPECT_EQ(c.hPrinter, nullptr);
    EXPECT_EQ(c.reserved, 0u);
    EXPECT_EQ(c.stringCount, 0u);
    EXPECT_EQ(c.strings, nullptr);
    EXPECT_EQ(c.valueCount, 0u);
    EXPECT_EQ(c.values, nullptr);
    EXPECT_EQ(c.printerName, nullptr);
}

TEST(CallerContext, CarriesSlotsAndNullStrings) {
    auto request = std::make_unique<Request>();
    request->values = {4, 0, -1};
    request->strings = {"BK,VC", std::nullopt, ""};
    const CallerContext context(*request, nullptr);
    // Freeing the request before reading the context shows the slots were copied into it, not
    // borrowed.
    request.reset();  // the context owns what it points to

    const QueryContext& c = *context.get();
    ASSERT_EQ(c.valueCount, 3u);
    EXPECT_EQ(c.values[0], 4);
    EXPECT_EQ(c.values[2], -1);
    ASSERT_EQ(c.stringCount, 3u);
    EXPECT_STREQ(c.strings[0], "BK,VC");
    EXPECT_EQ(c.strings[1], nullptr);
    EXPECT_STREQ(c.strings[2], "");
}

struct PrinterCase {
    const char* name;
    bool passHandle;
    bool expectHandle;
    std::u16string expectName;
};

void PrintTo(const PrinterCase& c, std::ostream* out) { *out << c.name; }

class CallerContextPrinterTest : public testing::TestWithParam<PrinterCase> {};

// The user-mode library opens a printer by name only when no handle is given, so the context
// carries one or the other.
TEST_P(CallerContextPrinterTest, CarriesNameOrHandle) {
    // Any address serves as the handle; it is only compared as a pointer.
    int printer = 0;
    Request request;
    // With passHandle set, the handle goes in and the name stays null; without it, only the name
    // goes in.
    request.printer = PrinterSetup{u"P1", GetParam().passHandle, {}};
    const CallerContext context(request, &printer);
    EXPECT_EQ(context.get()->hPrinter, GetParam().expectHandle ? &printer : nullptr);
    EXPECT_EQ(NameIn(*context.get()), GetParam().expectName);
}

INSTANTIATE_TEST_SUITE_P(CallerContext, CallerContextPrinterTest,
                         testing::Values(PrinterCase{"ByName", false, false, u"P1"},
                                         PrinterCase{"ByHandle", true, true, u"(null)"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace xrb::xrbq
