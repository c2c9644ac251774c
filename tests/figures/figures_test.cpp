// The figures the content compiler prints for each image agree with the image the model is known
// to compile to (tests/compiler/images, which the image check compares table by table): every
// node, ID and pool entry accounted for, so that an author takes the figures from one place.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/model_constants.h"

namespace {

struct Image {
    const char* name;
    const char* figures;   // the compiler's figures of the built image
    const char* expected;  // the image's expected tables
};

// GoogleTest shows the image by name rather than as raw bytes, padding included.
void PrintTo(const Image& image, std::ostream* out) { *out << image.name; }

// A table of the plain-text image: the count its heading line gives and the numbers after it.
struct Table {
    size_t count = 0;
    std::vector<uint32_t> numbers;
};

// Whether a word names a table rather than being one of its numbers (all hexadecimal digits).
bool IsTableName(const std::string& word) {
    return word.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos;
}

// Reads the plain-text image: each table starts with a line "<name> <count>", followed by lines of
// numbers (hexadecimal words in most tables, decimal in the ID list, the only one read here).
std::map<std::string, Table> ReadTables(std::istream& in) {
    std::map<std::string, Table> tables;
    Table* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (IsTableName(first)) {
            current = &tables[first];
            words >> current->count;
            continue;
        }
        if (current == nullptr) continue;
        std::istringstream numbers(line);
        for (uint32_t number = 0; numbers >> number;) current->numbers.push_back(number);
    }
    return tables;
}

class ImageFigures : public testing::TestWithParam<Image> {};

TEST_P(ImageFigures, AgreeWithTheExpectedImage) {
    std::ifstream figuresFile(GetParam().figures);
    ASSERT_TRUE(figuresFile) << "no figures at " << GetParam().figures;
    std::ifstream expectedFile(GetParam().expected);
    ASSERT_TRUE(expectedFile) << "no expected image at " << GetParam().expected;
    const nlohmann::json figures = nlohmann::json::parse(figuresFile);
    std::map<std::string, Table> tables = ReadTables(expectedFile);

    EXPECT_EQ(figures["nodes"], tables["nodes"].count);
    EXPECT_EQ(figures["ids"], tables["ids"].count);
    ASSERT_EQ(tables["ids"].numbers.size(), tables["ids"].count);
    std::map<std::string, size_t> idsByDatabase;
    for (const xrb::IdBlock& block : xrb::kIdBlocks) idsByDatabase[block.name] = 0;
    for (const uint32_t id : tables["ids"].numbers) {
        const size_t block = xrb::BlockIndexOfId(id);
        ASSERT_LT(block, xrb::kIdBlockCount) << "ID " << id << " lies in no database's range";
        ++idsByDatabase[xrb::kIdBlocks[block].name];
    }
    for (const auto& [database, count] : idsByDatabase) EXPECT_EQ(figures["idsByDatabase"][database], count) << database;
    EXPECT_EQ(figures["textPoolBytes"], tables["textPool"].count);
    EXPECT_EQ(figures["matchTextPoolBytes"], tables["matchTextPool"].count);
    EXPECT_EQ(figures["int16Entries"], tables["int16Pool"].count);
    EXPECT_EQ(figures["int32Entries"], tables["int32Pool"].count);
}

INSTANTIATE_TEST_SUITE_P(Content, ImageFigures,
                         testing::Values(Image{"VXKK7120", XRB_FIGURES_VXKK7120, XRB_EXPECTED_VXKK7120},
                                         Image{"VXMK7120", XRB_FIGURES_VXMK7120, XRB_EXPECTED_VXMK7120}),
                         [](const testing::TestParamInfo<Image>& info) { return std::string(info.param.name); });

}  // namespace
