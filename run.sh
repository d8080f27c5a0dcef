#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it on the bundled demo data.
# Without a display the game runs headless (SDL's offscreen driver) for a fixed
# number of frames, saves the last one as a screenshot and ends; the log, the
# settings and the screenshot go to the user's folders (see README).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
# Only the game, the developer tool and the demo data it runs on; the test
# programs are built by ./test.sh.
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  --target orbelle_4 gametool demo_data
extra=()
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  case " $* " in
    *" --frames "*) ;;
    *) extra=(--frames 180) ;;
  esac
fi
exec "$root/build/release/app/orbelle_4" --data "$root/build/release/data" "${extra[@]}" "$@"
