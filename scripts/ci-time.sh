#!/usr/bin/env bash
# Times a cold CI run the same way each time: .ci/run in a fresh clone of a
# commit, on two cores, with the compiler cache switched off.
#   scripts/ci-time.sh [options]
#     --ref REF       the commit to clone (default: HEAD)
#     --cores LIST    the cores the run may use, as taskset takes them
#                     (default: 0,1)
#     --cache         keep the compiler cache on (a warm run, for comparison)
#     --dir DIR       where the clone goes (default: a new folder under
#                     $TMPDIR); it must not exist yet
#     --keep          keep the clone and its build trees afterwards
#     --help          this text
# Prints the wall time, the user and system CPU seconds of the whole run, how
# the wall time splits into the build (up to ctest's first line) and the tests
# (from there to the end), and the load average before and after. The run's
# output goes to ci-time.log beside the clone. The exit code is .ci/run's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ref=HEAD cores=0,1 cache=0 dir="" keep=0
usage() { sed -n '2,16p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
  case "$1" in
    --ref) ref="${2:?--ref needs a commit}"; shift 2 ;;
    --cores) cores="${2:?--cores needs a list}"; shift 2 ;;
    --cache) cache=1; shift ;;
    --dir) dir="${2:?--dir needs a folder}"; shift 2 ;;
    --keep) keep=1; shift ;;
    --help | -h) usage; exit 0 ;;
    *) echo "ci-time: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
commit="$(git -C "$root" rev-parse --verify "$ref^{commit}")" || {
  echo "ci-time: no commit $ref" >&2; exit 2; }
if [ -z "$dir" ]; then
  parent="$(mktemp -d "${TMPDIR:-/tmp}/ci-time.XXXXXX")"
  dir="$parent/clone"
else
  [ ! -e "$dir" ] || { echo "ci-time: $dir exists already" >&2; exit 2; }
  parent="$(dirname "$dir")"
fi
log="$parent/ci-time.log"
git clone --quiet --no-hardlinks "$root" "$dir"
git -C "$dir" checkout --quiet "$commit"
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$dir"; fi; }
trap cleanup EXIT
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
env_cache=()
if [ "$cache" = 0 ]; then env_cache=(CCACHE_DISABLE=1); fi
# Python measures: the children's CPU time comes from getrusage, and the
# moment ctest starts from its first line ("Test project ...").
set +e
python3 - "$log" "$dir" "$cores" "${env_cache[@]}" <<'EOF'
import os, resource, subprocess, sys, time
log_path, clone, cores, *env_pairs = sys.argv[1:]
env = dict(os.environ)
for pair in env_pairs:
    key, _, value = pair.partition("=")
    env[key] = value
start = time.monotonic()
tests_start = None
with open(log_path, "wb") as log:
    run = subprocess.Popen(["taskset", "-c", cores, os.path.join(clone, ".ci", "run")],
                           cwd=clone, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
    for line in run.stdout:
        log.write(line)
        if tests_start is None and line.startswith(b"Test project "):
            tests_start = time.monotonic()
    code = run.wait()
end = time.monotonic()
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
wall = end - start
build = (tests_start if tests_start is not None else end) - start
tests = end - tests_start if tests_start is not None else 0.0
def clock(seconds):
    return "%d:%02d" % (int(seconds) // 60, int(seconds) % 60)
print("exit code      %d" % code)
print("wall           %s (%.0f s)" % (clock(wall), wall))
print("user           %.0f s" % usage.ru_utime)
print("system         %.0f s" % usage.ru_stime)
print("cpu total      %.0f s" % (usage.ru_utime + usage.ru_stime))
print("build          %s (%.0f s, %.0f%%)" % (clock(build), build, 100 * build / wall if wall else 0))
print("tests          %s (%.0f s, %.0f%%)%s" % (clock(tests), tests, 100 * tests / wall if wall else 0,
      "" if tests_start is not None else "  (ctest never started)"))
sys.exit(code)
EOF
code=$?
set -e
echo "load before    $load_before"
echo "load after     $(cut -d' ' -f1-3 /proc/loadavg)"
echo "commit         $commit, cores $cores, compiler cache $([ "$cache" = 1 ] && echo on || echo off)"
echo "log            $log"
exit "$code"
