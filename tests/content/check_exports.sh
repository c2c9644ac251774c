#!/usr/bin/env bash
# Fails unless a library's dynamic symbol table defines exactly the expected names.
# Usage: check_exports.sh LIBRARY NAME...
set -euo pipefail
library=$1
shift
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $library differ from what is expected:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$library exports exactly: $*"
