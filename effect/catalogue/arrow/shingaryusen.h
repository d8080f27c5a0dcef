#pragma once

// The straight lightning thrust: a burst of light balls shooting from a
// point along a direction with a trail of spinning wind streaks, opened by
// an energy arrow hit, a spark burst and a piercing blow.
//
//   SpawnShingaryusen(runtime, position, angle);
//
// The effect registers itself as it is constructed; the registry deletes
// it when its update reports the end. Random values come from the
// runtime's presentation state in the order each function lists.
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// Category 16, registered.
class CShingaryusen final : public CEffect {
public:
    // `direction` is used as passed (the spawn hands it in unit length).
    CShingaryusen(runtime_t& runtime, const float origin[3], const float direction[3], float scale,
                  double duration);

    // Per 0.01 s: a "ball_02" ball shooting 5 × scale along the direction
    // until 36 were made, and while the duration runs a spinning "wind_00"
    // streak further along the path. False once both are done.
    bool Update(double dt) override;

    double duration;
    float origin[3];
    float direction[3];
    float scale;
    std::int32_t ballsSpawned = 0;
};

}  // namespace efEffect

// The thrust along the ground direction (sin angle, 0, cos angle): an
// energy arrow hit 24 along it, the thrust effect, a white spark burst, a
// blue piercing blow and seven sounds.
void SpawnShingaryusen(runtime_t& runtime, const float position[3], float angle);

}  // namespace tavrin::effect
