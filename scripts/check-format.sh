#!/usr/bin/env bash
# Fails when a C++ source of the project differs from its clang-format form
# (.clang-format at the root). `--fix` formats them instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(find platform base tlib gamedata device app script core menu widget puppet field \
                          battle effect camp shell tools tests fuzz bench \
                          -name '*.cpp' -o -name '*.h' 2>/dev/null | grep -v '^fuzz/corpus/' | sort)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "check-format: the files above differ from their clang-format form (scripts/check-format.sh --fix)" >&2
  exit 1
fi
