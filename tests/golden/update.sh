#!/usr/bin/env bash
# Rewrites the golden files from the libraries of a build, after an intended change of the content
# or of the libraries: every answer of the settings space of each library, one line each, in the
# file <library>.txt that the shipped model's manifest (data/model.cmake) names.
#   tests/golden/update.sh [BUILD_DIR]     (default: build)
# Review the difference (git diff --stat tests/golden) before committing it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
xrbq=$build/tools/xrbq/xrbq

# manifest <variable>: a value that the shipped model's manifest sets.
manifest() {
  sed -n "s/^set($1 \(.*\))$/\1/p" "$here/../../data/model.cmake"
}
kernel=$here/$(manifest XRB_MODEL_KERNEL_LIBRARY).txt
user=$here/$(manifest XRB_MODEL_USER_LIBRARY).txt

cmake --build "$build" --target xrbq
"$xrbq" --space --library kernel >"$kernel"
"$xrbq" --space --library user >"$user"
wc -l "$kernel" "$user"
