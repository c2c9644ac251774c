#!/usr/bin/env bash
# Rewrites a model's golden files from the libraries of a build, after an intended change of the
# content or of the libraries: every answer of the settings space of each library, one line each,
# in the file <library>.txt of the golden folder that the model's manifest (model.cmake in its
# folder) names.
#   tests/golden/update.sh [BUILD_DIR] [MODEL_FOLDER]    (defaults: build, and data, the shipped model)
# Review the difference (git diff --stat) before committing it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
model_dir=$(cd "${2:-$here/../../data}" && pwd)
xrbq=$build/tools/xrbq/xrbq

source "$here/../../scripts/manifest.sh"
model=$(manifest_value "$model_dir" XRB_MODEL_NAME)
golden_dir=$model_dir/$(manifest_value "$model_dir" XRB_MODEL_GOLDEN_DIR)
kernel_library=$(manifest_value "$model_dir" XRB_MODEL_KERNEL_LIBRARY)
user_library=$(manifest_value "$model_dir" XRB_MODEL_USER_LIBRARY)
kernel=$golden_dir/$kernel_library.txt
user=$golden_dir/$user_library.txt

# xrbq checks its own walk of every answer against the library's: both must be built from the
# same content.
cmake --build "$build" --target xrbq "$kernel_library" "$user_library"
mkdir -p "$golden_dir"
"$xrbq" --model "$model" --space --library kernel >"$kernel"
"$xrbq" --model "$model" --space --library user >"$user"
wc -l "$kernel" "$user"
