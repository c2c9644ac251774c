#!/usr/bin/env bash
# Builds the Windows DLLs with MinGW-w64 and tests them, in three build folders under one output
# folder (default build-windows; with or without a trailing slash):
#   native/  xrbc for this machine, which compiles the content during the cross builds, and the
#            CPU emulator that runs the i386 DLLs with the content case tables (tests/i386)
#            and asks each model's DLLs the whole settings space of its golden files
#   i686/    each model's two DLLs for i386 in i686/bin (the shipped model's are the
#            deliverables), with the check of their PE headers and code against each model's
#            manifest (scripts/check_dlls.sh), and the release bundle
#   i686-deepest/  the kernel-mode DLL built over the deepest walk the engine admits, for the
#            emulator
#   x64/     the user-mode DLL and its test programs for 64-bit Windows, run under Wine
#
#   scripts/windows.sh [output folder]
#
# Needs the packages that scripts/install-deps.sh --windows installs.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build-windows}
[ "$out" = / ] || out=${out%/}
jobs=$(nproc)
dlls=$(realpath -m "$out/i686/bin")

# The shipped model's manifest names its DLLs.
source scripts/manifest.sh
kernel_file=$(manifest_value data XRB_MODEL_KERNEL_LIBRARY | tr '[:lower:]' '[:upper:]')
user_file=$(manifest_value data XRB_MODEL_USER_LIBRARY | tr '[:lower:]' '[:upper:]')

cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DXRB_WERROR=ON \
  -DXRB_BUILD_TESTS=OFF -DXRB_BUILD_BENCHMARKS=OFF -DXRB_I386_DLL_DIR="$dlls"
cmake --build "$out/native" --target xrbc i386_tests -j "$jobs"
# The golden files' whole settings space, asked of the i386 DLLs under the emulator.
cmake --build "$out/native" --target i386_golden -j "$jobs"
xrbc=$(realpath "$out/native/tools/xrbc/xrbc")

# cross_build <folder> <toolchain>: configure, build and test one Windows target.
cross_build() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DXRB_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$2.cmake" -DXRB_CONTENT_COMPILER="$xrbc"
  cmake --build "$1" -j "$jobs"
  ctest --test-dir "$1" --output-on-failure
}

cross_build "$out/i686" mingw-i686
# The kernel-mode DLL once more, over the deepest walk the engine admits: Root ID 8 names the port-mode
# setting (2) through a printer-data switch on that same setting, so that every printer-data
# lookup nests name lookups down to the walk's depth limit. The emulator runs it on the stack a
# kernel-mode caller leaves it (tests/i386/deepest_main.cpp).
deepest="$out/i686-deepest"
mkdir -p "$deepest"
sed -E 's/^( +case 2: )(wide VALUE_NAME_ID "[^"]*")$/\1switch printer-data 2 { default: \2 }/' data/root.xrb >"$deepest/root.xrb"
if cmp -s data/root.xrb "$deepest/root.xrb"; then
  echo "windows.sh: data/root.xrb no longer names setting 2 where the deepest walk changes it" >&2
  exit 1
fi
cmake -S . -B "$deepest" -G Ninja -DCMAKE_BUILD_TYPE=Release -DXRB_WERROR=ON -DXRB_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-i686.cmake" -DXRB_CONTENT_COMPILER="$xrbc" \
  -DXRB_KERNEL_CONTENT="$(realpath "$deepest/root.xrb");data/drv.xrb;data/colour.xrb"
cmake --build "$deepest" --target "$(manifest_value data XRB_MODEL_KERNEL_LIBRARY)" -j "$jobs"
cmake -S . -B "$out/native" -DXRB_I386_DEEPEST_DLL="$(realpath "$deepest/bin/$kernel_file.DLL")"
cmake --build "$out/native" --target i386_deepest -j "$jobs"
# The emulator run prints how many cases passed on each DLL at each base.
ctest --test-dir "$out/native" --output-on-failure --verbose
(cd "$out/i686" && cpack -G ZIP)
bundle=$(realpath "$out/i686/xrb-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/i686/CMakeCache.txt")-win32.zip")
unpacked=$(mktemp -d)
(cd "$unpacked" && cmake -E tar xf "$bundle")
(cd "$unpacked"/* && sha256sum --check --quiet SHA256SUMS)
# What the bundle's README promises its users beside the DLLs.
for file in lib/"$kernel_file".lib lib/"$user_file".lib lib/"$kernel_file".def lib/"$user_file".def docs/caller-reference.md; do
  [ -f "$unpacked"/*/"$file" ] || { echo "the bundle lacks $file" >&2; exit 1; }
done
rm -rf "$unpacked"
cross_build "$out/x64" mingw-x86_64

cat <<SUMMARY

The i386 DLLs:  $dlls/$kernel_file.DLL
                $dlls/$user_file.DLL
The bundle:     $bundle (its checksums verified)
Checked:        their PE headers, exports, imports and code (486 instructions only);
                both run under the i386 emulator with the content case tables, at their
                preferred base and relocated, and with programs linked against their import
                libraries (MinGW's, and the MSVC-format ones by lld-link); the bundle's
                files; $user_file.DLL for x86_64 run under Wine.
                Every model's i386 DLLs pass the same check against its manifest and give every
                answer of its golden files under the emulator.
                $kernel_file.DLL built over the deepest walk the engine admits runs on 8 KiB of stack.
SUMMARY
