#pragma once

// Projectiles and explosions:
//
//   efEffect::CProjectile  an "arrow01" model flying from a start point over
//                          an apex to an end point, turned along its flight
//                          and spinning about its length: plain (kind 0),
//                          glowing with a spark trail (kind 1) or bursting
//                          into flame on arrival (kind 2)
//   efEffect::CExplosion   glowing domes scrolling their texture, a ground
//                          ring, three spinning rings, a flash and gusts of
//                          wind, tinted by an element; ends at 0.75 s
//
// and the spark scatter, the flame smoke burst and the fire explosions and
// blasts built round them. Both classes register themselves as they are
// constructed (update group 2 inside the runtime's spawn scope, else 1;
// draw mask 1); the registry deletes them when their update reports the
// end. Random values come from the runtime's presentation state in the
// order each function lists.
//
//   new efEffect::CProjectile(runtime, 2, start, apex, end, 1.5f, 0.5);
//   new efEffect::CExplosion(runtime, position, 3.0f, true, 1.0f, 1);
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/math/d3dx_math.h"
#include "device/effect_request.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"

class D3DObject;

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CProjectile final : public CEffect {
public:
    // Category 5 for kind 1, else 0. Loads "arrow01" (a missing mesh only
    // skips the model's drawing); kind 1 makes its glow: a private "ball_02"
    // billboard of 1.5 × size, 0xFF6464C8, living the flight time, never
    // registered.
    //
    // Mended: a flight time of 0 or below (or NaN, or unending) made the
    // progress 0 / 0 and the path and matrix NaN; such a projectile arrives
    // at once.
    CProjectile(runtime_t& runtime, std::int32_t kind, const float start[3], const float apex[3],
                const float end[3], float size, double flightTime);
    // As above with the glow's size given (the glowing arrow's own).
    CProjectile(runtime_t& runtime, std::int32_t kind, const float start[3], const float apex[3],
                const float end[3], float size, double flightTime, float glowSize);
    ~CProjectile() override;

    // Launch sounds once at 0.01 s (kind 1 "ef933", "ef037"; kind 2
    // "ef044", "ef037"). From the flight time on kind 2 bursts ("ef803")
    // and ends; the others rest at the end point until 0.2 s later. The
    // world matrix from the path point and direction, the spin and the lead
    // offset; kind 1 trails a glow puff and two sparks per step that passes
    // a 0.02 s boundary.
    bool Update(double dt) override;
    // The mesh with lighting off, then the glow at the matrix's origin with
    // the depth test off; each state restored when it could be read.
    bool Draw() override;

    // time / flight time held to 1, as a float; 1 for a flight time of 0.
    float Progress(double at) const;
    // The path point B(u) and the unit direction B(u + 0.1) - B(u) (the
    // piece extended past its end) at progress p.
    void PathPoint(float p, float out[3]) const;
    void FlightDirection(float p, float out[3]) const;
    // trunc(64 × flight time) × π × p, the count saturated.
    float SpinAngle(float p) const;

    std::int32_t kind;
    double flightTime;
    float start[3];
    float apex[3];
    float end[3];
    float size;
    D3DObject* mesh = nullptr;
    float leadOffset = 3.0f;
    alignas(16) D3DXMATRIX world;
    std::unique_ptr<CBillboard> glow;

private:
    void arrive();
    void trail(const float origin[3], const float direction[3]);
};

class CExplosion final : public CEffect {
public:
    // Category 16. The flash is 0..1 (0 or less: none); the element picks
    // the colours (ElementColours).
    CExplosion(runtime_t& runtime, const float position[3], float size, bool sounds, float flash,
               std::int32_t element);

    // The first update makes six domes, the ground ring, three rings, the
    // flash (flash > 0) and the sounds "ef929b", "ef078b", "ef079"; every
    // update two wind puffs per 0.1 s boundary passed. True while time <
    // 0.75.
    bool Update(double dt) override;

    float position[3];
    float size;
    std::uint8_t sounds;
    float flash;
    std::int32_t element;
    std::uint8_t started = 0;
};

}  // namespace efEffect

// The five colours (core, glow, C, D, E) of an explosion's element: rows
// for 1, 4, 5 and 7, the green row for every other value.
void ExplosionColours(std::int32_t element, std::uint32_t out[5]);

// The glowing arrow: kind 1 flying straight (apex at the midpoint) with
// size 1.5 × size and a glow of 2.25 × size.
efEffect::CProjectile* SpawnGlowArrow(runtime_t& runtime, const float start[3], const float end[3],
                                      float size, double flightTime);
// The apex of the factory's arrows: the midpoint of start and end raised by
// `lift`.
void RaisedMidpoint(const float start[3], const float end[3], float lift, float out[3]);

// Twenty "ball_02" sparks flying out 1.4 × scale and more from the
// position; the first ten twice the size of the last ten, whatever the
// scale; each up to 0.07 s late.
void SpawnSparkScatter(runtime_t& runtime, const float position[3], float scale);
// Twenty flame smoke puffs of 0.8..1.2 × scale living `lifetime`, started
// at age timeOffset - 0.4.
void SpawnFlameSmokeBurst(runtime_t& runtime, const float position[3], float scale,
                          double timeOffset, double lifetime);
// A growing "circle_11" ring, two flat sparks and a fire CExplosion with
// flash 1 at the request's position and scale.
efEffect::CExplosion* SpawnFireExplosion(runtime_t& runtime, const EffectRequest& request);
// A hit burst, ball streaks, two rings, a spark scatter, an explosion puff
// emitter and "sb002", "sb005", "ef061"; the Sparks form adds twelve hit
// sparks and "ef060".
void SpawnFireBlast(runtime_t& runtime, const float position[3], float scale);
void SpawnFireBlastSparks(runtime_t& runtime, const float position[3], float scale);

}  // namespace tavrin::effect
