#!/usr/bin/env bash
# After a ctest run in build folder DIR that failed: when every failed test
# failed only because LeakSanitizer itself broke down at the program's exit
# ("LeakSanitizer has encountered a fatal error": its tracer now and then
# crashes while it walks the thread-local blocks of the graphics driver's
# libraries), those tests run again, up to three times while that is all
# that fails them. Any other failure stands, and nothing runs again.
#   scripts/rerun-checker-faults.sh DIR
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
    /^Test Failed\./ { if (fault && name != "") print name; name = "" }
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
for attempt in 1 2 3; do
  pattern=$(checker_faults)
  echo "rerun-checker-faults: the leak checker broke down in: ${pattern//\\/}; running those again ($attempt)"
  if ctest --output-on-failure --no-tests=error -R "^($pattern)\$"; then
    exit 0
  fi
done
exit 1
