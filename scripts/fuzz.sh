#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz/, replays their seed corpora, then fuzzes each target for a while.
#   scripts/fuzz.sh [SECONDS]   seconds per target, 60 unless given
# New inputs go to build-fuzz/corpus/<target>/ and what a target finds to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=build-fuzz
targets=(accessor engine compiler)

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DXRB_WERROR=ON -DXRB_FUZZ=ON -DXRB_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"
ctest --test-dir "$build_dir" --output-on-failure --tests-regex '^fuzz\.'

mkdir -p "$build_dir/findings"
for target in "${targets[@]}"; do
  mkdir -p "$build_dir/corpus/$target"
  # The compiler reads whole content files; the others need a few hundred bytes at most.
  max_len=1024
  [ "$target" = compiler ] && max_len=8192
  "$build_dir/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$build_dir/findings/$target-" \
    "$build_dir/corpus/$target" "fuzz/corpus/$target"
done
