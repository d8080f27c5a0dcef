#pragma once

// Impacts and the fire bomb:
//
//   efEffect::CDownHitEx   a downward blow: a wide flat ring on the ground,
//                          a disc of exploding puffs, a fountain of sparks
//                          and, from size 2.5 on, streaks shooting up out
//                          of a circle round the point
//   efEffect::CDirImpact   a blow along a direction: a long cone shooting
//                          along it, flat tubes with rings at the point
//                          and a row of eight cones stepping outward, each
//                          flattening into a wide ring
//   efEffect::CMolotov     a burning bottle bursting on the ground: smoke
//                          puffs for 0.8 s, sparks hopping twice across the
//                          ground, up to three flaring cones of flame
//
// and the builders that compose the larger impacts and the three tiers of
// the fire bomb. Each effect takes update group 2 inside the runtime's
// spawn scope and 1 outside it, draw mask 1, draws nothing itself
// (category 16) and registers itself as it is constructed; the registry
// deletes it when its update reports the end, and the pieces it made play
// out by themselves. Directions are used as passed (their length scales
// the offsets along them). Random values come from the runtime's
// presentation state in the order each function lists.
//
//   new efEffect::CDirImpact(runtime, point, direction, 15.0f);
//   SpawnMolotovLarge(runtime, point, 4.0f);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CDownHitEx final : public CEffect {
public:
    // Makes everything but the streaks at once: the ground ring, the
    // explosion disc, 24 sparks and "ef073", "ef060", "ef061" (from size
    // 2.5 on also "ef803" and "ef078b").
    CDownHitEx(runtime_t& runtime, const float position[3], float size);

    // Below size 2.5 false at once. Otherwise a streak every 0.01 s while
    // the step began before 0.25 s; alive while the time is below 0.5 s.
    bool Update(double dt) override;

    float position[3];
    float size;
};

class CDirImpact final : public CEffect {
public:
    // The long cone from 0.5 size to 2 size along the direction, "ef073"
    // and "ef044". A cone whose cylinder cannot be built is left out.
    CDirImpact(runtime_t& runtime, const float position[3], const float direction[3], float size);

    // A tube with its ring every 0.07 s until four are made; a cone every
    // 0.04 s, false in the update that makes the eighth. A tube or cone
    // whose cylinder cannot be built ends the effect (false).
    bool Update(double dt) override;

    float position[3];
    float direction[3];
    float size;
    std::int32_t cones = 0;
    std::int32_t tubes = 0;
};

class CMolotov final : public CEffect {
public:
    // Holds "smoke_00" for its life; plays nothing.
    CMolotov(runtime_t& runtime, const float position[3], float sparkSize, float sparkSpeed,
             std::int32_t sparkCount, std::uint32_t smokeColour, std::uint32_t sparkColour,
             double sparkPeriod, double sparkLifetime, float smokeSize, float flameSize);
    ~CMolotov() override;

    // A smoke puff every 0.01 s; a hopping "ball_03" spark every spark
    // period until the count is made (none for period 0); with a flame
    // size above 0 a ground ring and a flame cone every 0.18 s until three
    // are made. Alive while the time is below 0.8 s.
    bool Update(double dt) override;

    CResourceHolder resources;
    float position[3];
    float smokeSize;
    float flameSize;
    std::int32_t flamesMade = 0;
    double sparkPeriod;
    double sparkLifetime;
    float sparkSize;
    float sparkSpeed;
    std::int32_t sparksMade = 0;
    std::int32_t sparkCount;
    std::uint32_t smokeColour;  // puffs, flame rings and flame cones
    std::uint32_t sparkColour;
};

}  // namespace efEffect

// Three rings of eight orange slash hits with impact rings round the point
// (radius size, 2 size, 3 size; 0.15, 0.3, 0.45 s late; the middle ring
// turned by π/8), one more at the point at once, then a CDownHitEx of half
// the size there. A size of 0 counts as 6.
void SpawnDownHitRingBurst(runtime_t& runtime, const float position[3], float size);

// Flashes, rings and sparks thrown off the ground: two "hit1" flashes, a
// spark fountain, three "circle_30" rings, ground streak sparks, 32
// "ball_02" sparks flying out, two flat cylinder rings; "ef061", "sb006"
// and "sb023".
void SpawnGroundSparkBurst(runtime_t& runtime, const float position[3], float size);

// One "smoke_00" puff of the molotov living `lifetime` from `startTime`:
// it drifts out up to `spread` × size, slows, turns back a little and
// rises faster and faster while it grows. Null when it does not register.
CBillboard* SpawnMolotovSmokePuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                  double lifetime, float size, double startTime, float spread,
                                  std::int32_t category);

// The three tiers of the fire bomb of size h, each after its sounds:
// small "ef063", "ef064"; medium adds "ef704"; large adds "ef703" and
// first makes two "circle_11" glows and a "circle_04" glow. Each returns
// its molotov.
efEffect::CMolotov* SpawnMolotovSmall(runtime_t& runtime, const float position[3], float h);
efEffect::CMolotov* SpawnMolotovMedium(runtime_t& runtime, const float position[3], float h);
efEffect::CMolotov* SpawnMolotovLarge(runtime_t& runtime, const float position[3], float h);

}  // namespace tavrin::effect
