#pragma once

// Charged spark balls, knife slashes and whirl blows:
//
//   SpawnSparkBall ...       a ball of sparks bursting at a point: a streak
//                            of three "spark_ball" quads shooting through it
//                            in a screen direction, two glowing ring models,
//                            two "hit1" flashes, hit sparks, optional ground
//                            rings and sounds, with the variant's extra (a
//                            lightning burst, a smoke spiral or ice shards)
//   efEffect::CKnifeSkill    three thin "ball_03" streaks along a slash line
//                            0.04 s apart
//   SpawnKnifeSlash ...      the knife hits built around it: rings,
//                            flashes, spark sprays and glowing motes
//   efEffect::CRotateBlow    a whirl: two counter-rotating cylinder shells,
//                            ground rings and smoke, then rising wind swirls
//                            and, for its first half, spark streaks
//   efEffect::CSkillHit1     a one-step ring hit facing the camera
//
// The effects draw nothing themselves (category 16), take update group 2
// inside the runtime's spawn scope and 1 outside it, draw mask 1, and
// register themselves as they are constructed; the registry deletes them
// when their update reports the end. The spawns keep nothing. Random values
// come from the runtime's presentation state in the order each function
// lists. A piece that its manager refuses (or whose mesh cannot be built)
// is skipped and the rest is still made.
//
//   SpawnSparkBall(runtime, position, 1.0f, 30.0f, 1.0f, true, 3.0f, 0.0f, true, 4, 0.0);
//   new efEffect::CRotateBlow(runtime, position, true, 0.9, 1.0f, 3.0f);
//
// User-interface thread only.

#include <cfloat>
#include <cstdint>

#include "base/math/d3dx_math.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

// The angle that gives a spark ball no direction (and so no streak).
inline constexpr float kNoDirection = FLT_MAX;

// The burst's streak angle: degrees below 0 are brought up by 360 once,
// then a negative mirror turns A into 360 - A; the result in radians.
float SparkBallAngle(float degrees, float mirror);

// The camera frame: the rotation that turns forward (0, 0, 1) and up
// (0, 1, 0) into the device camera's forward and up; the identity without
// a device owner.
D3DXMATRIX CameraFrame(runtime_t& runtime);

// The spark ball: angle and mirror in degrees as SparkBallAngle takes them
// (kNoDirection: no streak, everything after still 0.1 s late); a
// lightning value above 0 adds a lightning burst of the size; element 3 is
// green, every other element yellow; everything `delay` seconds late.
void SpawnSparkBall(runtime_t& runtime, const float position[3], float size, float angle,
                    float mirror, bool extraSounds, float trailFactor, float lightning, bool rings,
                    std::int32_t element, double delay);
// Red (blue with blueVariant) and always streaked; a spiral radius above 0
// adds a smoke spiral of that radius.
void SpawnSparkBallSpiral(runtime_t& runtime, const float position[3], float size, float angle,
                          float mirror, bool extraSounds, float trailFactor, float spiralRadius,
                          bool rings, bool blueVariant);
// Ice colours and sounds; an iceShards value above 0 adds a shard burst.
void SpawnIceSparkBall(runtime_t& runtime, const float position[3], float size, float angle,
                       float mirror, bool extraSounds, float trailFactor, float iceShards,
                       bool rings);
// The red spiral ball with fixed extras: small (no extra sounds, trail 1,
// no spiral, no rings), medium (extra sounds, trail 1.4, spiral 1.5 size),
// large (extra sounds, trail 3, spiral 2 size, rings).
void SpawnSparkBallSmall(runtime_t& runtime, const float position[3], float size, float angle,
                         float mirror);
void SpawnSparkBallMedium(runtime_t& runtime, const float position[3], float size, float angle,
                          float mirror);
void SpawnSparkBallLarge(runtime_t& runtime, const float position[3], float size, float angle,
                         float mirror);
// A large undirected ball with lightning, two blast hits of 0.6 size and
// three sounds.
void SpawnSparkBallBlast(runtime_t& runtime, const float position[3], float size);

// Four arms of forty flame puffs opening from the position to `radius` over
// 0.5 s while turning half a turn in the camera plane, `delay` seconds
// late; the turn goes the other way when the camera frame turns the
// direction of `angle` (radians) downward.
void SpawnSmokeSpiral(runtime_t& runtime, const float position[3], float size, float angle,
                      std::uint32_t colour, float radius, double delay);
// The same spiral turning by `turn` half turns (+1 or -1) whatever the
// camera: the puff k of ring l (f = l / 40) at the angle k π / 2 + turn f π
// in the camera plane, f × radius out, 0.5 f + delay seconds late.
void SpawnSmokeSpiralTurned(runtime_t& runtime, const float position[3], float size, float turn,
                            std::uint32_t colour, float radius, double delay);
// Twelve "ice_01" shards flying out in the vertical x-y plane.
void SpawnIceShardBurst(runtime_t& runtime, const float position[3], float size, double delay);
// Thirty "thunder_04" runs to random points 2 size away, each started up to
// 0.3 s late plus max(0, delay - delayCut).
void SpawnLightningBurst(runtime_t& runtime, const float position[3], float size, double delay,
                         double delayCut);

namespace efEffect {

class CKnifeSkill final : public CEffect {
public:
    CKnifeSkill(runtime_t& runtime, const float position[3], float length, std::uint32_t colour,
                float rotation, float widthFactor);

    // A streak per 0.04 s from (0, L / 20 k) to (L, 0); false at once in
    // the step that makes the third.
    bool Update(double dt) override;

    float position[3];
    float length;
    std::uint32_t colour;
    float rotation;
    float widthFactor;
    std::int32_t streakCount = 0;
};

class CRotateBlow final : public CEffect {
public:
    // Makes at once the two shells (scale h), two ground rings (8 r) and a
    // smoke cloud (4 r) started 0.2 s into its life.
    CRotateBlow(runtime_t& runtime, const float position[3], bool blue, double duration,
                float streakSize, float swirlSize);

    // Wind swirls per 0.025 s rising with the progress (none at time 0),
    // spark streaks per 0.01 s while the step starts before half the
    // duration; alive while the time is below the duration less 0.3 s.
    bool Update(double dt) override;

    double duration;
    float position[3];
    float streakSize;
    float swirlSize;
    std::uint32_t colour;
    bool blue;
};

class CSkillHit1 final : public CEffect {
public:
    // S = 7 scale; a scale of 2.5 or more adds a ring model of 30 scale.
    CSkillHit1(runtime_t& runtime, const float position[3], float scale);

    // Makes everything in its first step and ends: two camera-facing
    // annuli, a "circle_18" flash, ten motes and five spikes. An annulus
    // whose mesh cannot be built ends the step before the rest.
    bool Update(double dt) override;

    float position[3];
    float size;
    std::uint32_t colour = 0xC8C83232u;
    std::uint32_t moteColour = 0x00C86432u;
};

}  // namespace efEffect

// Rings, flashes, hit sparks, a knife streak of 6 size and two sounds. The
// rings take half the colour's alpha byte, the flashes 4 floor(A / 5), the
// streak 3 floor(A / 5).
void SpawnKnifeSlash(runtime_t& runtime, const float position[3], float size, std::uint32_t colour);
void SpawnKnifeSlashBlue(runtime_t& runtime, const float position[3], float size);
// A spark fountain, three rings, 24 hit sparks, 32 motes and a knife streak
// of `slashLength` turned by `slashRotation` (radians).
void SpawnKnifeBurst(runtime_t& runtime, const float position[3], float size, float slashLength,
                     float slashRotation, std::uint32_t colour);
// The knife burst in blue without its streak, `delay` seconds late.
void SpawnSparkSplash(runtime_t& runtime, const float position[3], float size, double delay);
// Rings, four sounds and a knife burst with a streak of 7.5 size.
void SpawnKnifeStrike(runtime_t& runtime, const float position[3], float size, float slashRotation,
                      std::uint32_t colour);
// The strike at `angle` degrees (below 0 brought up by 360, mirrored to
// 360 - angle for a negative mirror) in blue or orange.
void SpawnKnifeStrikeBlue(runtime_t& runtime, const float position[3], float size, float angle,
                          float mirror);
void SpawnKnifeStrikeOrange(runtime_t& runtime, const float position[3], float size, float angle,
                            float mirror);
// Twelve rings, four white ones, two blast hits of 0.6 size and six sounds.
void SpawnRingBlast(runtime_t& runtime, const float position[3], float size);
// The ring blast's rings, two knife bursts across and six sounds.
void SpawnKnifeDoubleStrike(runtime_t& runtime, const float position[3], float size);

// Glows, a blue whirl of 0.9 s (streaks of size / 3, shells of size) and
// its sounds.
void SpawnRotateBlow(runtime_t& runtime, const float position[3], float size);

}  // namespace tavrin::effect
