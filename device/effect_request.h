#pragma once

// A request for the effects of one effect number (1 to 733), as the effect
// factory reads it and its callers fill it: skill and item data, puppets,
// actor auras, pop-up numbers and scripts. Fields a caller does not set are
// zero; the factory reads every field only where a number says so and
// never changes the request.

#include <bit>
#include <cstdint>

namespace tavrin::effect {

struct EffectRequest {
    // 1..733; anything else asks for the default mark.
    std::int32_t number = 0;
    // Seconds given to the effects of the numbers that pass it on (negative:
    // a start delay).
    double time = 0.0;
    // World position, y up.
    float position[3] = {0.0f, 0.0f, 0.0f};
    // The second point (end of projectiles, beams, arcs, lines); zero when
    // there is none.
    float target[3] = {0.0f, 0.0f, 0.0f};
    // The first component is a direction angle in radians.
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    // The first component is the size factor (1.0 the normal size).
    float scale[3] = {0.0f, 0.0f, 0.0f};
    // An element or a variant index handed on.
    std::int32_t variant = 0;
    // The first free parameter's 32 bits: a float for most numbers, a
    // signed integer for the pop-up numbers.
    std::uint32_t param1_bits = 0;
    // The second free parameter.
    float param2 = 0.0f;

    float param1() const { return std::bit_cast<float>(param1_bits); }
    std::int32_t param1_int() const { return std::bit_cast<std::int32_t>(param1_bits); }
    void set_param1(float value) { param1_bits = std::bit_cast<std::uint32_t>(value); }
    void set_param1_int(std::int32_t value) { param1_bits = std::bit_cast<std::uint32_t>(value); }
};

}  // namespace tavrin::effect
