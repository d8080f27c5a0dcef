#pragma once

// The other names under which effects and their callers know some of the
// effect runtime's things. Each forwards to the thing it names, with that
// thing's meaning.
//
// An effect's "draw layer" is its draw category (CEffect::category): the
// draw passes draw the effects one layer, that is one category, at a time.

#include <cstdint>

#include "base/math/random.h"
#include "device/sound/ds_sound.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

// CurveFlicker: 0 or t by one draw of `random`.
inline float CurveRandomBlink(double t, RandomState128& random) {
    return CurveFlicker(t, random);
}

// The track functions under the names the effects give them.
inline constexpr TrackFunction TrackLerp = TrackLerpScalar;         // one float
inline constexpr TrackFunction TrackLerp4 = TrackLerpColor;         // a colour
inline constexpr TrackFunction TrackLerp4UV = TrackLerpRect;        // a texture rectangle
inline constexpr TrackFunction TrackRate = TrackRateScalar;         // one float per second
inline constexpr TrackFunction TrackEnvelope = TrackFadeInHoldOut;  // an alpha envelope
inline constexpr TrackFunction TrackArc = TrackArcThroughMid;       // false on the ground
inline constexpr TrackFunction TrackBounce = TrackDoubleHop;        // two hops

// The spawn scope (runtime_t::spawn_scope): while it is set, new effects
// go into update group 2.
inline std::uint8_t& effect_force_group2(runtime_t& runtime) {
    return runtime.spawn_scope;
}

}  // namespace tavrin::effect

// Plays a loaded sound's buffer from its current position; the play flags'
// bit 0 (DSBPLAY_LOOPING) loops it (DSSound::Play).
inline HRESULT PlaySoundBuffer(DSSound& sound, std::uint32_t flags) {
    return sound.Play((flags & 1u) != 0);
}
