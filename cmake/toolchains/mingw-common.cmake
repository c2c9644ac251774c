# Shared by the MinGW-w64 toolchain files: set XRB_MINGW_TRIPLE, then include this file.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${XRB_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${XRB_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${XRB_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${XRB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every target names the system libraries it imports from: the DLLs must import nothing else,
# so the usual list of Win32 libraries is not added behind their backs.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every C target")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every C++ target")
