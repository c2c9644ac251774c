# The steps every recipe of data/README.md shares, for the recipe scripts beside this file. A
# recipe runs in a scratch copy of the whole source tree, built in its own build/ folder with the
# content compiler of this build, and ends with the copy's content-dependent tests passing:
#   <recipe>.sh <source dir> <xrbc> <scratch dir> [--skip N] [-- <more cmake options>]
# Skipping step N must make it fail for that step's own reason. The copy is brought back to the
# source tree's state at each run, and its build is kept, so that a run rebuilds only what the
# recipe's edits change (the content, the case tables and what depends on them).
set -euo pipefail
source_dir=$(cd "$1" && pwd) xrbc=$2 scratch=$3
shift 3
skip=0
if [ "${1:-}" = --skip ]; then skip=$2; shift 2; fi
[ "${1:-}" = -- ] && shift
cmake_options=("$@")

fail() { echo "recipe failed: $*"; exit 1; }
# Whether step N is to be taken.
step() { [ "$skip" != "$1" ]; }

# Makes $scratch/src a copy of the source tree (build folders and the repository aside). Only the
# files that differ are copied, with a new time, so that the kept build sees exactly them change.
copy_source_tree() {
  local copy=$scratch/src
  if [ ! -d "$copy" ]; then
    mkdir -p "$copy"
    tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
    return
  fi
  local line
  { diff -rq -x build -x .git "$source_dir" "$copy" || true; } | while IFS= read -r line; do
    case "$line" in
      "Only in $source_dir: build-"*) ;;
      "Files $source_dir/"*" and $copy/"*" differ")
        line=${line#"Files $source_dir/"}
        cp "$source_dir/${line%% and *}" "$copy/${line%% and *}" ;;
      # The copy lies inside the source tree's build folder: its own paths are matched first.
      "Only in $copy"*)
        line=${line#"Only in $copy"}
        rm -rf "$copy${line%%: *}/${line#*: }" ;;
      "Only in $source_dir"*)
        line=${line#"Only in $source_dir"}
        cp -r "$source_dir${line%%: *}/${line#*: }" "$copy${line%%: *}/" ;;
      *) fail "cannot copy the source tree: $line" ;;
    esac
  done
}

copy_source_tree
cd "$scratch/src"

# The copy's build, configured as the project configures its builds, with this build's content
# compiler (so that xrbc is not built again) and its compilers.
if [ ! -f build/CMakeCache.txt ]; then
  source scripts/build-config.sh
  configure build -DXRB_BUILD_BENCHMARKS=OFF -DXRB_CONTENT_COMPILER="$xrbc" "${cmake_options[@]}" >/dev/null
fi

# Builds the named targets of the copy; the compiler's diagnostics and CMake's errors, if any,
# are shown.
build() {
  cmake --build build --target "$@" >build/recipe-build.log 2>&1 ||
    { grep -E -A3 '^CMake Error' build/recipe-build.log
      grep -E ': (error|warning|note): ' build/recipe-build.log || tail -n 20 build/recipe-build.log
      return 1; }
}
# "Rebuild": every model's libraries (another model may import what the recipe changes) and xrbq
# with the images they hold, which the compiler checks as it compiles them.
rebuild() { build xrb_models xrbq; }

# The image check of tests/compiler: the built images against the expected ones.
image_check() { ctest --test-dir build -R '^image_tables_' >/dev/null; }

# "Copy build/data/tables_*.txt over tests/compiler/images/*.tables."
copy_tables() {
  cp build/data/tables_vxkk7120.txt tests/compiler/images/vxkk7120.tables
  cp build/data/tables_vxmk7120.txt tests/compiler/images/vxmk7120.tables
}

# "tests/golden/update.sh build" rewrites the golden answers from the built libraries.
update_golden() { tests/golden/update.sh build >/dev/null; }

# The number of lines of an expected image that differ from the source tree's.
changed_lines() {
  diff "$source_dir/tests/compiler/images/$1.tables" "tests/compiler/images/$1.tables" | grep -c '^>' || true
}

# Replaces the first occurrence of a fixed text with another, and fails if there is none.
edit_line() {
  local file=$1 before=$2 after=$3
  grep -qF -- "$before" "$file" || fail "$file no longer holds: $before"
  BEFORE=$before AFTER=$after perl -0pi -e 's/\Q$ENV{BEFORE}\E/$ENV{AFTER}/' "$file"
}

# Runs the copy's tests whose names match, and fails with what is said when one fails.
tests_pass() {
  ctest --test-dir build -j2 --output-on-failure -R "$1" || fail "$2"
}

# The end of every recipe: every test of the copy that reads the content passes. They run from
# the cheapest build up, so that a missed step stops the run at the first check it fails: the
# image check and the figures, the golden answers, xrbq's coverage and the caller's reference,
# then the content tests and xrbq's views of the content. (The copy builds only what these
# tests need, where an author would rebuild everything.)
suite_passes() {
  rebuild || fail "the copy no longer builds"
  build figures_tests || fail "the copy's figures test does not build"
  tests_pass '^(image_tables_|Content/ImageFigures)' "the image check or the figures fail"
  tests_pass '^(golden\.|tool\.(space\.explain_equals_library\.|coverage\.|caller_reference\.current))' \
    "the golden answers, coverage or caller's reference fail"
  build content_tests sweep_vxkk7120 sweep_vxmk7120 concurrent_queries_test xrbq_unit_tests xrbq_run_tests ||
    fail "the copy's tests do not build"
  # The other models' content tests are not built: their golden answers, checked above, show
  # that the recipe left their answers as they were.
  ctest --test-dir build -j2 --output-on-failure -L content -LE model || fail "the copy's content tests fail"
  tests_pass '^tool\.(run\.|ContentView\.|SettingsSpace\.|Trace/|space\.golden\.catches_an_edited_row)' \
    "xrbq's views of the content fail"
}
