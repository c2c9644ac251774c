# Cross build for 32-bit Windows (i386) with MinGW-w64: the two deliverable DLLs.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(XRB_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
