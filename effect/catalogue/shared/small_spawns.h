#pragma once

// Small fire-and-forget spawns that battle actors, effect puppets and other
// effects call: the grey smoke puff and cloud, the floating music note, the
// rising ring pillar, and the curve that shoots up and settles. Each makes
// its pieces on the caller's runtime and keeps nothing. Random values come
// from the runtime's presentation state, in the order each function lists.
//
//   SpawnGreySmokePuff(runtime, point, 1.5f);
//
// A piece that does not register is skipped; nothing is reported.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;
class CEffectModel;

// Two pale grey smoke puffs (SpawnSmokePuff, 0xA0F0F0F0) at the point.
void SpawnGreySmokePuff(runtime_t& runtime, const float point[3], float size);
// A pale grey smoke cloud (CSmoke, 0xA0F0F0F0) size / 4 above the point,
// started 0.4 s into its life.
void SpawnGreySmokeBurst(runtime_t& runtime, const float point[3], float size);

// Cell `note` (0..15) of the 4 × 4 "musical01" atlas at the point: a note
// of (0.8 + 0.2 u) × size tilted within ±π/10, bobbing up or down and back
// twice and pulsing four times over 0.8 s, in layer 2.
void SpawnMusicNote(runtime_t& runtime, const float point[3], std::int32_t note, float size);

// A 12-segment "effect01" cylinder from the top radius to 1.0, transparent
// at its top, widening to `radius` while its height rises to `height` and
// falls back to 0 over `lifetime`, `delay` seconds late; culled unless in
// layer 2. The model; unanimated and untextured when its cylinder cannot be
// built (it still lives its lifetime).
CEffectModel* SpawnRingPillar(runtime_t& runtime, const float point[3], std::uint32_t colour,
                              float radius, float height, float topRadius, std::int32_t layer,
                              double lifetime, double delay);

// With y = min(1, x × 1.6666667): 3 √(2 y) below y = 0.5, else
// 3 - 2 (2 y - 1)²: up to 3 at x = 0.3, back to 1 at 0.6 and on; 0 for
// x of 0 or below.
float CurveOvershootSettle(double x);

}  // namespace tavrin::effect
