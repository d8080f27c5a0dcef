#pragma once

// A barrage of shots and heavy hits:
//
//   efEffect::CMachineGun  one shot's tracer streak, held by whoever asked
//                          for the shot; its bullet flies on its own
//   efEffect::CShearHit    three quartered "recite_0" flashes and a spray of
//                          sparks, made in its one step
//   efEffect::CIceNeedle2  a row of ice crystals raised one every 0.05 s
//                          along a direction, each with glows, wind puffs
//                          and a ring
//
// and the spawns that surround them with flashes, rings, explosions and
// sounds. CShearHit (category 16) and CIceNeedle2 (category 5) register
// themselves as they are constructed; the registry deletes them when their
// update reports the end. A CMachineGun is built inactive and belongs to
// its caller. Every effect takes update group 2 inside the runtime's spawn
// scope and 1 outside it, draw mask 1. Random values come from the
// runtime's presentation state in the order each function lists; a piece
// that its manager refuses is skipped and the rest is still made.
//
//   efEffect::CMachineGun* gun = SpawnMachineGunShot(runtime, request);
//   gun->Activate(1);            // or stepped and deleted by the caller
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "device/effect_request.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CMachineGun final : public CEffect {
public:
    // Category 5, time = startTime, not registered. Makes the tracer (an
    // untextured 0xC8FFFFFF streak of half height `width` at the position,
    // pivot (-direction, 0), growing linearly to half length `length` over
    // `lifetime`; held, never registered) and the registered "ball_03"
    // bullet flying `direction` × `length` along x, and plays "ef044".
    CMachineGun(runtime_t& runtime, const float position[3], float length, double lifetime,
                double startTime, float direction, float width);
    ~CMachineGun() override;

    // False without a tracer, or once the time has reached the lifetime
    // (the tracer untouched); otherwise ages the tracer by dt (0 while the
    // effect's update groups do not run) and returns its update. The
    // effect's own time is left to whoever steps it.
    bool Update(double dt) override;
    // Appends the tracer's rectangle with 60 % of its height about the
    // middle and one half of its width: the right half for a direction
    // below 0, else the left half. Nothing without a tracer.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    double lifetime;
    float direction;  // its sign is what matters
    std::unique_ptr<CBillboard> tracer;
};

class CShearHit final : public CEffect {
public:
    // Category 16, registered. Plays "ef073", "ef060", "ef061", "ef704" and
    // "ef803".
    CShearHit(runtime_t& runtime, const float position[3], float size);

    // In its first step: two 0xA0C83232 flashes (0.4 s to 7.5 size, 0.28 s
    // to 12 size) and a white one in category 6, each a quarter of
    // "recite_0", and a ball spray of radius 8 size. False.
    bool Update(double dt) override;

    float position[3];
    float size;
};

class CIceNeedle2 final : public CEffect {
public:
    // Category 5, registered. Holds "ice_00", "cross_00" and "wind_00" in
    // the effect texture format for its life (a texture that does not load
    // is not held).
    CIceNeedle2(runtime_t& runtime, const float start[3], const float direction[3], float size,
                std::int32_t count);
    ~CIceNeedle2() override;

    // The needles due by the period, while fewer than `count` are made:
    // needle g stands at start + direction × 1.5 size g, 0.3 up; the
    // closing sounds in the step that passes the needle lifetime; alive
    // while the time is below (count - 1) × period + needle lifetime.
    bool Update(double dt) override;

    double needleLifetime = 0.5;
    double period = 0.05;
    CResourceHolder resources;  // its mesh list stays empty
    float start[3];
    float direction[3];
    float size;
    std::int32_t made = 0;
    std::int32_t count;

private:
    // Needle `made`, the `index`-th of this step.
    void raise_needle(std::int32_t index);
};

}  // namespace efEffect

// Flashes, five spark motes and a glow at the request's position, and the
// inactive shot of param1's length in the direction of the first rotation
// value, from the request's time; the caller owns it.
efEffect::CMachineGun* SpawnMachineGunShot(runtime_t& runtime, const EffectRequest& request);

// A ring model, two explosions, 24 white spark streaks, hit sparks and a
// CShearHit of 0.2 size; the green form's explosions and sparks are green.
void SpawnShearHit(runtime_t& runtime, const float position[3], float size);
void SpawnShearHitGreen(runtime_t& runtime, const float position[3], float size);

// Sparks, a shine, light gathering (twice when large), twenty explosion
// sheets started 6 ms apart, three explosions, three rings and seven
// sounds; `large` scales all but the rings by 1.2.
void SpawnExplosionBurst(runtime_t& runtime, const float position[3], float size, bool large);

}  // namespace tavrin::effect
