#pragma once

// The rising pillar of light (efEffect::CUpper): a short pillar rising from
// a ground point, a tube shell per 0.05 s and a streak per 0.005 s, ending
// at the 60th streak; black in category 5 cycles through a rainbow. It
// draws nothing itself (category 16), takes update group 2 inside the
// runtime's spawn scope and 1 outside it, draw mask 1, and registers
// itself as it is constructed; the registry deletes it when its update
// reports the end. A piece that its manager refuses is skipped and its
// counters still advance. The ground flames raise it; the thrusts' and
// the healings' spawns place it (upper.h).
//
//   new efEffect::CUpper(runtime, position, 1.0f, 0xC8C83232u, 1.0f, true, 5);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CUpper final : public CEffect {
public:
    // A height scale of exactly 0 is taken as 1; a negative one points the
    // pillar down. With `playSounds`, "ef064", "ef109" and "ef802".
    CUpper(runtime_t& runtime, const float position[3], float radius, std::uint32_t colour,
           float heightScale, bool playSounds, std::int32_t drawLayer);

    // Later shells and streaks start at the new point.
    void SetPosition(const float position[3]) override;

    // The shells of the step (per 0.05 s), then its streaks (per 0.005 s);
    // false at once when the 60th streak is made (a refused streak counts).
    bool Update(double dt) override;

    float position[3];
    float radius;
    std::uint32_t colour;
    std::int32_t streakCount = 0;
    float heightScale;
    std::int32_t drawLayer;
};

}  // namespace efEffect

// The pillars' rainbow of seven RGB values; the entry of `index` mod 7.
std::uint32_t UpperRainbowPalette(std::uint32_t index);

}  // namespace tavrin::effect
