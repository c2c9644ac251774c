# Cross build for 32-bit Windows (i386) with MinGW-w64: the two deliverable DLLs.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(XRB_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Windows NT 4.0 runs on the 486 and the Pentium: the compiler targets the 486 (no CMOV, which
# Debian's compiler would emit for its default Pentium Pro) while scheduling and aligning code
# as before, and the assembler refuses any instruction of a later processor that slips through.
set(CMAKE_C_FLAGS_INIT "-march=i486 -mtune=generic -Wa,-march=i486")
set(CMAKE_CXX_FLAGS_INIT "-march=i486 -mtune=generic -Wa,-march=i486")
