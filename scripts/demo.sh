#!/usr/bin/env bash
# Builds the project if needed, then shows both libraries answering a handful of real queries
# through xrbq. Run it from anywhere; XRB_BUILD_DIR names another build directory than build/.
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir=${XRB_BUILD_DIR:-build}
build_log="$build_dir/demo-build.log"

source scripts/build-config.sh

# Only what the demo shows: the two libraries and xrbq, configured as scripts/test.sh does, so
# that each reuses what the other built. The build's own output goes to a log, shown only when
# the build fails.
build() {
  configure "$build_dir" || return
  cmake --build "$build_dir" --target vxkk7120 vxmk7120 xrbq -j "$(nproc)"
}

mkdir -p "$build_dir"
echo "Building the libraries and xrbq in $build_dir (the first build takes a minute or two; log: $build_log)"
if ! build >"$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  echo "The build failed; the whole log is $build_log" >&2
  exit 1
fi

xrbq="$build_dir/tools/xrbq/xrbq"
failures=0

# A heading, then the answer. Every query here should answer DBR_OK; any other outcome is
# counted and makes the script fail at the end, after the other queries have been shown.
query() {
  local title=$1
  shift
  printf '\n== %s\n' "$title"
  "$xrbq" "$@" || failures=$((failures + 1))
}

frozen_clock=(--time 2000-03-07T09:05:02)
nibble_mode=(--printer K7120 --printer-data "VxmUI_CustomECPMode=0")
a4=(--value "28=9")

for library in kernel user; do
  query "$library: version text, Root ID 2" --library "$library" 2
  query "$library: name of printer-data value 2, Root ID 8" --library "$library" 8 --value 0=2
  query "$library: paper size of A4 (paper code 9), Drv ID 4099" --library "$library" 4099 \
    "${a4[@]}"
  query "$library: printable area of a 210 x 297 mm sheet, Drv ID 4146" --library "$library" \
    4146 --value 25=21000 --value 26=29700 --value 5=1
  query "$library: print-mode commands for A4 at 360 dpi, command set Drv ID 4121" \
    --library "$library" 4121 --format hex "${a4[@]}" --value 4=4 --value 9=0 --value 5=1 \
    --value 8=3 --value 6=1
done

query "user: port-mode command set Drv ID 4120, Nibble mode, printer opened by name" \
  --library user 4120 "${nibble_mode[@]}" "${frozen_clock[@]}" --format text
query "kernel: port-mode command set Drv ID 4120, Nibble mode, printer passed by handle" \
  --library kernel 4120 "${nibble_mode[@]}" --handle "${frozen_clock[@]}" --format text

query "user: LM ID 0x2001 for the cartridge codes BK,NO" --library user 0x2001 --string 1=BK,NO
query "user: Mnt ID 0x300B, maintenance command 1156" --library user 0x300B --values 1156 \
  --format text
query "user: SM ID 0x6007 for the codes VC,SC" --library user 0x6007 --string 1=VC,SC

query "user: the A4 paper size as JSON" --library user 4099 "${a4[@]}" --json

if ((failures > 0)); then
  printf '\n%d queries did not answer DBR_OK\n' "$failures" >&2
  exit 1
fi
