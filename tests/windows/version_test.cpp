// The version that the DLLs' version resources carry (include/xrb/version.h) is the version the
// libraries report: Root ID 2 answers its major and minor parts as wide text.

#include <gtest/gtest.h>

#include <string>

#include "tests/content/library_fixture.h"
#include "xrb/version.h"

namespace xrb::test {
namespace {

std::string Join(std::initializer_list<int> parts) {
    std::string text;
    for (int part : parts) text.append(text.empty() ? "" : ".").append(std::to_string(part));
    return text;
}

TEST(Version, TextsSpellTheNumbers) {
    EXPECT_EQ(XRB_VERSION_TEXT, Join({XRB_VERSION_MAJOR, XRB_VERSION_MINOR}));
    EXPECT_EQ(XRB_VERSION_FULL_TEXT,
              Join({XRB_VERSION_MAJOR, XRB_VERSION_MINOR, XRB_VERSION_BUILD, XRB_VERSION_REVISION}));
}

TEST(Version, IsTheProjectVersion) {
    EXPECT_STREQ(XRB_VERSION_FULL_TEXT, XRB_PROJECT_VERSION);
}

class VersionAnswer : public LibraryTest {};

TEST_F(VersionAnswer, RootId2IsTheVersionTextInBothLibraries) {
    const ContextHolder context({}, {});
    for (const Library* library : {&KernelLibrary(), &UserLibrary()}) {
        SCOPED_TRACE(library->name);
        uint8_t buffer[64] = {};
        uint32_t sizeOut = 0;
        ASSERT_EQ(library->loaded.accessor(tools::DatabaseName::Root)(2, context.get(), sizeof buffer, buffer, &sizeOut),
                  DBR_OK);
        EXPECT_EQ(Bytes(buffer, buffer + sizeOut), Wide(XRB_VERSION_TEXT));
    }
}

}  // namespace
}  // namespace xrb::test
