// The compiled images have exactly the size of the model's images: every node, ID and pool
// entry accounted for, so that sharing of subtrees and pool data is as the content says.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace {

struct ExpectedFigures {
    const char* image;
    const char* path;
    size_t nodes;
    size_t ids;
    std::map<std::string, size_t> idsByDatabase;
    size_t textPoolBytes;
    size_t matchTextPoolBytes;
    size_t int16Entries;
    size_t int32Entries;
};

// GoogleTest shows the image by name rather than as raw bytes, padding included.
void PrintTo(const ExpectedFigures& figures, std::ostream* out) { *out << figures.image; }

class ImageFigures : public testing::TestWithParam<ExpectedFigures> {};

TEST_P(ImageFigures, MatchTheModelsImage) {
    const ExpectedFigures& expected = GetParam();
    std::ifstream in(expected.path);
    ASSERT_TRUE(in) << "no figures at " << expected.path;
    const nlohmann::json figures = nlohmann::json::parse(in);
    EXPECT_EQ(figures["nodes"], expected.nodes);
    EXPECT_EQ(figures["ids"], expected.ids);
    for (const auto& [database, count] : expected.idsByDatabase) EXPECT_EQ(figures["idsByDatabase"][database], count) << database;
    EXPECT_EQ(figures["textPoolBytes"], expected.textPoolBytes);
    EXPECT_EQ(figures["matchTextPoolBytes"], expected.matchTextPoolBytes);
    EXPECT_EQ(figures["int16Entries"], expected.int16Entries);
    EXPECT_EQ(figures["int32Entries"], expected.int32Entries);
}

INSTANTIATE_TEST_SUITE_P(
    Content, ImageFigures,
    testing::Values(
        ExpectedFigures{"VXKK7120", XRB_FIGURES_VXKK7120, 1970, 94,
                        {{"Root", 29}, {"Drv", 54}, {"internal", 11}, {"LM", 0}, {"Mnt", 0}, {"PA", 0}, {"SM", 0}},
                        4123, 66, 262, 0},
        ExpectedFigures{"VXMK7120", XRB_FIGURES_VXMK7120, 3188, 162,
                        {{"Root", 29}, {"Drv", 54}, {"internal", 11}, {"LM", 31}, {"Mnt", 13}, {"PA", 8}, {"SM", 16}},
                        5069, 318, 1408, 619}),
    [](const testing::TestParamInfo<ExpectedFigures>& info) { return std::string(info.param.image); });

}  // namespace
