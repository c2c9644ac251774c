// The calling convention of the operating-system functions the bindings declare: stdcall on
// 32-bit Windows, the platform default elsewhere.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define XRB_WINAPI __stdcall
#else
#define XRB_WINAPI
#endif
