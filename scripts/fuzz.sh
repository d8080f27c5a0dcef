#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, and runs each
# target for a while.
#   scripts/fuzz.sh [--build DIR] [--seconds N] [--jobs J] [--no-build] [TARGET...]
# Defaults: the build folder build/fuzz of the checkout, 20 seconds per
# target, every target, one target at a time (--jobs runs that many targets
# side by side). Only the named targets are built, with the build tool's
# own parallelism (CMAKE_BUILD_PARALLEL_LEVEL when set). Each target starts
# from its committed seeds (fuzz/corpus/<target>/) plus what earlier runs found (DIR/corpus/<target>/,
# kept between runs); a crash, leak, hang (a run over 10 s), or an allocation
# over 512 MB (RSS over 2 GB) stops it, leaves the input in
# DIR/artifacts/<target>/ and fails the script.
# Replay one input: DIR/fuzz/fuzz_<target> FILE
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=20
jobs=1
build=1
dir="$root/build/fuzz"
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) dir="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$dir/build.ninja" ]; then
  # Light optimisation and line tables only: quick to build, fast enough to
  # fuzz, and the sanitizers' reports still name files and lines.
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -G Ninja -B "$dir" -DCMAKE_BUILD_TYPE=Fuzz \
    "-DCMAKE_C_FLAGS_FUZZ=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_FUZZ=-O1 -gline-tables-only" \
    -DSANITIZE=ON -DFUZZ=ON -DBUILD_BENCHMARKS=OFF >/dev/null
fi
named=${#targets[@]}
if [ "$named" -eq 0 ]; then
  mapfile -t targets < <(cd "$root/fuzz" && ls -- *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
fi
if [ "$build" = 1 ]; then
  if [ "$named" -eq 0 ]; then
    cmake --build "$dir" --target fuzz_targets
  else
    cmake --build "$dir" --target "${targets[@]/#/fuzz_}"
  fi
fi
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# One target's run; its output goes to DIR/fuzz-<target>.log.
run_one() {
  local t="$1" corpus="$dir/corpus/$1" artifacts="$dir/artifacts/$1"
  mkdir -p "$corpus" "$artifacts"
  echo 1 >"$dir/fuzz-$t.status"
  if "$dir/fuzz/fuzz_$t" "$corpus" "$root/fuzz/corpus/$t" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=65536 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 >"$dir/fuzz-$t.log" 2>&1; then
    echo "== $t: ${seconds}s, $(grep -m1 -oE 'number_of_executed_units: *[0-9]+' "$dir/fuzz-$t.log" |
      grep -oE '[0-9]+$') runs, no fault"
    echo 0 >"$dir/fuzz-$t.status"
  else
    echo "== $t: FAULT (log: $dir/fuzz-$t.log)"
    grep -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|Test unit written|^MS: ' "$dir/fuzz-$t.log" |
      head -n 6 || true
    return 1
  fi
}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$t" &
done
wait
failed=()
for t in "${targets[@]}"; do
  [ "$(cat "$dir/fuzz-$t.status")" = 0 ] || failed+=("$t")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no faults in ${#targets[@]} target(s)"
