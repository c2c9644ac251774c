// The groups of cases that the Windows test program runs against VXMK7120.DLL.
#pragma once

#include "tests/windows/runner.h"
#include "tests/windows/user_library.h"

namespace xrb::test {

// The DLL on the real system services: its entry point, the spooler's printers and their
// configuration values, the local clock.
void RunSystemCases(Runner& runner, const UserLibrary& library);
// The user-mode binding on its own: the measurement system of the user's locale.
void RunBindingCases(Runner& runner);

}  // namespace xrb::test
