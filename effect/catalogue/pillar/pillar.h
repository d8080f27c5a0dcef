#pragma once

// Piercing hits, whirling sword attacks and charged lightning pillars:
//
//   efEffect::CSkillHit10    a 0.35 s piercing impact along an axis: red
//                            cones at the tip, a train of blue cones and red
//                            discs, wind swirls, spark motes and rising base
//                            rings
//   efEffect::CRotateAttack  two flame cones spinning opposite ways with a
//                            rotating hit ring and a stream of hit sparks
//   efEffect::CSwordSkill    a forward thrust: three oval flame pulses with
//                            glowing discs, rising shards and, optionally,
//                            three lightning arcs over the blade
//   efEffect::CRurevSkill7   a lightning pillar (orange or blue-violet) with
//                            rising cone shells, optionally started late
//   efEffect::CHoumeizan     the larger blue-violet pillar with shells,
//                            ground rings and crackles of radial bolts
//
// and the spawns that compose them with glows and sounds. Each effect draws
// nothing itself (category 16), takes update group 2 inside the runtime's
// spawn scope and 1 outside it, draw mask 1, and registers itself as it is
// constructed; the registry deletes it when its update reports the end.
// Random values come from the runtime's presentation state in the order
// each function lists. A piece that its manager refuses is skipped and its
// counters still advance.
//
//   SpawnSkillHit10(runtime, position, 1.0f, 0.0);
//   new efEffect::CRurevSkill7(runtime, position, 6.0f, true, 0.0);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CSkillHit10 final : public CEffect {
public:
    // Reach 12 × size.
    CSkillHit10(runtime_t& runtime, const float position[3], const float axis[3], bool sounds,
                float size);

    // The tip cones (and the five impact sounds) at the 0.01 s mark; the
    // cone train per 0.08 s, wind swirls per 0.015 s, base rings per 0.08 s
    // while the time is below 0.3, eight spark motes per 0.045 s. The k-th
    // piece of a batch sits at the path fraction min(0.35, t - dt + c k) /
    // 0.35 with the stream's own offset c. A train cone or base ring whose
    // cylinder cannot be built ends the effect at once; otherwise alive
    // while the time is below 0.35.
    bool Update(double dt) override;

    float position[3];
    float axis[3];
    float reach;
    float size;
    bool sounds;
};

class CRotateAttack final : public CEffect {
public:
    // Makes at once the two swirl cones (tall: radius s, height 1.5 s,
    // turning +4π per second of duration; wide: radius 1.5 s, height s,
    // turning -4π per second) and a rotating hit ring of `ringSize` living
    // the duration less 0.3 s.
    CRotateAttack(runtime_t& runtime, const float position[3], std::uint32_t sparkColour,
                  std::uint32_t coneColour, std::uint32_t ringColour, double duration, float size,
                  float ringSize);

    // Hit sparks per 0.1 s; alive while the time is below the duration less
    // 0.3 s.
    bool Update(double dt) override;

    double duration;
    float position[3];
    float size;
    std::uint32_t sparkColour;
};

class CSwordSkill final : public CEffect {
public:
    // The thrust points along (sin angle, 0, cos angle). Plays "ef908",
    // "ef933" and "ef060".
    CSwordSkill(runtime_t& runtime, const float position[3], float angle, bool lightning,
                float size, float secondSize);

    // Flame pulses per 0.1 s (three in all), shards per 0.02 s from 0.1 s,
    // the lightning arcs at the 0.1 s mark; alive while the time is below
    // 0.6. Sizes along the thrust are s - 2 as they come (negative below 2).
    bool Update(double dt) override;

    float position[3];
    float size;
    float secondSize;
    float angle;
    bool lightning;
    std::int32_t pulseCount = 0;
};

class CRurevSkill7 final : public CEffect {
public:
    // Builds the pillar, the delay glow (for a delay above 0) and the six
    // sounds, every child `delay` seconds late. Variant false: orange with
    // "thunder_04" bolts; true: blue-violet with the bolts' own texture.
    //
    // Mended: a NaN or infinite delay held the children back for ever; it
    // is read as 0.
    CRurevSkill7(runtime_t& runtime, const float position[3], float size, bool variant,
                 double delay);

    // The start rings at the 0.01 s mark, a cone shell per 0.1 s; false in
    // the step that makes the ninth shell.
    bool Update(double dt) override;

    double lifetime = 1.3;
    float position[3];
    float size;
    bool variant;
    std::uint32_t shellCount = 0;
    std::uint8_t depthTest = 0;
};

class CHoumeizan final : public CEffect {
public:
    // Builds the pillar, three rings and seven sounds.
    CHoumeizan(runtime_t& runtime, const float position[3], float size);

    // A cone shell with its ground ring per 0.08 s, a crackle per 0.02 s in
    // the plane facing the camera; false in the step that makes the
    // twentieth crackle.
    bool Update(double dt) override;

    double lifetime = 1.0;
    float position[3];
    float size;
    std::uint32_t crackleCount = 0;
};

}  // namespace efEffect

// A spark mote: a "ball_05" or "ball_03" billboard at `point` flying
// `distance` × (0.8 .. 1.2) in a random direction, invisible until its
// first update. The colour's alpha is not used.
void SpawnSkillHitMote(runtime_t& runtime, const float point[3], std::uint32_t colour,
                       double lifetime, float distance, float size, bool depthTest);
// Two white glows and a piercing hit of size 0.1 a, all `delay` late.
void SpawnSkillHit10(runtime_t& runtime, const float position[3], float size, double delay);
// A hit in the centre and six 0.3 s later on a ring of radius a, with
// sounds and glows; the last glow made.
CPrimitive* SpawnSkillHit10Ring(runtime_t& runtime, const float position[3], float size);
// A hit in the centre and three pairs 5, 10 and 15 units to the sides,
// each pair 0.15 s later and smaller.
void SpawnSkillHit10Cross(runtime_t& runtime, const float position[3], float size);

// One spinning cone standing on its tip, of radius r and height h, turning
// by `turn` radians over `lifetime`.
void SpawnSwirlCylinder(runtime_t& runtime, const float position[3], std::uint32_t colour,
                        float radius, float height, float turn, double lifetime);
// Glows, a whirling attack of 1.3 s and its sounds.
void SpawnRotateAttack(runtime_t& runtime, const float position[3], float size);
// SpawnRotateAttack and a second, smaller whirl with a wider ring.
void SpawnRotateAttackDouble(runtime_t& runtime, const float position[3], float size);

// A delay taken from a request value: NaN and infinities read as 0.
double DelayFromValue(double value);

}  // namespace tavrin::effect
