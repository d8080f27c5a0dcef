#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
#   ./test.sh            sanitized build in build/sanitize, one process per
#                        test suite; below four cores each test program
#                        runs once as a whole instead (every test still runs:
#                        the start-up and exit of some thousand sanitized
#                        processes would cost two cores most of the stage)
#   ./test.sh --plain    optimised build without sanitizers in build/release,
#                        each test program run once as a whole (so that a suite
#                        that depends on what an earlier one left fails here)
# Both builds treat warnings as errors, and a source that differs from its
# clang-format form fails the run before anything is built.
# Afterwards, when clang is installed, every fuzz target runs briefly
# (scripts/fuzz.sh, TAVRIN_FUZZ_SECONDS each: 20 by default on four cores or
# more, 0 by default below that; 0 skips this).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
if [ "${1:-}" = "--plain" ]; then
  dir="$root/build/release"
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=ON -DTEST_WHOLE_PROGRAMS=ON)
else
  dir="$root/build/sanitize"
  whole=OFF
  if [ "$(nproc)" -lt 4 ]; then whole=ON; fi
  opts=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=ON -DTEST_WHOLE_PROGRAMS="$whole")
fi
"$root/scripts/build.sh" "$dir" "${opts[@]}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
# No on-disk shader cache: its writer thread trips the leak checker.
export MESA_SHADER_CACHE_DISABLE=true
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Leaks of the graphics driver itself are not ours (scripts/lsan.supp).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
cd "$dir"
# LeakSanitizer's own tracer now and then breaks down at a program's exit (a
# fault of the sanitizer runtime with the graphics driver's thread-local
# blocks, scripts/rerun-checker-faults.sh says which); the tests it took down
# run once more.
if ! ctest --output-on-failure -j "$(nproc)"; then
  "$root/scripts/rerun-checker-faults.sh" "$dir"
fi
# The fuzz stage builds the libraries a second time with clang. On a machine
# with fewer than four cores it is left out unless asked for, to keep the run
# short there; the committed seeds still go through every target in the tests
# above (fuzz.*_seeds).
fuzz_seconds="${TAVRIN_FUZZ_SECONDS:-}"
if [ -z "$fuzz_seconds" ]; then
  if [ "$(nproc)" -ge 4 ]; then fuzz_seconds=20; else fuzz_seconds=0; fi
fi
if [ "$fuzz_seconds" != 0 ] && command -v clang++-14 >/dev/null; then
  # Each fuzzer runs on one core: one target per core.
  jobs=$(nproc)
  "$root/scripts/fuzz.sh" --seconds "$fuzz_seconds" --jobs "$jobs"
fi
