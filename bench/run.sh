#!/usr/bin/env bash
# Builds the benchmark in a Release build and prints what every query costs next to the
# precomputed-answer baseline: time ratios and two threads against one (Google Benchmark), then
# instructions per query and their ratios (callgrind). See bench/README.md.
#
#   bench/run.sh [--build DIR] [--time-only | --instructions-only] [Google Benchmark options...]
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
    *) benchmark_options+=("$1"); shift ;;
  esac
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DXRB_BUILD_TESTS=OFF >/dev/null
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
