#pragma once

// A thunder ball: every 0.015 s it throws a short lightning volt out of its
// centre, reaching further as its life goes on, and two sparks with it.
//
// User-interface thread only.

#include <array>
#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

class CThunderBall final : public CEffect {
public:
    // Category 16, update group 2 inside the spawn scope else 1, draw mask
    // 1, registered in the most recently freed slot; unit = size / 18.
    CThunderBall(runtime_t& runtime, const float position[3], std::uint8_t variant, double lifetime,
                 float size, float width_factor);

    // One emission per 0.015 s crossed in this step, each a volt of 0.7 s
    // (pointed ends, no depth test, "thunder_04" for variant 0) with the
    // sparks; dead once truncate(lifetime × 35) emissions were made.
    bool Update(double dt) override;

    double lifetime;
    std::array<float, 3> position;
    float size;
    float width_factor;
    float unit;  // size / 18
    std::int32_t emitted = 0;
    std::int32_t sparks = 1;
    std::uint8_t variant;

private:
    // Emission k of this step.
    void emit(std::int32_t k, double dt);
};

// A registered thunder ball; returns it.
CThunderBall* SpawnThunderBall(runtime_t& runtime, const float position[3], std::uint8_t variant,
                               double lifetime, float size, float width_factor);

}  // namespace tavrin::effect
