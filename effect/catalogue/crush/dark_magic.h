#pragma once

// The purple "dark" spells:
//
//   efEffect::CDarkMagic  motes of darkness gathering into a point for its
//                         lifetime, then a collapse into black holes with a
//                         flash ring
//   SpawnDarkBurst        a one-shot purple impact of sparks, stacked rings
//                         and scattered glowing motes
//
// Random values come from the runtime's presentation state in the order
// each function lists. A piece its manager refuses is skipped.
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// Draws nothing itself (category 16); update group 2 inside the runtime's
// spawn scope and 1 outside it, draw mask 1, registered as it is
// constructed.
class CDarkMagic final : public CEffect {
public:
    // Four glows starting 0.3 L late, sixty motes streaming in over 0.7 L
    // (mote i starts i × 0.7 L / 60 late), "ef075" at 90 % and "ef109";
    // "ef104" too with the flare.
    CDarkMagic(runtime_t& runtime, const float position[3], bool echo, std::int32_t holeCount,
               bool flare, double lifetime, float size);

    // In the step that reaches the lifetime: the flash ring, `holeCount`
    // small black holes 0.05 s apart on the disc of radius r facing the
    // camera, the flare (with the flag), the large black hole and the
    // collapse sounds; false then. True in every other step.
    bool Update(double dt) override;

    double lifetime;
    float position[3];
    float size;
    bool echo;
    std::int32_t holeCount;
    bool flare;
};

}  // namespace efEffect

// The burst at p of scale s: hit sparks 0.1 s late, six pairs of rings
// 0.05 s apart, four white rings 0.08 s apart, three "circle_30" rings and
// 32 motes that start up to 0.2 s late.
void SpawnDarkBurst(runtime_t& runtime, const float position[3], float scale);

// The burst's 32 motes of scale s in `colour`: "ball_02" glows over the
// scene thrown from half to nine tenths of sqrt(u) × 0.8 s out in random
// directions, growing, each started up to 0.2 s late (the start is drawn
// even for a refused mote).
void SpawnDarkBurstMotes(runtime_t& runtime, const float position[3], float scale,
                         std::uint32_t colour);

}  // namespace tavrin::effect
