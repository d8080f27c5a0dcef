#!/usr/bin/env bash
# Configures and builds one build tree, whole or only the given targets.
#   scripts/build.sh DIR [cmake options...] [--target TARGET...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"; shift
options=(); targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--target" ]; then
    shift; targets=("$@"); break
  fi
  options+=("$1"); shift
done
# Paths under the checkout are hashed relative to it, so another clone or
# work tree of the project reuses the same compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The test programs share a precompiled header; the cache may keep their
# objects only when told how to compare it.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${options[@]}"
elif [ ${#options[@]} -gt 0 ]; then
  cmake "$dir" "${options[@]}" >/dev/null
fi
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" --target "${targets[@]}"
else
  cmake --build "$dir"
fi
