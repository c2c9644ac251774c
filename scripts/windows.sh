#!/usr/bin/env bash
# Builds the Windows DLLs with MinGW-w64 and tests them, in three build folders:
#   <prefix>native  xrbc for this machine: the content compiler runs during the cross builds
#   <prefix>i686    VXKK7120.DLL and VXMK7120.DLL for i386, the deliverables, with the check of
#                   their PE headers (scripts/check_dlls.sh)
#   <prefix>x64     VXMK7120.DLL and its test program for 64-bit Windows, run under Wine
#
#   scripts/windows.sh [prefix]     default prefix: build-windows/
#
# Needs the packages that scripts/install-deps.sh --windows installs.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=${1:-build-windows/}
jobs=$(nproc)

cmake -S . -B "${prefix}native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DXRB_WERROR=ON \
  -DXRB_BUILD_TESTS=OFF -DXRB_BUILD_BENCHMARKS=OFF
cmake --build "${prefix}native" --target xrbc -j "$jobs"
xrbc=$(realpath "${prefix}native/tools/xrbc/xrbc")

# cross_build <folder> <toolchain>: configure, build and test one Windows target.
cross_build() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DXRB_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$2.cmake" -DXRB_CONTENT_COMPILER="$xrbc"
  cmake --build "$1" -j "$jobs"
  ctest --test-dir "$1" --output-on-failure
}

cross_build "${prefix}i686" mingw-i686
cross_build "${prefix}x64" mingw-x86_64
