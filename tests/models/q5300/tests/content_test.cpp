// The Q5300's answers as its content sources say them, asked of both its libraries (each holds
// Root and Drv): its own texts, its paper block and print modes made with the K7120's templates,
// the K7120's command pieces it imports, and what the K7120 answers but the Q5300 does not.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/content/library_fixture.h"

namespace xrb::test {
namespace {

constexpr uint32_t kVersionTextId = 2;
constexpr uint32_t kValueNameId = 8;
constexpr uint32_t kPrintableSize = 4097;
constexpr uint32_t kPrintableOffset = 4098;
constexpr uint32_t kPaperSize = 4099;
constexpr uint32_t kResolution = 4104;
constexpr uint32_t kPageLength = 4147;

constexpr size_t kPaperCode = 28;
constexpr size_t kSlot5Code = 5;
constexpr int32_t kFullHeight = 278;  // the slot-5 code printed without top and bottom margin

std::vector<int32_t> Paper(int32_t code, int32_t slot5 = 1) { return Slots({{kPaperCode, code}, {kSlot5Code, slot5}}); }

// The settings of a print mode: value slots 4, 9, 5, 8 and 6.
std::vector<int32_t> PrintMode(int32_t slot4, int32_t slot9, int32_t slot5, int32_t slot8, int32_t slot6) {
    return Slots({{4, slot4}, {9, slot9}, {5, slot5}, {8, slot8}, {6, slot6}});
}

std::vector<QueryCase> Cases() {
    return {
        {"port driver name", 25, {}, {}, DBR_OK, Wide("Zorva QX Port Driver Vxqpar01")},
        {"status monitor shortcut", 28, {}, {}, DBR_OK, Wide("QX Status Monitor Q5300.lnk")},
        {"value name 2", kValueNameId, {2}, {}, DBR_OK, Wide("VxmUI_CustomECPMode")},
        {"value name 3 is the K7120's only", kValueNameId, {3}, {}, DBR_NOT_FOUND, {}},
        {"no program file 10", 10, {}, {}, DBR_NO_ENTRY, {}},
        {"table file", 4162, {}, {}, DBR_OK, Wide("vxq_1000.tbl")},
        {"A4 size", kPaperSize, Paper(9), {}, DBR_OK, Ints({21000, 29700})},
        {"A4 printable size without margins", kPrintableSize, Paper(9, kFullHeight), {}, DBR_OK, Ints({20320, 29700})},
        {"A4 printable size with margins", kPrintableSize, Paper(9), {}, DBR_OK, Ints({20320, 28900})},
        {"A5 printable offset with margins", kPrintableOffset, Paper(11), {}, DBR_OK, Ints({300, 340})},
        {"Letter has one area", kPageLength, Paper(1, kFullHeight), {}, DBR_OK, Ints({642})},
        {"A3 has no printable area", kPrintableSize, Paper(8), {}, DBR_NOT_FOUND, {}},
        {"A3 size", kPaperSize, Paper(8), {}, DBR_OK, Ints({29700, 42000})},
        {"B5 is the K7120's only", kPaperSize, Paper(13), {}, DBR_NOT_FOUND, {}},
        {"paper size without slots", kPaperSize, {}, {}, DBR_NO_VALUE_PARAM, {}},
        {"draft resolution", kResolution, PrintMode(4, 0, 1, 5, 2), {}, DBR_OK, Ints({180, 180})},
        {"draft has no slot-6 code 1", kResolution, PrintMode(4, 0, 1, 5, 1), {}, DBR_NOT_FOUND, {}},
        {"photo resolution", kResolution, PrintMode(6, 1, 383, 4, 1), {}, DBR_OK, Ints({360, 360})},
        {"plain 4117", 4117, PrintMode(4, 0, 1, 3, 1), {}, DBR_OK, Ints({0, 3, 0, 0})},
        {"720 dpi is the K7120's only", kResolution, PrintMode(4, 0, 1, 2, 1), {}, DBR_NOT_FOUND, {}},
        {"reset command", 4123, {}, {}, DBR_OK, Raw({0x1B, 0x40})},
        {"eject command", 4125, {}, {}, DBR_OK, Raw({0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01, 0x0C})},
    };
}

// Both libraries of the model, loaded once for the whole test program.
const std::vector<Library>& ModelLibraries() {
    static const std::vector<Library> libraries = [] {
        std::vector<Library> loaded;
        loaded.push_back({"kernel", tools::Library::Open(tools::LibraryKind::Kernel, XRB_MODEL_NAME)});
        loaded.push_back({"user", tools::Library::Open(tools::LibraryKind::User, XRB_MODEL_NAME)});
        return loaded;
    }();
    return libraries;
}

// The answer of one library, or its status alone when it fails.
QueryCase Ask(const Library& library, const QueryCase& c) {
    const ContextHolder context(c.values, c.strings);
    const tools::Accessor access = library.accessor(c.id);
    QueryCase answer = c;
    if (access == nullptr) {
        answer.status = DBR_FAILED;
        return answer;
    }
    Bytes buffer(256, 0);
    uint32_t size = 0;
    answer.status = access(c.id, context.get(), static_cast<uint32_t>(buffer.size()), buffer.data(), &size);
    answer.expected = answer.status == DBR_OK ? Bytes(buffer.begin(), buffer.begin() + size) : Bytes{};
    return answer;
}

class ModelCase : public LibraryTest, public testing::WithParamInterface<QueryCase> {};

TEST_P(ModelCase, AnswersAsItsSourcesSay) {
    const QueryCase& c = GetParam();
    for (const Library& library : ModelLibraries()) {
        SCOPED_TRACE(library.name);
        const QueryCase answer = Ask(library, c);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.expected, c.expected);
    }
}

std::string CaseName(const testing::TestParamInfo<QueryCase>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Q5300, ModelCase, testing::ValuesIn(Cases()), CaseName);

// Root ID 2 answers the major and minor parts of the manifest's version.
TEST_F(LibraryTest, VersionTextIsTheManifestsMajorAndMinor) {
    const std::string version = XRB_MODEL_VERSION;
    const std::string majorMinor = version.substr(0, version.find('.', version.find('.') + 1));
    for (const Library& library : ModelLibraries()) {
        SCOPED_TRACE(library.name);
        const QueryCase answer = Ask(library, {"version text", kVersionTextId, {}, {}, DBR_OK, {}});
        EXPECT_EQ(answer.status, DBR_OK);
        EXPECT_EQ(answer.expected, Wide(majorMinor));
    }
}

}  // namespace
}  // namespace xrb::test
