#!/usr/bin/env bash
# Builds the project with ThreadSanitizer (-DSANITIZE=thread) and runs the
# tests that use threads under it: the packed archives and their index
# workers, the models and their skinning workers, the music thread and the
# sound mixer, the log, the settings store, the locks and the registries of
# the device layer (textures, fonts, models, the reset and the teardown).
# Any report (a data race, a lock-order inversion) fails the test it came
# from, and so the script.
#   scripts/tsan.sh [--build DIR] [--jobs J] [-R REGEX]
# Defaults: the build folder build/tsan of the checkout, half the processors,
# and the threaded tests below; -R runs the tests whose names match REGEX.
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
)
regex="^($(IFS='|'; echo "${topics[*]}"))\\."
while [ $# -gt 0 ]; do
  case "$1" in
    --build) dir="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -R) regex="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "tsan.sh: unknown argument \"$1\"" >&2; exit 2 ;;
  esac
done
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=thread \
    -DBUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$dir" -j4
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0
# The first report ends the test program; the second stack of a lock-order
# report shows where the other order was taken.
# Reports inside the uninstrumented C library's loader are suppressed
# (scripts/tsan.supp says why).
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1 suppressions=$root/scripts/tsan.supp}"
cd "$dir"
ctest --output-on-failure -j "$jobs" -R "$regex"
