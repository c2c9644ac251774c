#!/usr/bin/env bash
# Builds the project with warnings as errors and runs the whole test suite.
#   scripts/test.sh                    the normal build, in build/
#   scripts/test.sh --release          optimised as a release build is (-O3), in build-release/
#   scripts/test.sh --sanitize         with AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/
#   scripts/test.sh --thread-sanitize  the multi-threaded tests under ThreadSanitizer, in build-thread/
#   scripts/test.sh --valgrind         the normal build's whole suite under valgrind's memcheck
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/build-config.sh

build_dir=build
options=()
targets=()
tests=()
memcheck=()
case "${1:-}" in
  --release)
    # Some warnings appear only where the optimiser inlines more: g++ 12 at -O3 sees overlapping
    # copies in inlined string code that the normal build's -O2 leaves alone.
    # The recipes, which edit and rebuild a copy of the content, run in the normal build only.
    build_dir=build-release
    options+=(-DCMAKE_BUILD_TYPE=Release -DXRB_BUILD_BENCHMARKS=OFF)
    tests=(--label-exclude recipe)
    ;;
  --sanitize)
    build_dir=build-sanitize
    options+=(-DXRB_SANITIZE=ON -DXRB_BUILD_BENCHMARKS=OFF)
    tests=(--label-exclude recipe)
    ;;
  --thread-sanitize)
    # Only the tests that run threads: the libraries queried from several threads, and the host
    # stand-in's own tests, whose lock-free ledgers are driven from several threads at once. The
    # others run one thread and have nothing to race.
    build_dir=build-thread
    options+=(-DXRB_THREAD_SANITIZE=ON -DXRB_BUILD_BENCHMARKS=OFF)
    targets=(--target concurrent_queries_test host_standin_tests)
    tests=(--tests-regex '^(threads|host)\.' --exclude-regex '^host\.(user|kernel)_binding\.')
    ;;
  --valgrind)
    # Any error, and any block definitely lost, fails the test that caused it. The package tests
    # and the layering probes are left out, and so are the recipes: they run CMake and the
    # compilers, not our code.
    tests=(--label-exclude '^(package|recipe)$' --exclude-regex '^layering[.]')
    memcheck=(-T memcheck --overwrite MemoryCheckCommand="$(command -v valgrind)"
              --overwrite "MemoryCheckCommandOptions=--error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite -q")
    ;;
esac

configure "$build_dir" "${options[@]}"
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure "${tests[@]}" "${memcheck[@]}"
