// The operating-system functions the stand-in provides. They are declared once, by the
// operating-system interfaces that the platform bindings call through (xrb_os_user and
// xrb_os_kernel), and given default visibility here so the libraries find them.
#pragma once

#pragma GCC visibility push(default)
#include "platform/kernel/eng_api.h"
#include "platform/user/win32_api.h"
#pragma GCC visibility pop
