// The operating-system functions the stand-in provides. They are declared once, in the
// libraries' own platform headers, and given default visibility here so the libraries find them.
#pragma once

#pragma GCC visibility push(default)
#include "platform/kernel/eng_api.h"
#include "platform/user/win32_api.h"
#pragma GCC visibility pop
