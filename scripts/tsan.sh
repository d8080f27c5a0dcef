#!/usr/bin/env bash
# Builds the project with ThreadSanitizer (-DSANITIZE=thread) and runs tests
# under it. By default: the tests that use threads (the packed archives and
# their index workers, the models and their skinning workers, the music
# thread and the sound mixer, the log, the settings store, the locks and the
# registries of the device layer). With --all: every test, then the game
# itself headless for 60 frames on the build's demo data. Any report (a data
# race, a lock-order inversion, an unlock of a lock not held) fails the test
# or the run it came from, and so the script.
#   scripts/tsan.sh [--all] [--build DIR] [--jobs J] [-R REGEX]
# Defaults: the build folder build/tsan of the checkout, half the processors
# (CMAKE_BUILD_PARALLEL_LEVEL, when set, for the build); -R runs the tests
# whose names match REGEX.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/tsan"
jobs=$(( $(nproc) / 2 )); [ "$jobs" -ge 1 ] || jobs=1
# Test names are "<file stem without _test>.<Suite>".
topics=(
  pak pak_mount pak_damage pak_tree pak_writer
  model_skinning d3d_object d3d_object_animation model_instance
  music_window music_stream sound_device sound_buffers sound_shutdown sound_mixer
  sound_buffer_lock
  log logstream registry save_temporaries lock work_buffer event timer_queue win32_types
  files_kinds tdl_fld i18n_texts i18n_resources lang_locale string text_transcode codepage
  d3d_reset lock_order device_globals font_create texture_cache gl_device
  http_client
)
regex="^($(IFS='|'; echo "${topics[*]}"))\\."
all=0
while [ $# -gt 0 ]; do
  case "$1" in
    --all) all=1; regex=""; shift ;;
    --build) dir="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -R) regex="$2"; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "tsan.sh: unknown argument \"$1\"" >&2; exit 2 ;;
  esac
done
start=$SECONDS
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=thread \
    -DBUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0
# The first report ends the program; the second stack of a lock-order
# report shows where the other order was taken. scripts/tsan.supp names the
# reports that are the tool's own false positives, and why.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1 suppressions=$root/scripts/tsan.supp}"
cd "$dir"
status=0
ctest --output-on-failure -j "$jobs" ${regex:+-R "$regex"} || status=1
if [ "$all" = 1 ]; then
  # The game's own threads (music, skinning, archive indexes) with the real
  # start-up and shut-down, its user folders in a scratch folder.
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  if ! XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_DOCUMENTS_DIR="$work/documents" \
      "$dir/app/orbelle_4" --data "$dir/data" --frames 60 >"$work/out" 2>&1 ||
      grep -q "ThreadSanitizer" "$work/out"; then
    cat "$work/out" >&2
    echo "tsan.sh: the headless game run of 60 frames failed" >&2
    status=1
  else
    echo "tsan.sh: the headless game ran 60 frames without a report"
  fi
fi
echo "tsan.sh: $(( SECONDS - start )) s"
exit "$status"
