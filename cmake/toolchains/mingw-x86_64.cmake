# Cross build for 64-bit Windows with MinGW-w64. Wine runs these programs without CPU emulation,
# so this build carries the tests that load the user-mode DLL on a real Win32.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(XRB_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

find_program(XRB_WINE64 wine64 PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_CMAKE_FIND_ROOT_PATH)
if(XRB_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${XRB_WINE64})
endif()
