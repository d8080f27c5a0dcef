#pragma once

// The arrow: a projectile flying in a fixed time from a start point
// through a control point to an end point, as the "arrow01" mesh spinning
// about its shaft or as an energy bolt without a mesh. Behind it a ribbon
// with two glowing heads; along the path light streaks and, fully charged,
// short tubes; a charged shot sprays sparkles from its tip. A plain shot
// sets off its impact composition when it arrives (or a spark ball), and
// maple leaves when asked.
//
//   new efEffect::CArrow(runtime, from, control, to, 1.0f, 0.3f, 0.0f, 0, 2,
//                        0, 0.5);
//
// The arrow registers itself as it is constructed; the registry deletes it
// when its update reports the end. The ribbon is the arrow's own: out of
// the registry, stepped and drawn by the arrow. Random values come from the
// runtime's presentation state in the order each function lists.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/math/d3dx_math.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_beam.h"

class D3DObject;

namespace tavrin::effect {

class runtime_t;
class CPrimitive;
class CEffectModel;

namespace efEffect {

class CAutoLight;

class CArrow final : public CEffect {
public:
    // Category 5 with a ribbon or a charge, else 0. An arrow (energy 0)
    // loads "arrow01" under the key "arrow" and, charged, a private tip
    // glow; a trail width above 0 makes the ribbon and its two heads.
    CArrow(runtime_t& runtime, const float start[3], const float control[3], const float end[3],
           float size, float trailWidth, float streakWidth, std::int32_t chargeLevel,
           std::int32_t impactLevel, std::uint8_t energy, double flightTime);
    ~CArrow() override;

    // Launch sounds once at 0.01 s, the arrival once at the flight time,
    // the ribbon's step, its points every 0.03 s (with streaks and tubes),
    // the head, the mesh's world matrix and the tip sparkles. False once the
    // ribbon has died out or the time reaches flight time + 0.2.
    bool Update(double dt) override;
    // The ribbon, the mesh without lighting and the tip glow over the scene.
    bool Draw() override;

    // The path point and the unit flight direction at progress p in 0..1.
    void PathPoint(float p, float out[3]) const;
    void FlightDirection(float p, float out[3]) const;
    // time / flight time held to 1; 1 for a flight time that is not above 0.
    float Progress(double at) const;
    // The mesh's turn about its shaft at progress p: trunc(64 × flight
    // time) × π × p, the count saturated.
    float SpinAngle(float p) const;

    D3DObject* mesh = nullptr;
    double flightTime;
    float start[3];
    float control[3];
    float end[3];
    float size;
    float trailWidth;
    float streakWidth;
    std::uint8_t energy;
    std::int32_t chargeLevel;
    std::int32_t impactLevel;
    std::unique_ptr<CEffectBeam> trail;
    std::unique_ptr<CBillboard> tipGlow;
    alignas(16) D3DXMATRIX world;
    std::uint8_t arrived = 0;
    std::uint8_t arrivalBurst = 0;  // set by a creator: a spark ball instead
    std::uint8_t leafBurst = 0;     // set by a creator: maple leaves as well

private:
    // The ribbon still has a point that has not aged out, or a head.
    bool ribbon_alive() const;
    void launch_sounds();
    void arrive();
    void tip_sparkles(const float tip[3], const float direction[3]);
};

}  // namespace efEffect

// An arrow charged to level 1 from `from` to `to` with a muzzle flash of
// four "hit1" bursts and three glows along the shot. The last glow, or null.
CPrimitive* SpawnArrowHitSmall(runtime_t& runtime, bool energy, double flightTime,
                               const float from[3], const float to[3], float size);

// 24 "ball_03" sparks of the colour thrown upward and outward, and a light
// of the colour; the light.
efEffect::CAutoLight* SpawnSparkSpray(runtime_t& runtime, const float position[3],
                                      std::uint32_t colour, float size);

// A thin "effect06" streak beside the path at `spread` from it, drifting
// outward and back along the flight; colour red, green, blue in 0..1 (its
// alpha is drawn). Null when it does not register.
CPrimitive* SpawnTrailStreak(runtime_t& runtime, const float point[3], const float direction[3],
                             const float colour[4], float spread, float width);

// A short "effect09" tube along the flight that stretches and fades, its
// rings white to sky blue whatever the colour. Null when it cannot be
// built.
CEffectModel* SpawnTrailTube(runtime_t& runtime, const float point[3], const float direction[3],
                             const float colour[4], float width);

}  // namespace tavrin::effect
