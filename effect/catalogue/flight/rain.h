#pragma once

// Wind and rain of world quads:
//
//   SpawnKyperScatter     thirty leaves swirling outward on curved paths
//   SpawnRisingStreaks    thirty green streaks shooting up from a ring
//   SpawnWhirlwind        three leaf layers, climbing wind rings and a wind
//                         column
//   efEffect::CCurseRain  350 dark slanted drops per second over a disc of
//                         radius 22, ending with the 700th (2 s)
//   SpawnCurseDrop        one drop that lands at the end of its life and
//                         splashes: ripples, droplets and ring pillars
//
// The curse rain draws nothing itself (category 16), takes update group 2
// inside the runtime's spawn scope and 1 outside it, and registers itself
// as it is constructed. Random values come from the runtime's presentation
// state in the order each function lists; a piece its manager refuses is
// skipped.
//
//   SpawnCurseRain(runtime, position, 1.0f);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CCurseRain final : public CEffect {
public:
    CCurseRain(runtime_t& runtime, const float position[3], float scale);

    // A drop per 1/350 s crossed in the step; false at once with the 700th
    // (the rest of the step's drops are not made).
    bool Update(double dt) override;

    static constexpr std::int32_t kDrops = 700;

    float position[3];
    float scale;
    std::int32_t dropCount = 0;
};

}  // namespace efEffect

// Thirty "kyper0" leaves in category 2 from the second row of the atlas,
// rising 1.4..1.6 H above a ring of half radius R and curving out past
// 1.3..1.7 R, living 0.8..1.2 L, each started up to 0.6 s plus `delay`
// late.
void SpawnKyperScatter(runtime_t& runtime, const float point[3], double lifetimeScale, double delay,
                       float sizeScale, float radiusScale, float heightScale);
// Thirty "ball_03" streaks of 0.5 s rising 3.2..4 R from a ring of radius
// 0.9..1 R, each up to 0.6 s plus `delay` late.
void SpawnRisingStreaks(runtime_t& runtime, const float point[3], float sizeScale,
                        float radiusScale, double delay);
// Three leaf layers, forty "wind_00" rings climbing a column 1.1 s + 3.3
// high in a second, the wind column and four sounds 0.2 s late.
void SpawnWhirlwind(runtime_t& runtime, const float point[3], float scale);
// The rain and its sounds; the rain.
efEffect::CCurseRain* SpawnCurseRain(runtime_t& runtime, const float position[3], float scale);
// A "hit2" streak falling `fallLength` along the tilt onto `landing` over
// `lifetime`, then six ripples, four droplets and four ring pillars; all
// `delay` late.
void SpawnCurseDrop(runtime_t& runtime, const float landing[3], float fallLength, float size,
                    float tilt, double lifetime, double delay);

}  // namespace tavrin::effect
