#!/usr/bin/env bash
# Asks a library for every answer of its settings space and compares them with the golden file.
#   check.sh XRBQ kernel|user GOLDEN_FILE
# Fails with the first differing lines when an answer changed (or xrbq failed, for instance
# because its explanation of an answer differs from the library's). After an intended change of
# the content, tests/golden/update.sh writes the new answers.
set -euo pipefail
xrbq=$1 library=$2 golden=$3

actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$xrbq" --space --library "$library" >"$actual"
if ! diff -u --label "$golden" --label "the $library library now" "$golden" "$actual" >"$actual.diff"; then
  echo "The answers of the $library library differ from $golden (first lines of the difference):"
  head -n 40 "$actual.diff"
  echo "If the change is intended, run tests/golden/update.sh and commit the golden files."
  rm -f "$actual.diff"
  exit 1
fi
rm -f "$actual.diff"
