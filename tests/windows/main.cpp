// Runs VXMK7120.DLL on Windows (under Wine in CI): every content case of the Linux suite through
// the exported accessors, then the cases that need the real system services.

#include <cstdio>

#include "tests/windows/content_runner.h"
#include "tests/windows/dll_cases.h"

int main() {
    using namespace xrb::test;
    Runner runner;
    const UserLibrary library;
    if (!library.loaded()) {
        std::printf("VXMK7120.DLL did not load: Win32 error %lu\n", library.loadError());
        runner.Run("VXMK7120.DLL loads", [](Checks& checks) { checks.Expect(false, "LoadLibraryW failed"); });
        return runner.Finish();
    }
    const auto accessor = [&library](uint32_t id) {
        const Accessor access = library.accessor(id);
        return access != nullptr ? Access(access) : Access();
    };
    RunContentCases(runner, ContentTarget{LibraryKind::User, accessor, {}});
    RunSystemCases(runner, library);
    RunBindingCases(runner);
    return runner.Finish();
}
