#!/usr/bin/env bash
# Builds the benchmark in a Release build and prints what every query costs next to the
# precomputed-answer baseline: time ratios and two threads against one (Google Benchmark), then
# instructions per query and their ratios (callgrind). See bench/README.md.
#
#   bench/run.sh [--build DIR] [--time-only | --instructions-only] [Google Benchmark options...]
#   bench/run.sh [--build DIR] --i386 [--dlls DIR]
#                 the i386 DLLs' instructions under the CPU emulator beside the x86-64 library's
#   bench/run.sh [--build DIR] --i386-profile GROUP
#                 where in each i386 DLL the instructions of one group go, by function and line
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
modes=(time instructions)
benchmark_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --time-only) modes=(time); shift ;;
    --instructions-only) modes=(instructions); shift ;;
    --i386) modes=(i386); shift ;;
    --dlls) dlls="$(realpath "$2")"; shift 2 ;;
    --i386-profile) modes=(i386_profile); profiled_group="$2"; shift 2 ;;
    *) benchmark_options+=("$1"); shift ;;
  esac
done

# cross_build_dlls <folder> <build type>: the i386 DLLs cross-built with MinGW-w64 in <folder>,
# with the content compiler of $build.
cross_build_dlls() {
  cmake --build "$build" -j2 --target xrbc
  if [ ! -f "$1/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE="$2" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-i686.cmake" \
      -DXRB_CONTENT_COMPILER="$build/tools/xrbc/xrbc" >/dev/null
  fi
  cmake --build "$1" -j2 --target vxkk7120 vxmk7120
}

# prepare_counts <DLL folder>: the benchmark and the CPU emulator's counter built in $build for
# the DLLs of the folder, and the benchmark's groups written into a scratch folder, $counts.
prepare_counts() {
  cmake -S "$root" -B "$build" -DXRB_I386_DLL_DIR="$1" >/dev/null
  cmake --build "$build" -j2 --target query_bench i386_bench
  counts="$(mktemp -d)"  # global: the trap runs after the function has returned
  trap 'rm -rf "$counts"' EXIT
  "$build/bench/query_bench" --write-groups "$counts/groups.json" >/dev/null
}

# The i386 mode: the DLLs cross-built (in $build-i686) unless --dlls names a folder of them,
# counted under the CPU emulator beside the x86-64 library's own instructions.
i386_mode() {
  if [ -z "${dlls:-}" ]; then
    cross_build_dlls "$build-i686" Release
    dlls="$build-i686/bin"
  fi
  prepare_counts "$dlls"
  "$build/tests/i386/i386_bench" "$dlls" "$counts/groups.json" >"$counts/i386.tsv"
  valgrind --tool=callgrind --collect-atstart=no --dump-instr=no \
    --callgrind-out-file="$counts/callgrind.out" "$build/bench/query_bench" --instructions >/dev/null 2>"$counts/log" \
    || { cat "$counts/log" >&2; exit 1; }
  echo "== instructions: the i386 DLLs ($dlls, under the CPU emulator) against the x86-64 library's own"
  # -B: importing callgrind_ratios.py leaves no bytecode folder in the source tree.
  /usr/bin/env python3 -B "$root/bench/i386_ratios.py" "$counts/i386.tsv" "$counts"/callgrind.out.*
}

# The profile mode: the DLLs built with debug information (RelWithDebInfo: the DLLs' own flags
# decide their code, so the counts are those of the Release DLLs) in $build-i686-g, asked the
# benchmark's queries with every executed address counted.
i386_profile_mode() {
  local i686="$build-i686-g"
  cross_build_dlls "$i686" RelWithDebInfo
  prepare_counts "$i686/bin"
  "$build/tests/i386/i386_bench" "$i686/bin" "$counts/groups.json" "$counts/profile.tsv" >/dev/null
  for dll in VXKK7120 VXMK7120; do
    echo "== $dll"
    /usr/bin/env python3 -B "$root/bench/i386_profile.py" "$counts/profile.tsv" "$profiled_group" "$i686/bin/$dll.DLL" \
      || true  # a group without queries of this DLL
  done
}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DXRB_BUILD_TESTS=OFF >/dev/null
fi
if [ "${modes[0]}" = i386 ]; then
  i386_mode
  exit 0
fi
if [ "${modes[0]}" = i386_profile ]; then
  i386_profile_mode
  exit 0
fi
cmake --build "$build" -j2 --target query_bench
bench="$build/bench/query_bench"

for mode in "${modes[@]}"; do
  if [ "$mode" = time ]; then
    echo "== time: library against the precomputed-answer baseline, interleaved"
    "$bench" "${benchmark_options[@]}"
  else
    echo "== instructions (callgrind): library against the precomputed-answer baseline"
    dumps="$(mktemp -d)"
    trap 'rm -rf "$dumps"' EXIT
    valgrind --tool=callgrind --collect-atstart=no --dump-instr=no \
      --callgrind-out-file="$dumps/callgrind.out" "$bench" --instructions >"$dumps/shares" 2>"$dumps/log" \
      || { cat "$dumps/log" >&2; exit 1; }
    cat "$dumps/shares"
    /usr/bin/env python3 "$root/bench/callgrind_ratios.py" "$dumps"/callgrind.out.*
  fi
done
