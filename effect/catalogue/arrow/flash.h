#pragma once

// Flashes, sheets and bursts put on the screen in one call: a cross-shaped
// flash, two animated explosion sheets, an eruption of fire with sparks or
// stone debris, thrown debris, a flat floor ring, a four-pointed star flash
// and light gathering into a point. Each helper builds its billboards (or
// the shared emitters) on the caller's runtime, registers them, sets their
// textures by key and their tracks, and keeps nothing. Random values come
// from the runtime's presentation state in the order each function lists.
//
//   SpawnStarFlash(runtime, position, 0xC8FFFFFFu, 2.0f);
//
// A billboard that does not register (a category without a batch manager)
// is skipped; the others are still made.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;
class CPrimitive;

// sqrt(t / 0.15) below 0.15, 1 below 0.6, then 1 - (t - 0.6) / 0.4: a
// quick rise, a hold and a linear fall to 0 at t = 1.
float CurveRiseHoldFall_15_60(double t);

// A "cross_01" cross of the colour growing to (size, size) at half its
// lifetime and shrinking back, turned by `rotation`, over a "circle_01"
// glow of 0.3 size growing to 0.4 size at a third of the colour's alpha.
// Both in category 5 without the depth test, fading in over the first 10 %
// and out from 60 %, `delay` seconds late.
void SpawnCrossFlash(runtime_t& runtime, const float position[3], std::uint32_t colour,
                     double lifetime, float size, float rotation, double delay);

// Two "explo_16" sheets of 16 frames (4 × 4, the last frame held) of half
// size `size` in 0xA0FFFFFF, one in category 2 and one in 5. `startTime`
// is 0 or a negative delay.
void SpawnExplosionSprites(runtime_t& runtime, const float position[3], bool depthTest,
                           double lifetime, float size, double startTime);

// A "ball_05" column narrowing while it rises to `height`, a "circle_02"
// ground glow, and with mode 0 eight thrown "ball_02" sparks and a
// "circle_10" flash; any other mode throws two lots of eight "stone_01"
// stones and sets off a flat explosion. True.
bool SpawnEruption(runtime_t& runtime, const float position[3], std::int32_t mode, bool depthTest,
                   double lifetime, float size, float height);

// `count` particles of the texture `key` thrown out from within `radius` of
// the position, up by about `lift` per second, falling back at 2 lift per
// second², each of a random size, turn and alpha (0.7 to 1.3 times the
// colour's, at most 255), `delay` seconds late. True (nothing for a count
// of 0 or below).
bool SpawnThrownDebris(runtime_t& runtime, const char16_t* key, const float position[3],
                       float radius, float lift, float size, std::uint32_t colour,
                       std::int32_t category, std::int32_t count, bool depthTest, double delay);

// A "circle_18" ring lying flat on the ground (depth-tested), growing
// linearly from `size` to `targetSize`.
void SpawnFloorRing(runtime_t& runtime, const float position[3], double lifetime, float size,
                    float targetSize, std::uint32_t colour, std::int32_t category);

// A four-pointed star: a "cross_01" cross and two "shine_00" rays turned
// by ±45°, a "circle_01" glow and a late "ring00" ring, sized by
// CurveRiseHoldFall_15_60. Plays "ef906".
void SpawnStarFlash(runtime_t& runtime, const float position[3], std::uint32_t colour, float size);

// Light gathering into the point in the colour of `colourIndex` (1 red, 2
// blue, 3 green, 4 yellow, 5 violet, 6 orange, others white): three pairs of
// "circle_04" glows 0.06 s apart and three concentrating streak emitters.
// Plays "ef906" at 88 and "ef802".
void SpawnChargeGather(runtime_t& runtime, const float position[3], std::int32_t colourIndex);

// An arrow charged to level 2 (the large one to 3) from `from` to `to` in
// `lifetime` seconds, with a burst of four "hit1" flashes and three glows
// at the start along the shot. The last glow, or null.
CPrimitive* SpawnArrowHit(runtime_t& runtime, bool energy, double lifetime, const float from[3],
                          const float to[3], float size);
CPrimitive* SpawnArrowHitLarge(runtime_t& runtime, bool energy, double lifetime,
                               const float from[3], const float to[3], float size);

// Arrows flying in `lifetime` seconds over an arc `arcHeight` above the
// midpoint: impact levels 1, 2 and 3 (with streaks, and a spark ball
// instead of the impact when `burst`), and an energy bolt of level 1.
void SpawnArrowShot1(runtime_t& runtime, const float from[3], const float to[3], float arcHeight,
                     float size, double lifetime);
void SpawnArrowShot2(runtime_t& runtime, const float from[3], const float to[3], float arcHeight,
                     float size, double lifetime);
void SpawnArrowShot3(runtime_t& runtime, bool burst, double lifetime, const float from[3],
                     const float to[3], float arcHeight, float size);
void SpawnEnergyArrowShot(runtime_t& runtime, const float from[3], const float to[3],
                          float arcHeight, float size, double lifetime);

// 24 "spark_ball" streaks flying out from the position in every screen
// direction, each up to 0.2 s late, of the colour's RGB (white for 0) and
// an alpha from 160 to 239.
void SpawnSparkStreakBurst(runtime_t& runtime, const float position[3], float size,
                           std::uint32_t colour);
// The same burst, with the arguments in the order its other callers give
// them.
void SpawnSparkBallBurst(runtime_t& runtime, const float position[3], std::uint32_t colour,
                         float size);

// The colour SpawnChargeGather takes for `colourIndex`.
std::uint32_t ChargeGatherColour(std::int32_t colourIndex);

// A spark flare, an impact ring and maple leaves falling, all of 0.7 size
// but the leaves (of the size).
void SpawnMapleHit(runtime_t& runtime, const float position[3], float size);

}  // namespace tavrin::effect
