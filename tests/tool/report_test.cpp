/*
 * Checks how a Report is rendered as labelled text lines and as single-line JSON. The reports come
 * from MakeReport, which fixes the library and path. Status decides the shape. DBR_OK shows the
 * size and decoded value. DBR_MORE_DATA explains the size word as bytes needed. Other errors print
 * a meaning and no size. An unknown code is called so. In JSON, the value is null when no bytes
 * were written.
 */
#include "tools/xrbq/report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace xrb::xrbq {
namespace {

using tools::DatabaseName;
using Bytes = std::vector<uint8_t>;

// Wide "4.32" with its two-byte terminator: 10 bytes, matching the size word 10 given with it.
const Bytes kVersion = {'4', 0, '.', 0, '3', 0, '2', 0, 0, 0};

// Builds a tree-route report for the user library at a fixed path. The value defaults to empty and
// the format to Auto, so status-only cases pass just a status and size word.
Report MakeReport(DatabaseName database, uint32_t id, int32_t status, uint32_t sizeWord,
                  Bytes value = {}, OutputFormat format = OutputFormat::Auto) {
    return Report{"user",   "/lib/libvxmk7120.so",
                  database, id,
                  format,   Answer{status, sizeWord, std::move(value), {}},
                  AnswerRoute::Tree, {}};
}

// Bytes 0, 1, 2, … up to count-1, each cut to 8 bits. Count 17 gives 00 through 10.
Bytes Counting(size_t count) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(i));
    return bytes;
}

// Each entry becomes one little-endian 32-bit word with three zero high bytes, so {0xFF} gives ff
// 00 00 00.
Bytes Words(std::initializer_list<uint8_t> lowBytes) {
    Bytes bytes;
    for (const uint8_t low : lowBytes) bytes.insert(bytes.end(), {low, 0, 0, 0});
    return bytes;
}

struct TextCase {
    const char* name;
    Report report;
    std::string lines;  // everything after the library line
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class RenderTextTest : public testing::TestWithParam<TextCase> {};

// Every rendering starts with the same library line, so each case only states what follows it.
TEST_P(RenderTextTest, PrintsLabelledLines) {
    EXPECT_EQ(RenderText(GetParam().report),
              "library  user  /lib/libvxmk7120.so\n" + GetParam().lines);
}

// IntsAndHexInRows shows the wrapping. Ten words print eight integers per row, and 40 bytes print
// 16 hex bytes per row, with continuation rows indented under the label column. ErrorHasNoSize
// passes size word 77, which must not be printed for DBR_NO_ENTRY. IntsOfOddSize asks for integers
// from 17 bytes, gets hex plus a note instead, and prints no ints line.
INSTANTIATE_TEST_SUITE_P(
    Report, RenderTextTest,
    testing::Values(
        TextCase{"WideText", MakeReport(DatabaseName::Root, 2, DBR_OK, 10, kVersion),
                 "query    Root ID 2 (0x0002)\n"
                 "status   DBR_OK (0)\n"
                 "size     10 bytes\n"
                 "text     \"4.32\"\n"},
        TextCase{"SizeNeeded", MakeReport(DatabaseName::Root, 2, DBR_MORE_DATA, 10),
                 "query    Root ID 2 (0x0002)\n"
                 "status   DBR_MORE_DATA (2)\n"
                 "meaning  the buffer is missing or too small; the size word holds the bytes needed\n"
                 "size     10 bytes needed\n"},
        TextCase{"ErrorHasNoSize", MakeReport(DatabaseName::Drv, 4137, DBR_NO_ENTRY, 77),
                 "query    Drv ID 4137 (0x1029)\n"
                 "status   DBR_NO_ENTRY (3)\n"
                 "meaning  the ID lies in this accessor's range, but the library has no item with that ID\n"},
        TextCase{"UnknownStatus", MakeReport(DatabaseName::SM, 0x16001, 42, 0),
                 "query    SM ID 90113 (0x16001)\n"
                 "status   unknown status (42)\n"
                 "meaning  not a status code of these libraries\n"},
        TextCase{"IntsAndHexInRows",
                 MakeReport(DatabaseName::Mnt, 0x3001, DBR_OK, 40,
                            Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF})),
                 "query    Mnt ID 12289 (0x3001)\n"
                 "status   DBR_OK (0)\n"
                 "size     40 bytes\n"
                 "ints     1, 2, 3, 4, 5, 6, 7, 8\n"
                 "         9, 255\n"
                 "hex      01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00\n"
                 "         05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00\n"
                 "         09 00 00 00 ff 00 00 00\n"},
        TextCase{"BytesAsText",
                 MakeReport(DatabaseName::Mnt, 0x300B, DBR_OK, 8,
                            {0x0a, 'E', 'N', 'D', 0x1b, 0, 1, 0x0a}, OutputFormat::Text),
                 "query    Mnt ID 12299 (0x300B)\n"
                 "status   DBR_OK (0)\n"
                 "size     8 bytes\n"
                 "text     \"\\nEND\\x1b\\x00\\x01\\n\"\n"},
        TextCase{"IntsOfOddSize",
                 MakeReport(DatabaseName::Drv, 4166, DBR_OK, 17, Counting(17), OutputFormat::Ints),
                 "query    Drv ID 4166 (0x1046)\n"
                 "status   DBR_OK (0)\n"
                 "size     17 bytes\n"
                 "hex      00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
                 "         10\n"
                 "note     17 bytes are no whole number of 32-bit integers\n"},
        TextCase{"EmptyValue", MakeReport(DatabaseName::LM, 0x2001, DBR_OK, 0),
                 "query    LM ID 8193 (0x2001)\n"
                 "status   DBR_OK (0)\n"
                 "size     0 bytes\n"
                 "hex      (none)\n"}),
    [](const auto& info) { return info.param.name; });

// find returns the first newline. Equality with size()-1 means the only newline is the final
// character, so the output is one object on one line.
nlohmann::json ParseSingleLine(const std::string& text) {
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one object on one line";
    return nlohmann::json::parse(text);
}

// The database appears in lower case. The hex keeps the terminator bytes. A wide text carries no
// ints key.
TEST(RenderJson, DescribesAnAnswerWithItsValue) {
    const nlohmann::json json =
        ParseSingleLine(RenderJson(MakeReport(DatabaseName::Root, 2, DBR_OK, 10, kVersion)));
    EXPECT_EQ(json["library"], "user");
    EXPECT_EQ(json["path"], "/lib/libvxmk7120.so");
    EXPECT_EQ(json["database"], "root");
    EXPECT_EQ(json["id"], 2);
    EXPECT_EQ(json["status"]["name"], "DBR_OK");
    EXPECT_EQ(json["status"]["code"], 0);
    EXPECT_EQ(json["size"], 10);
    EXPECT_EQ(json["value"]["text"], "4.32");
    EXPECT_EQ(json["value"]["hex"], "34 00 2e 00 33 00 32 00 00 00");
    EXPECT_FALSE(json["value"].contains("ints"));
}

TEST(RenderJson, CarriesIntegersAsNumbers) {
    // fe ff ff ff and 01 00 00 80 read as signed little-endian words: -2 and INT32_MIN + 1.
    const Bytes bytes = {0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80};
    const nlohmann::json json =
        ParseSingleLine(RenderJson(MakeReport(DatabaseName::SM, 0x6002, DBR_OK, 8, bytes)));
    EXPECT_EQ(json["value"]["ints"], nlohmann::json::array({-2, INT32_MIN + 1}));
    EXPECT_EQ(json["value"]["hex"], "fe ff ff ff 01 00 00 80");
}

// Bytes above 0x7F are no UTF-8 on their own; the JSON text carries them as characters.
TEST(RenderJson, CarriesAnyBytesAsValidText) {
    const Bytes bytes = {0x1b, '[', 'K', 0x00, 0xFF};
    const nlohmann::json json = ParseSingleLine(
        RenderJson(MakeReport(DatabaseName::Mnt, 0x300B, DBR_OK, 5, bytes, OutputFormat::Text)));
    // The expected string is built with an explicit length 6, so the embedded NUL is compared.
    // 0xFF arrives as U+00FF, whose UTF-8 is C3 BF.
    EXPECT_EQ(json["value"]["text"], std::string("\x1b[K\0\xC3\xBF", 6));
}

// size is a JSON value so a case can expect either a number or null.
struct NoValueCase {
    const char* name;
    int32_t status;
    nlohmann::json size;
};

void PrintTo(const NoValueCase& c, std::ostream* out) { *out << c.name; }

class RenderJsonNoValueTest : public testing::TestWithParam<NoValueCase> {};

// Each report has size word 8 and no value bytes. Only the status changes, and the value must be
// null in every case.
TEST_P(RenderJsonNoValueTest, HasNoValue) {
    const nlohmann::json json =
        ParseSingleLine(RenderJson(MakeReport(DatabaseName::Drv, 4099, GetParam().status, 8)));
    EXPECT_EQ(json["status"]["code"], GetParam().status);
    EXPECT_EQ(json["size"], GetParam().size);
    EXPECT_TRUE(json["value"].is_null());
}

// DBR_MORE_DATA keeps its size word (the bytes needed), while the other two statuses report a null
// size.
INSTANTIATE_TEST_SUITE_P(Report, RenderJsonNoValueTest,
                         testing::Values(NoValueCase{"MoreData", DBR_MORE_DATA, 8},
                                         NoValueCase{"NoValueParam", DBR_NO_VALUE_PARAM, nullptr},
                                         NoValueCase{"NotFound", DBR_NOT_FOUND, nullptr}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace xrb::xrbq
