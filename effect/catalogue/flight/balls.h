#pragma once

// Ball-shaped energy effects:
//
//   SpawnGalaxyBall       sparks gathering into a ball twelve units above a
//                         point, a galaxy of spinning discs crackling with
//                         bolts, then lightning striking sixteen points on
//                         two rings round the point
//   efEffect::CGalaxyBall the galaxy: its discs and crackles
//   efEffect::CEnergyBall an endless charging ball of sparks and discs
//   efEffect::CMagma      an endless pool erupting lava drops
//   SpawnMagicCircle      four counter-rotating magic circles and a flash
//
// The galaxy ball draws nothing itself (category 16) and registers itself
// as it is constructed. The energy ball and the magma (category 5) are
// built unregistered: their owner activates, moves and deletes them; they
// never end by themselves, and SetPosition moves only what they emit
// later. Each takes update group 2 inside the runtime's spawn scope and 1
// outside it. Random values come from the runtime's presentation state in
// the order each function lists.
//
//   SpawnGalaxyBall(runtime, position, true, 1.0f, 3.0);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CGalaxyBall final : public CEffect {
public:
    // Registered; the caller sets its start delay.
    CGalaxyBall(runtime_t& runtime, double duration, const float centre[3], float discSize,
                float arrivalFraction, float fallStart, bool variant);

    // The four discs in the step in which the time crosses 0.01; crackles
    // of three bolts, growing and coming faster over the first 60 % of the
    // duration, while the time is below 0.98 T - 0.2. Alive while the time
    // is below the duration.
    bool Update(double dt) override;

    double duration;
    float centre[3];
    float discSize;
    float arrivalFraction;
    float fallStart;
    bool variant;
};

class CEnergyBall final : public CEffect {
public:
    // Not registered.
    CEnergyBall(runtime_t& runtime, const float position[3], float size, std::int32_t colourKind);

    void SetPosition(const float position[3]) override;
    // A spark drawn in to the position per 0.02 s, four discs per 0.25 s;
    // always alive.
    bool Update(double dt) override;

    // The spark colour of a colour kind (1, 4, 5, 7; others share one).
    static std::uint32_t SparkColour(std::int32_t colourKind);

    float position[3];
    float size;
    std::int32_t colourKind;
};

class CMagma final : public CEffect {
public:
    // Not registered.
    CMagma(runtime_t& runtime, const float position[3], float size);

    void SetPosition(const float position[3]) override;
    // Two ground glows and eight lava drops per 0.1 s; always alive.
    bool Update(double dt) override;

    float position[3];
    float size;
};

}  // namespace efEffect

// The gathering, the ball's ground glow, the galaxy, the strike's cylinders,
// streaks, bolts, rings and thunder balls, and the sounds: gathering for
// 0.7 T / 3, striking at 0.9 T. Variant set: blue-violet with the bolts' own
// texture; clear: yellow with "thunder_04".
void SpawnGalaxyBall(runtime_t& runtime, const float point[3], bool variant, float size,
                     double duration);
void SpawnMagicCircle(runtime_t& runtime, const float position[3], float size);

}  // namespace tavrin::effect
