#pragma once

// The emitters: effects that draw nothing themselves but make billboards
// while they live, and the builders that combine them.
//
//   efEffect::CConcentrate  light streaks flying out from a point
//   efEffect::CSmoke        a ring of smoke puffs that spreads and rises
//   efEffect::CSmokeBall    a ball of grey smoke that gathers and rises
//   efEffect::CExplode      "explo_00" puffs filling a disc or a sphere
//
// Each is built in category 16 (never drawn), update group 2 inside the
// runtime's spawn scope and 1 outside it, draw mask 1, time 0, registered
// as it is constructed; the registry deletes it when its update reports
// the end, and what it made lives on to its own end. Each emits by its
// period through EmissionCount (emission.h) and draws its random values
// from the runtime's presentation state in the order its update lists.
//
//   new efEffect::CExplode(runtime, position, 1.3f, 0.0f, 4.0f, 1,
//                          0x8CC85032u, 1, 0, 0.5);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// Streaks in `category` around the position, one every `period` seconds
// until `lifetime`: each lives 0.5 + 0.4 u s at a random angle, (200 + x mod
// 55) / 255 of the colour's alpha, growing along CurveRoot2 to
// ((0.5 + 0.5 u) width, (0.5 + 0.5 u) length) with its pivot beyond the
// centre, so it flies outward; "ball_03" or "ball_05" by one random bit.
class CConcentrate final : public CEffect {
public:
    CConcentrate(runtime_t& runtime, const float position[3], float length, float width,
                 std::uint32_t colour, std::int32_t category, double lifetime, double period);
    ~CConcentrate() override;

    // False once the time reaches the lifetime.
    bool Update(double dt) override;

    CResourceHolder resources;  // "ball_03", "ball_05"
    double lifetime;
    double period;
    float position[3];
    float length;
    float width;
    std::uint32_t colour;
    std::int32_t category_of_streaks;
};

// "smoke" puffs in category 2 on a ring growing from startRadius to
// endRadius over 0.6 s, thrown outward (plus `drift`), braking and
// lifting, darkening toward their end; one every `period` seconds for
// 0.6 s of the effect's time.
class CSmoke final : public CEffect {
public:
    CSmoke(runtime_t& runtime, const float position[3], float spread, float startRadius,
           float endRadius, std::uint32_t colour, const float* drift, double period);
    ~CSmoke() override;

    // False once the time reaches 0.6 s.
    bool Update(double dt) override;

    CResourceHolder resources;  // "smoke"
    float position[3];
    float spread;
    double period;
    float startRadius;
    float endRadius;
    std::uint32_t colour;
    std::uint32_t alpha;  // the colour's alpha byte
    std::uint8_t hasDrift;
    float drift[3] = {0.0f, 0.0f, 0.0f};
};

// Smoke trios (SpawnSmokePuffTrio) within 4 units of the position drawn
// in toward it and rising, one every 0.02 / rate s, light and dark grey in
// turn, for 1 / rate s. Plays "ef072".
class CSmokeBall final : public CEffect {
public:
    CSmokeBall(runtime_t& runtime, const float position[3], double rate);
    ~CSmokeBall() override;

    // False once the time reaches 1 / rate.
    bool Update(double dt) override;

    static constexpr std::uint32_t kLight = 0xF0F0F0u;
    static constexpr std::uint32_t kDark = 0xB4B4B4u;

    CResourceHolder resources;  // "smoke_00"
    float position[3];
    std::uint8_t toggle = 0;
    double rate;
};

// "explo_00" puffs, four per period (0.05 s spherical, 0.1 s flat): with
// endRadius FLT_MAX spread evenly over the disc or ball of startRadius,
// otherwise on a radius growing from startRadius to endRadius over the
// lifetime. The puffs take `mask` as their draw mask (and update group,
// outside the spawn scope) and `depth` as their depth test.
class CExplode final : public CEffect {
public:
    CExplode(runtime_t& runtime, const float position[3], float puffSize, float startRadius,
             float endRadius, std::uint8_t spherical, std::uint32_t colour, std::uint32_t mask,
             std::uint8_t depth, double lifetime);
    ~CExplode() override;

    // A lifetime of 0 ends at once; otherwise never before the first
    // puff, then false once the time reaches the lifetime.
    bool Update(double dt) override;

    CResourceHolder resources;  // "explo_00"
    double lifetime;
    float position[3];
    float puffSize;
    float startRadius;
    float endRadius;  // 3.4028235e38: the fixed-radius mode
    std::uint8_t spherical;
    std::uint32_t colour;
    std::uint32_t mask;
    std::uint32_t count = 0;  // puffs emitted so far
    double period;
    std::uint8_t depth;
};

// One puff of `explode` at `point`; the count grows even when the puff
// does not register.
void ExplodeEmitPuff(CExplode& explode, const float point[3]);

}  // namespace efEffect

// A smoke ring of `size` with no drift, period 0.012 s, started at 0.2 s:
// it emits for 0.4 s from a third of its radius growth.
efEffect::CSmoke* SpawnSmokeRingQuick(runtime_t& runtime, const float position[3],
                                      std::uint32_t colour, float size);

// A smoke ring of `size` size / 4 above the position, period 0.015 s,
// drifting, its time set to `startTime`. True.
bool SpawnSmokeRingRaised(runtime_t& runtime, const float position[3], std::uint32_t colour,
                          float size, const float* drift, double startTime);

// Two flat fading rings 0.07 s apart, two quick white smoke rings, a flat
// explosion of puff size 0.7 size (held to 3.8..6.5) growing to `size`,
// and "ef060", "ef061".
void SpawnBigExplosion(runtime_t& runtime, const float position[3], std::uint32_t colour,
                       float size);

}  // namespace tavrin::effect
