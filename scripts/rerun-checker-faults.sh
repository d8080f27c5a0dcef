#!/usr/bin/env bash
# After a ctest run in build folder DIR that failed: when every failed test
# failed only because LeakSanitizer itself broke down at the program's exit
# ("LeakSanitizer has encountered a fatal error": its tracer now and then
# crashes while it walks the thread-local blocks of the graphics driver's
# libraries), those tests run once more and their result is the answer. Any
# other failure stands, and nothing runs again.
#   scripts/rerun-checker-faults.sh DIR
set -euo pipefail
dir="$1"
log="$dir/Testing/Temporary/LastTest.log"
failed_list="$dir/Testing/Temporary/LastTestsFailed.log"
if [ ! -f "$log" ] || [ ! -f "$failed_list" ]; then
  echo "rerun-checker-faults: no ctest logs in $dir" >&2
  exit 1
fi

# The names of the failed tests whose output holds the checker's breakdown.
faulted=$(awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); fault = 0; next }
  /LeakSanitizer has encountered a fatal error/ { fault = 1 }
  /^Test Failed\./ { if (fault && name != "") print name; name = "" }
' "$log" | sort -u)

pattern=""
while IFS= read -r line; do
  [ -z "$line" ] && continue
  name="${line#*:}"
  if ! grep -qxF -- "$name" <<<"$faulted"; then
    echo "rerun-checker-faults: $name failed by itself, not through the leak checker" >&2
    exit 1
  fi
  escaped=$(sed 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$name")
  pattern="${pattern:+$pattern|}$escaped"
done <"$failed_list"

if [ -z "$pattern" ]; then
  echo "rerun-checker-faults: no failed test is listed" >&2
  exit 1
fi
echo "rerun-checker-faults: the leak checker broke down in: ${pattern//\\/}; running those again"
cd "$dir"
ctest --output-on-failure --no-tests=error -R "^($pattern)\$"
