// Asks the i386 DLLs, under the CPU emulator, every answer of the golden files: the whole settings
// space of each library, as `xrbq --space` asked the Linux libraries for them. Each line names
// its settings as xrbq options, and the answer is compared with the line's status, size word and
// value (or its FNV-1a checksum), asked on the clock and locale of the settings space. The shipped
// code is thereby proved to answer as the libraries that the golden files were written from.
//   i386_golden <folder of the i386 DLLs> <folder of the golden files> <kernel library> <user library>
// with the libraries' base names as a model's manifest gives them: the DLL of vxkk7120 is
// VXKK7120.DLL, its golden file vxkk7120.txt.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/i386/golden_query.h"

namespace xrb::i386 {
namespace {

// Differences printed before the rest are only counted.
constexpr int kDifferencesShown = 20;

struct GoldenFile {
    std::string dll;
    std::string golden;
    test::LibraryKind kind;
};

GoldenFile GoldenFileOf(const std::string& library, test::LibraryKind kind) {
    std::string dll = library;
    std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return {dll + ".DLL", library + ".txt", kind};
}

// Every line of one golden file against one DLL; the number of lines that differ.
int CheckGoldenFile(const std::string& dlls, const std::string& goldenFolder, const GoldenFile& file) {
    std::string error;
    const std::optional<PeImage> image = ReadImage(dlls + "/" + file.dll, error);
    GuestLibrary library;
    if (!image || !library.Load(*image, image->preferredBase(), error)) throw std::runtime_error(error);
    if (file.kind == test::LibraryKind::Kernel) library.machine().LimitStack(kKernelStackLeft);
    std::ifstream golden(goldenFolder + "/" + file.golden);
    if (!golden) throw std::runtime_error("cannot read " + goldenFolder + "/" + file.golden);
    int lines = 0, differences = 0;
    for (std::string line; std::getline(golden, line); ++lines) {
        const GoldenLine query = SplitGoldenLine(line);
        const std::string actual = AnswerText(library, query.options);
        if (actual == query.expected) continue;
        if (++differences <= kDifferencesShown)
            std::printf("%s differs: %s\n  i386 DLL: %s\n", file.dll.c_str(), line.c_str(), actual.c_str());
    }
    std::printf("%s: %d answers of %s, %d differ", file.dll.c_str(), lines, file.golden.c_str(), differences);
    if (file.kind == test::LibraryKind::Kernel)
        std::printf("; deepest stack use %u of %u bytes", library.machine().deepestStackUse(), kKernelStackLeft);
    std::printf("\n");
    return differences;
}

}  // namespace
}  // namespace xrb::i386

int main(int argc, char** argv) {
    using namespace xrb::i386;
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <folder of the i386 DLLs> <folder of the golden files> <kernel library> <user library>\n",
                     argv[0]);
        return 2;
    }
    try {
        int differences = 0;
        for (const GoldenFile& file : {GoldenFileOf(argv[3], xrb::test::LibraryKind::Kernel),
                                       GoldenFileOf(argv[4], xrb::test::LibraryKind::User)})
            differences += CheckGoldenFile(argv[1], argv[2], file);
        return differences == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "i386_golden: %s\n", error.what());
        return 1;
    }
}
