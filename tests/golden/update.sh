#!/usr/bin/env bash
# Rewrites the golden files from the libraries of a build, after an intended change of the content
# or of the libraries: every answer of the settings space of each library, one line each.
#   tests/golden/update.sh [BUILD_DIR]     (default: build)
# Review the difference (git diff --stat tests/golden) before committing it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
xrbq=$build/tools/xrbq/xrbq

cmake --build "$build" --target xrbq
"$xrbq" --space --library kernel >"$here/vxkk7120.txt"
"$xrbq" --space --library user >"$here/vxmk7120.txt"
wc -l "$here/vxkk7120.txt" "$here/vxmk7120.txt"
