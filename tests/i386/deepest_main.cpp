// The kernel-mode DLL on the deepest walk the engine admits, on the stack a kernel-mode caller
// leaves it. The DLL is VXKK7120 built over the shipped kernel-mode content with one change
// (scripts/windows.sh makes it): Root ID 8 names printer-data setting 2, the port-mode setting
// that command set 4120 reads, through a printer-data switch on that same setting. Every
// printer-data lookup then asks the setting's name, whose walk asks it again, and so on: the
// walk nests until its depth limit refuses the next level, with a printer-data lookup at every
// stage, under the composite queries as under the plain ones.
//
// Every query of the kernel-mode golden file is asked. A call that overruns the stack stops with
// a fault and fails the run; so does any answer that differs from the shipped DLL's other than
// by a refusal (DBR_FAILED), and a run in which no composite query was refused, which would
// show that the walk never reached the limit. The deepest stack use is printed, and the query
// that needed it is asked again on 4 bytes less, where it must fail: the limit is held.
//   i386_deepest <the deepest-walk VXKK7120.DLL> <tests/golden/vxkk7120.txt>

#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/i386/golden_query.h"

namespace xrb::i386 {
namespace {

constexpr char kRefused[] = "DBR_FAILED";
// The command set whose walk reads the printer-data setting that the changed name reads.
constexpr char kPortModeSet[] = "4120 ";
// How the emulator reports a call that used more stack than it was left.
constexpr char kStackFault[] = "bytes of stack, more than the";

// Whether the query fails on a stack 4 bytes smaller than the `used` bytes it took.
bool FailsOnLess(GuestLibrary& library, const std::string& options, uint32_t used) {
    library.machine().LimitStack(used - 4);
    const std::string answer = AnswerText(library, options);
    library.machine().LimitStack(kKernelStackLeft);
    const bool failed = answer.find(kStackFault) != std::string::npos;
    std::printf("on %u bytes of stack that query %s: %s\n", used - 4, failed ? "fails" : "does not fail", answer.c_str());
    return failed;
}

int Run(const char* dll, const char* goldenFile) {
    std::string error;
    const std::optional<PeImage> image = ReadImage(dll, error);
    GuestLibrary library;
    if (!image || !library.Load(*image, image->preferredBase(), error)) throw std::runtime_error(error);
    library.machine().LimitStack(kKernelStackLeft);
    std::ifstream golden(goldenFile);
    if (!golden) throw std::runtime_error(std::string("cannot read ") + goldenFile);
    int lines = 0, refused = 0, wrong = 0;
    bool compositeRefused = false;
    std::string deepestQuery;
    for (std::string line; std::getline(golden, line); ++lines) {
        const GoldenLine query = SplitGoldenLine(line);
        const uint32_t deepestBefore = library.machine().deepestStackUse();
        const std::string actual = AnswerText(library, query.options);
        if (library.machine().deepestStackUse() > deepestBefore) deepestQuery = query.options;
        if (actual == query.expected) continue;
        if (actual == kRefused) {
            ++refused;
            compositeRefused = compositeRefused || query.options.rfind(kPortModeSet, 0) == 0;
            continue;
        }
        ++wrong;
        std::printf("answers otherwise than by a refusal: %s\n  deepest-walk DLL: %s\n", line.c_str(), actual.c_str());
    }
    std::printf("%d queries of %s: %d answered as the shipped DLL, %d refused at the depth limit, %d otherwise\n",
                lines, goldenFile, lines - refused - wrong, refused, wrong);
    const uint32_t deepest = library.machine().deepestStackUse();
    std::printf("deepest stack use %u of %u bytes, by %s\n", deepest, kKernelStackLeft, deepestQuery.c_str());
    if (!compositeRefused) std::printf("no port-mode command set was refused: the walk never reached the limit\n");
    return wrong == 0 && compositeRefused && FailsOnLess(library, deepestQuery, deepest) ? 0 : 1;
}

}  // namespace
}  // namespace xrb::i386

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <the deepest-walk VXKK7120.DLL> <vxkk7120.txt>\n", argv[0]);
        return 2;
    }
    try {
        return xrb::i386::Run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "i386_deepest: %s\n", error.what());
        return 1;
    }
}
