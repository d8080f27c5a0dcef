#pragma once

// One-call spawners of particles: smoke puffs, spark fountains, ball bursts
// and the streak sparks of hits. Like the billboard spawners
// (spawn_billboards.h) they build, register and animate billboards on the
// caller's runtime, keep nothing and draw their random values from the
// runtime's presentation state in the order each function lists.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;
class CBillboard;

// A "smoke" puff in category 2 of half size s = size (0.4 + 0.2 u) that
// doubles and fades (in over 0.15, out from 0.7) over 0.7 + 0.2 U seconds,
// drifting at `velocity` units per second when given.
CBillboard* SpawnSmokeBillboard(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                float size, const float* velocity);
// Two smoke puffs, one size / 4 above the position and a smaller one beside
// it, both starting at `startTime` (negative: later). True.
bool SpawnSmokePuff(runtime_t& runtime, const float* velocity, double startTime,
                    const float position[3], std::uint32_t colour, float size);
// A "smoke" puff in category 5 thrown sideways at up to 5 size units per
// lifetime, slowing and rising (1.5 + 0.5 u) size over the lifetime.
CBillboard* SpawnSmokeBillboardAt(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                  float size, const float* velocityOffset, double lifetime);
// Three "smoke_00" puffs 120 degrees apart, thrown out and rising, living
// (0.8 + 0.4 U) / rate seconds from `startTime`. True.
bool SpawnSmokePuffTrio(runtime_t& runtime, const float position[3], std::uint32_t colour,
                        float size, const float* velocityOffset, double startTime, double rate);

// Sixteen "ball_03" sparks thrown up and out under gravity 20, then a shine
// of the size; all `delay` seconds late.
void SpawnSparkFountain(runtime_t& runtime, const float position[3], std::uint32_t colour,
                        float size, double delay);
// Sixteen "ball_03" sparks of the scale thrown out; their size takes the
// scale clamped to 1.5..4.5, their gravity -(33 - max(0, 10 (4 - scale))).
void SpawnBallBurst(runtime_t& runtime, const float position[3], std::uint32_t colour, float scale);

// Streak sparks: primitives in category 5 living 0.35 × lifetime that
// stretch while they fly inward along their direction, each starting up to
// 5 % of the lifetime late after `delay`. SpawnHitSparks makes twelve
// "hit2" sparks in every direction; SpawnBallStreaks `count` "ball_03"
// ones; SpawnHitSparksN `count` "hit2" sparks in the screen plane,
// SpawnHitSparksAt in the ground plane. A count below 1 makes nothing and
// draws nothing.
void SpawnHitSparks(runtime_t& runtime, const float position[3], std::uint32_t colour,
                    float thickness, float size, double lifetime, double delay);
void SpawnHitSparksN(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                     std::int32_t count, float thickness, double lifetime, double delay);
void SpawnHitSparksAt(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                      std::int32_t count, float thickness, double lifetime, double delay);
void SpawnBallStreaks(runtime_t& runtime, const float position[3], std::uint32_t colour,
                      float thickness, float size, std::int32_t count, double lifetime,
                      double delay);

}  // namespace tavrin::effect
