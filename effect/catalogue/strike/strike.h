#pragma once

// Strikes:
//
//   efEffect::CCriticalHit  a concentrating glow, then two slanted strikes
//                           (at 0.01 s and 0.15 s) that follow the camera,
//                           each a streak, a disc, three flashes and a
//                           spark spray; ends with its second strike
//   efEffect::CLaser        a scrolling beam along a ground direction with
//                           rings and flame cylinders at its source every
//                           0.05 s until 0.9 of its duration
//   efEffect::CLastCurse    six seconds of its own doubled clock: motes
//                           gather into an orb, dark streaks rise, three
//                           contracting rings, a burst and a screen fade
//   efEffect::CQuillStrike  a field model dropped from 25 above, squashed
//                           on landing with smoke and rings, faded out
//
// Beside them the spark spray and the ground burst, which only spawn. Each
// effect takes update group 2 inside the runtime's spawn scope and 1
// outside it, draw mask 1, draw layer 16, and is registered as it is
// built; the registry deletes it when its update reports the end. Random
// values come from the runtime's presentation state in the order each
// function lists.
//
//   new efEffect::CCriticalHit(runtime, position, 0x7864B4DCu, 0xA06464C8u, 0, 1.0f);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/effect_field_model.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// Holds "recite_0" for its life; the constructor starts a CConcentrate of
// colour 0x786464C8 in layer 5 (0.15 s, one streak per 0.005 s, 40 s long).
class CCriticalHit final : public CEffect {
public:
    // `unused` is taken and ignored.
    CCriticalHit(runtime_t& runtime, const float position[3], std::uint32_t strikeColour,
                 std::uint32_t flashColour, std::uint32_t unused, float scale);
    ~CCriticalHit() override;

    // A strike in the step that crosses 0.01 s and in the one that crosses
    // 0.15 s; false once two strikes are made. A step that crosses both
    // makes both, in order.
    bool Update(double dt) override;

    // The strike's three screen flashes ("recite_0"), sized by the
    // unmultiplied scale.
    void SpawnFlash();

    CResourceHolder resources;
    float position[3];
    float scale;
    std::uint32_t strikeColour;
    std::uint32_t flashColour;
    std::int32_t strikes = 0;

private:
    void strike();
};

// A beam of `length` along (sin a, 0, cos a) from the position for
// `duration` seconds, with a ring and a flame cylinder at the source per
// 0.05 s until 0.9 of the duration.
class CLaser final : public CEffect {
public:
    // `unused` is taken and ignored.
    CLaser(runtime_t& runtime, const float position[3], float scale, std::uint32_t unused,
           double duration, float angle, float length);

    // The pairs of the 0.05 s marks the step passed, none beyond the
    // cut-off; false once the time reaches the duration.
    bool Update(double dt) override;

    double duration;
    float position[3];
    float direction[3];
    float length;
    float scale;

private:
    void pair();
};

// The dark curse of a centre and size (the request's scale / 10). Its
// clock runs at twice the game's: each update adds dt once more.
class CLastCurse final : public CEffect {
public:
    CLastCurse(runtime_t& runtime, const float centre[3], float size);

    // Every mark its doubled step crosses, in order; false once its time
    // reaches 6.5 (3.25 s of game time).
    bool Update(double dt) override;

    std::int32_t stage = 0;
    float centre[3];
    float size;

private:
    void motes(double from);
    void streaks(double from);
    void burst();
};

// "effect\obj033" dropped from 25 above the landing point over 0.5 s,
// squashed for 0.35 s on landing and faded out over the last 0.5 s.
class CQuillStrike final : public CEffect {
public:
    // Loads the model (kind 20, unshared) and hides it at scale 0 25 above
    // the point; `angle` turns it by angle + π. Its maker plays "ef70z".
    CQuillStrike(runtime_t& runtime, const float position[3], float scale, float angle);
    // The holder releases the model.
    ~CQuillStrike() override;

    // False without a model or from 1.5 s on; otherwise places the model
    // and, in the step that crosses 0.5 s, lands.
    bool Update(double dt) override;

    EffectFieldModel holder;
    double fallTime = 0.5;
    double squashTime = 0.5;
    double fadeTime = 0.5;
    float modelSize;
    float scale;
    float position[3];
    float dropHeight = 25.0f;
    float yaw;
    float spin = 0.0f;

private:
    void land();
};

}  // namespace efEffect

// 24 "ball_03" sparks from the point in layer 5 of the colour's RGB (alpha
// 128 + x mod 127), each of one size range whatever the radius, flying
// 0.9 to 1.8 radius out.
void SpawnBallSpray(runtime_t& runtime, const float point[3], std::uint32_t colour, float radius);

// Six rising cylinder rings with "Circle_11" glow discs (0.05 s apart in a
// pair of triples 0.2 s apart), two fading flame rings, two smoke clouds and
// three sounds, all at the point.
void SpawnGroundBurst(runtime_t& runtime, const float point[3], float size);

// The numbers' bodies: 508 and 509 (the critical hits of their colours and
// sounds), 220 (the laser), 221 (the last curse), 208 (the quill), 180 and
// 222 (the ground burst, 222 with its glows).
void SpawnCriticalHit(runtime_t& runtime, const float position[3], std::uint32_t strikeColour,
                      std::uint32_t flashColour);
void SpawnLaser(runtime_t& runtime, const float position[3], float scale, float angle);
efEffect::CLastCurse* SpawnLastCurse(runtime_t& runtime, const float position[3], float scale);
// The quill strike and its sound "ef70z".
efEffect::CQuillStrike* SpawnQuillStrike(runtime_t& runtime, const float position[3], float scale,
                                         float angle);
void SpawnGroundBurstGlow(runtime_t& runtime, const float point[3], float size);

}  // namespace tavrin::effect
