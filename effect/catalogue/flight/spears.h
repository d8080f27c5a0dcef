#pragma once

// Flying spears and blades:
//
//   efEffect::CFireSpear  a weapon sprite that rises from its start to a
//                         hover point, waits, and is thrown straight at its
//                         target; a burning one trails flames from its
//                         ignition and lands in a fire
//   SpawnSpearWake        the rings of a throw
//   SpawnFlameSpearFan    nine burning spears in a half circle behind the
//                         caster, thrown in a shuffled order
//   SpawnThrownSpear      one spear from behind the caster
//   SpawnSpearRain        thirty spears and swords falling round a point
//   SpawnBladeStorm       sixty spears and swords from behind the caster
//   SpawnPowerCharge      the charging aura: streaks, glows, cylinders and
//                         wind swirls
//
// A spear draws itself (category 2): its sprite is its own, never handed
// to a manager. It takes update group 2 inside the runtime's spawn scope
// and 1 outside it and is appended to the registry as it is constructed.
// Random values come from the runtime's presentation state in the order
// each function lists.
//
//   SpawnThrownSpear(runtime, u"spear_n", caster, target);
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CFireSpear final : public CEffect {
public:
    // Rise, hover and flight in seconds; an ignition time below 0 makes a
    // plain spear. The direction is the unit vector from the hover point to
    // the target (zero when they meet). The sprite: "texture" sheet of 8
    // frames looping every 0.7 s on a strip of (0.14432989 length, length)
    // along the direction, fading in over the rise.
    //
    // Mended: a spear of no time at all (0/0 in its fractions) is at its
    // target at once.
    CFireSpear(runtime_t& runtime, const char16_t* texture, const float start[3],
               const float hover[3], const float target[3], float length, float impactSize,
               std::int32_t wakeCount, double rise, double hover_time, double flight,
               double ignition);
    ~CFireSpear() override;

    // Moves the sprite along the path; a burning spear plays its ignition
    // sounds and lays 8 flames along the weapon per 0.15 s (0.025 s in
    // flight), counted one step late; at the throw the wakes (0.1 s apart)
    // and sounds; on the last step the impact when the impact size is above
    // 0. Alive while the time is below the total.
    bool Update(double dt) override;
    // The sprite with lighting off and the world transform the identity;
    // lighting as it was afterwards.
    bool Draw() override;

    // The path at time `tau`: up to the hover point over the rise, held,
    // then straight to the target.
    //
    // Mended: a flight of 0 divided 0 by 0 at the end; the spear is at its
    // target.
    void PathPoint(double tau, float out[3]) const;

    double totalTime;
    double ignitionTime;
    float riseEnd;      // rise / total
    float flightStart;  // (rise + hover) / total
    float start[3];
    float hover[3];
    float target[3];
    float direction[3];
    float length;
    float impactSize;
    std::int32_t wakeCount;
    bool burning;
    std::unique_ptr<CPRSprite> sprite;
};

}  // namespace efEffect

void SpawnSpearWake(runtime_t& runtime, const efEffect::CFireSpear& spear, double delay,
                    std::uint32_t ringColour);
void SpawnFlameSpearFan(runtime_t& runtime, const float caster[3], const float target[3],
                        float impactSize);
efEffect::CFireSpear* SpawnThrownSpear(runtime_t& runtime, const char16_t* texture,
                                       const float caster[3], const float target[3]);
void SpawnSpearRain(runtime_t& runtime, const float point[3], float impactSize);
void SpawnBladeStorm(runtime_t& runtime, const float caster[3], const float target[3],
                     float impactSize);
void SpawnPowerCharge(runtime_t& runtime, const float point[3], float height, float scale);

// The hover point of a spear thrown from behind the caster: 5.75 units back
// from the caster, away from the target on the ground, 4.5..6.5 up.
void ThrownSpearHover(runtime_t& runtime, const float caster[3], const float target[3],
                      float out[3]);

}  // namespace tavrin::effect
