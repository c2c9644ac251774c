# The steps every recipe of data/README.md shares, for the recipe scripts beside this file. A
# recipe runs in a scratch copy of the content and of the expected images, with the compiler and
# xrbq of a build:
#   <recipe>.sh <source dir> <xrbc> <xrbq> <scratch dir> [--skip N]
# and skipping step N of it must make it fail.
set -euo pipefail
source_dir=$1 xrbc=$2 xrbq=$3 scratch=$4
skip=${6:-0}

fail() { echo "recipe: $*" >&2; exit 1; }
# Whether step N is to be taken.
step() { [ "$skip" != "$1" ]; }

rm -rf "$scratch"
mkdir -p "$scratch/data" "$scratch/tests/compiler/images" "$scratch/build"
cp "$source_dir"/data/*.xrb "$scratch/data/"
cp "$source_dir"/tests/compiler/images/*.tables "$scratch/tests/compiler/images/"
cd "$scratch"

# The build's compilation of both images, every warning an error, as data/CMakeLists.txt does.
compile() {
  "$xrbc" -Werror --name VXKK7120 --tables build/tables_vxkk7120.txt data/root.xrb data/drv.xrb data/colour.xrb >/dev/null
  "$xrbc" -Werror --name VXMK7120 --tables build/tables_vxmk7120.txt \
    data/root.xrb data/drv.xrb data/lm.xrb data/mnt.xrb data/pa.xrb data/sm.xrb >/dev/null
}

# The image check of tests/compiler.
image_check() {
  cmp -s tests/compiler/images/vxkk7120.tables build/tables_vxkk7120.txt &&
    cmp -s tests/compiler/images/vxmk7120.tables build/tables_vxmk7120.txt
}

# "Copy build/data/tables_*.txt over tests/compiler/images/*.tables."
copy_tables() {
  cp build/tables_vxkk7120.txt tests/compiler/images/vxkk7120.tables
  cp build/tables_vxmk7120.txt tests/compiler/images/vxmk7120.tables
}

# The number of lines of an expected image that differ from the source tree's.
changed_lines() {
  diff "$source_dir/tests/compiler/images/$1.tables" "tests/compiler/images/$1.tables" | grep -c '^>' || true
}

# Replaces the first line matching a fixed text with another, and fails if none does.
edit_line() {
  local file=$1 before=$2 after=$3
  grep -qF -- "$before" "$file" || fail "$file no longer holds: $before"
  BEFORE=$before AFTER=$after perl -0pi -e 's/\Q$ENV{BEFORE}\E/$ENV{AFTER}/' "$file"
}
