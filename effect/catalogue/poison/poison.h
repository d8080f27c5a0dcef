#pragma once

// The clouds over a battle unit when its status changes:
//
//   efEffect::CBatPoison    smoke triples sinking onto the unit, one per
//                           0.04 s while the time is below 0.6, then
//                           "bubble_00" sprites rising around it; 1.2 s
//   efEffect::CBatFailItem  smoke triples per 0.02 s and three sounds; 1.2 s
//   efEffect::CBatBlind     ten smoke bursts: one at its first update, then
//                           one in each step that passes a 0.1 s boundary
//
// and the poison spawns that combine them with sparkles, slash flashes,
// bubble fountains and smoke clouds. Each effect draws nothing itself
// (category 16), takes update group 2 inside the runtime's spawn scope and
// 1 outside it, draw mask 1, and registers itself as it is constructed; the
// registry deletes it when its update reports the end. Random values come
// from the runtime's presentation state in the order each function lists;
// a piece that its manager refuses is skipped and the counters still
// advance.
//
//   new efEffect::CBatPoison(runtime, position, 1.0f, 0.6f, 0xA032C832u,
//                            0x7832C832u, 5);
//   SpawnGreenBubbleFountain(runtime, position, 3.0f);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CBatPoison final : public CEffect {
public:
    // Holds "smoke_00" (left out when it does not load); plays nothing.
    CBatPoison(runtime_t& runtime, const float position[3], float size, float heightFactor,
               std::uint32_t smokeColour, std::uint32_t bubbleColour, std::int32_t bubbleLayer);
    ~CBatPoison() override;

    // Per 0.04 s: a smoke triple while the time (after this step) is below
    // 0.6, a bubble from 0.6 on. Alive while the time is below 1.2.
    bool Update(double dt) override;

    static constexpr double kPeriod = 0.04;
    static constexpr double kSmokeEnd = 0.6;
    static constexpr double kEnd = 1.2;

    CResourceHolder resources;  // "smoke_00"
    float position[3];
    float size;          // A
    float heightFactor;  // B: scales every vertical offset
    std::uint32_t smokeColour;
    std::uint32_t bubbleColour;
    std::int32_t bubbleLayer;
};

class CBatFailItem final : public CEffect {
public:
    // The second colour is taken and not used.
    CBatFailItem(runtime_t& runtime, const float position[3], float size, float heightFactor,
                 std::uint32_t colour, std::uint32_t secondColour);

    // "ef072", "ef103" and "ef098" at the 0.01 s mark; a smoke triple per
    // 0.02 s. Alive while the time is below 1.2.
    bool Update(double dt) override;

    static constexpr double kPeriod = 0.02;
    static constexpr double kSoundMark = 0.01;
    static constexpr double kEnd = 1.2;

    float position[3];
    float size;
    float heightFactor;
    std::uint32_t colour;
};

class CBatBlind final : public CEffect {
public:
    CBatBlind(runtime_t& runtime, const float position[3], float size, std::uint32_t colour);

    // A burst (SpawnBubbleFountain with no bubbles) at the first update and
    // in every later step that passes a 0.1 s boundary, once per step
    // however many it passes; false in the update that makes the tenth.
    bool Update(double dt) override;

    static constexpr double kPeriod = 0.1;
    static constexpr std::int32_t kBursts = 10;

    float position[3];
    float size;
    std::uint32_t colour;
    std::int32_t bursts = 0;
};

}  // namespace efEffect

// One smoke triple (SpawnSmokePuffTrio) of size A around the point, its
// vertical offsets scaled by B: draws a direction (two draws) and three
// values.
void SpawnPoisonSmoke(runtime_t& runtime, const float position[3], float size, float heightFactor,
                      std::uint32_t colour);

// A green cloud of size s / 3 (bubbles in category 5), "ef072", "ef807z".
void SpawnGreenPoison(runtime_t& runtime, const float position[3], float scale);
// The green cloud, sparkles of 0.6 s, "ef098".
void SpawnGreenPoisonSparkle(runtime_t& runtime, const float position[3], float scale);
// With s' = 0.6 s + 2: the green cloud and sparkles of s', "ef098", a green
// smoke cloud 0.25 s' up started 0.4 s into its life, "ef098".
void SpawnGreenPoisonCloud(runtime_t& runtime, const float position[3], float scale);
// Green slash flashes, streaks and sparks 1.4 s up, "sb020", "sb023", then
// the pieces of SpawnGreenPoisonCloud.
void SpawnPoisonStrike(runtime_t& runtime, const float position[3], float scale);
// `count` bubbles (none for a count below 1) on a spiral widening with the
// index, 0.02 s apart; a smoke puff pair; four smoke clouds started 0.4 s
// into their life.
void SpawnBubbleFountain(runtime_t& runtime, const float position[3], float scale,
                         std::uint32_t colour, std::int32_t count);
// Sixty green bubbles, "ef072", "ef807z", "ef098", "ef077b".
void SpawnGreenBubbleFountain(runtime_t& runtime, const float position[3], float scale);

}  // namespace tavrin::effect
