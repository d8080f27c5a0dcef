#!/usr/bin/env bash
# After a ctest run in build folder DIR that failed: when every failed test
# failed only because LeakSanitizer itself broke down at the program's exit
# ("LeakSanitizer has encountered a fatal error"), those tests run again, up
# to three times while that is all that fails them. Any other failure stands,
# and nothing runs again.
#   scripts/rerun-checker-faults.sh DIR
#
# The breakdown is the sanitizer runtime's, not ours. GCC 12's runtime
# (libasan 8, Debian 12) watches __tls_get_addr and takes a thread's
# dynamic TLS block that starts 16 bytes past a 4096-byte boundary for one
# with the header of glibc 2.19-2.24, reading the 16 bytes before it as the
# block's {start, size}. Since glibc 2.25 the loader simply mallocs the block,
# so those bytes are the allocator's own chunk header: at exit the tracer
# scans that made-up range and dies of SIGSEGV. Our test programs get such
# blocks from the libraries they dlopen (Mesa's GL driver through SDL and
# libepoxy), one per thread that touches their thread-locals, and whether one
# lands on that offset depends on the order of allocations, so it comes and
# goes. A 40-line program shows it every time: a dlopen'd library with a
# thread_local, threads touching it until a block lands at 0x...010 (in the
# first run the very first block, 0x604000000010), one such thread alive at
# exit; with ASAN_OPTIONS=verbosity=2 the runtime logs "__tls_get_addr:
# glibc >=2.19 suspected; tls={0x100000017 0x2800001102}", then "Tracer
# caught signal 11: addr=0x100000018" and the fatal error, at every run; with
# ASAN_OPTIONS=intercept_tls_get_addr=0 it exits cleanly. Newer runtimes
# (GCC 14, LLVM 17) ask the allocator where the block begins instead.
set -euo pipefail
dir="$(cd "$1" && pwd)"
log="$dir/Testing/Temporary/LastTest.log"
failed_list="$dir/Testing/Temporary/LastTestsFailed.log"

# Prints the ctest pattern of the last run's failed tests when the checker's
# breakdown took down every one of them; fails otherwise.
checker_faults() {
  if [ ! -f "$log" ] || [ ! -f "$failed_list" ]; then
    echo "rerun-checker-faults: no ctest logs in $dir" >&2
    return 1
  fi
  local faulted pattern="" line name escaped
  faulted=$(awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); fault = 0; next }
    /LeakSanitizer has encountered a fatal error/ { fault = 1 }
    /^Test Failed\.|^Test Fail Reason:/ { if (fault && name != "") print name; name = "" }
  ' "$log" | sort -u)
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    name="${line#*:}"
    if ! grep -qxF -- "$name" <<<"$faulted"; then
      echo "rerun-checker-faults: $name failed by itself, not through the leak checker" >&2
      return 1
    fi
    escaped=$(sed 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$name")
    pattern="${pattern:+$pattern|}$escaped"
  done <"$failed_list"
  if [ -z "$pattern" ]; then
    echo "rerun-checker-faults: no failed test is listed" >&2
    return 1
  fi
  printf '%s\n' "$pattern"
}

cd "$dir"
# Whether a block lands on that offset can depend on nothing but the
# program's own allocations, so the same test may break down at every run:
# the runs again keep the leak check but leave dynamic TLS blocks unwatched.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
for attempt in 1 2 3; do
  pattern=$(checker_faults)
  echo "rerun-checker-faults: the leak checker broke down in: ${pattern//\\/}; running those again ($attempt)"
  if ctest --output-on-failure --no-tests=error -R "^($pattern)\$"; then
    exit 0
  fi
done
exit 1
