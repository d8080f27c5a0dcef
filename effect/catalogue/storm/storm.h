#pragma once

// The fire storm, the directional cone bursts and the sword's beam pillar
// with its slashes:
//
//   efEffect::CFireStorm     a column of fire winding up from a ground point:
//                            three ground rings, a climbing spiral of wind
//                            swirls, rising smoke and six flame pillars
//   efEffect::CGodPower      cone shells converging on a point, then a burst
//                            of streaks, a thrust hit, 24 rainbow sparks
//                            and three cone rings along a direction
//   efEffect::CAzusaSkill7   a fire beam along a direction: pairs of cone
//                            shells and flame tongues for ten steps
//   efEffect::CSwordSkill04  a camera-facing beam of light with orange rings
//                            at its foot, rising tube shells and red smoke
//
// and the spawns that build them or compose them with flashes, streaks and
// sounds. Each effect draws nothing itself (category 16), takes update
// group 2 inside the runtime's spawn scope and 1 outside it, draw mask 1,
// and registers itself as it is constructed; the registry deletes it when
// its update reports the end. Random values come from the runtime's
// presentation state in the order each function lists. A piece that its
// manager refuses (or whose mesh cannot be built) is skipped and the
// counters still advance, unless a function says otherwise.
//
//   new efEffect::CFireStorm(runtime, position, false, 1.6f);
//   SpawnSlashFlashes(runtime, position, 0x8CDC4669u, 2.0f, 0.5f, 0xC8DC4669u);
//
// User-interface thread only.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;
class CBillboard;

namespace efEffect {

class CFireStorm final : public CEffect {
public:
    // Of radius R = 6 s and height H = 12 s; orange, or blue. The swirl
    // limit is trunc(3 H) in single precision.
    //
    // Mended: a scale that is not a finite number, or below 0, gave a swirl
    // limit that the count never meets (swirls in every step) or one of
    // about 2^31 (a storm that all but never ends); such a scale makes a
    // storm of no size, limit 0.
    CFireStorm(runtime_t& runtime, const float position[3], bool blue, float scale);

    // The opening rings and six sounds in the first update; five swirl sets
    // per 0.02 s until the limit, three smoke puffs per 0.02 s, a flame
    // pillar per 0.1 s up to six (a step past a limit drops the rest of its
    // batch). Alive while the time is below limit × 0.02 / 5 + 0.4.
    bool Update(double dt) override;

    float position[3];
    float scale;
    float radius;
    float height;
    std::int32_t swirlCount = 0;
    std::int32_t swirlLimit;
    std::int32_t pillarCount = 0;
    bool blue;
    bool started = false;
};

class CGodPower final : public CEffect {
public:
    // Charge time 0.15 × shellCount; `shellCount` cone shells drifting
    // forward along the normalised direction, shell i (with its sounds
    // "ef109" and "ef70z") 0.15 i s late. A shell whose mesh cannot be
    // built is left out with its sounds.
    CGodPower(runtime_t& runtime, const float position[3], const float direction[3],
              std::int32_t shellCount, float size);

    // Waits for the charge time; in the step that reaches it the streak
    // burst, a thrust hit and six sounds; then a spark per 0.02 s (24, their
    // colours from a table of 12) and a cone ring per 0.1 s (3) coming back
    // to the point. False when both are out.
    //
    // Mended: with no shells the charge time is 0 and the burst, whose step
    // is the one that crosses the charge time, never came; it comes in the
    // first update.
    bool Update(double dt) override;

    double chargeTime;
    float position[3];
    float direction[3];
    float size;
    std::int32_t sparkCount = 0;
    std::int32_t ringCount = 0;
    bool burst = false;
};

class CAzusaSkill7 final : public CEffect {
public:
    // A graded cone shell shooting forward from P + D × 0.5 size (none when
    // its mesh cannot be built) and six sounds. `direction` is used as
    // passed (a unit vector); the turn M takes (0, 1, 0) onto it.
    CAzusaSkill7(runtime_t& runtime, const float position[3], const float direction[3], float size);

    // A flame tongue per 0.01 s; a pair of shells per 0.02 s, the pair c
    // at P + D × (c + 2) × size / 10. False in the step of the tenth pair,
    // or at once when a pair's shell cannot be built.
    bool Update(double dt) override;

    float position[3];
    float direction[3];
    float size;
    std::int32_t stepCount = 0;
    D3DXMATRIX turn;
};

class CSwordSkill04 final : public CEffect {
public:
    // The beam ("beam_02", 40 high, s / 4 wide at full size, its texture
    // scrolling), three "ball_02" rings of s × 1.2^i and eight sounds; beam
    // and rings live 1 s.
    //
    // Mended: at size 0 the beam has no width and its texture an infinite
    // height (20 / 0); no such beam is made. Rings, shells and smoke stay.
    CSwordSkill04(runtime_t& runtime, const float position[3], float size);

    // A tube shell per 0.1 s and false in the step of the sixth; a red
    // smoke puff per 0.01 s.
    bool Update(double dt) override;

    double duration = 1.0;
    float position[3];
    float size;
    std::int32_t shellCount = 0;
};

}  // namespace efEffect

// A "smoke_00" billboard in category 5 at `position` of size s' = (0.4 +
// 0.2 u) × size, rising linearly by `rise` while it grows to (2.4 s',
// 2.4 s' × stretch); its alpha rises over the first 0.2 of the lifetime
// and falls from 0.6. The billboard (callers may set its age for a
// delay), or null when it did not register.
CBillboard* SpawnRisingSmoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                             double lifetime, float size, float rise, float stretch);

// A "ball_05" flame of width 2 W at `position` shooting up to `height`
// while it narrows to nothing, and eight "ball_02" sparks thrown up that
// fall back under gravity.
void SpawnFlamePillar(runtime_t& runtime, const float position[3], bool blue, float width,
                      float height, double lifetime);

// An orange storm of scale size / 7.
efEffect::CFireStorm* SpawnFireStormScaled(runtime_t& runtime, const float position[3], float size);

// Glow rings, 256 sparks along five times the size (every eighth with a
// flame smoke puff when `smoke` is set) and a CAzusaSkill7 of five times
// the size along (sin angle, 0, cos angle). A size of 0 is taken as 6.
void SpawnAzusaSkill7(runtime_t& runtime, const float position[3], bool smoke, float angle,
                      float size);

// Three hit flashes along a slash line in the camera's upright plane, at P
// - r W, P and P + r W (r = 0.6 size), of sizes 1.1, 0.8 and 0.6 × size,
// 0, 0.025 and 0.05 s late. The spacing of the flashes (0.025 s).
//
// Mended: a camera looking straight down has no horizontal direction; the
// slash plane is then the one facing (0, 0, 1).
double SpawnSlashFlashes(runtime_t& runtime, const float position[3], std::uint32_t streakColour,
                         float size, float angle, std::uint32_t coreColour);

// A four-armed spiral of flame smoke opening in the camera plane (its turn
// by the sign of cos angle), the slash flashes, streaks, sparks and four
// sounds.
void SpawnSpiralSlash(runtime_t& runtime, const float position[3], float size, float angle);

// The tenth skill hit with two grey smoke clouds started 0.2 s into their
// life.
void SpawnSkillHit10Smoke(runtime_t& runtime, const float position[3], float size);

}  // namespace tavrin::effect
