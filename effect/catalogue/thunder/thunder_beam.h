#pragma once

// Spiralling lightning:
//
//   efEffect::CThunderBeam         two glowing trails spiralling out of a
//                                  centre in mirror image, bolts and
//                                  flickering sparks crackling along them
//   efEffect::CThunderBomb         a ball of lightning: bolts arcing over a
//                                  growing sphere, rays out of it, sparks
//   efEffect::CPlanetThunderSpark  a fan of four thunder beams, then two
//                                  thunder bombs with explosions
//
// Each effect takes update group 2 inside the runtime's spawn scope and 1
// outside it, draw mask 1. The beam and the bomb register themselves as
// they are constructed; the planet spark is made unregistered and belongs
// to its creator until it is activated. The registry deletes a registered
// effect when its update reports the end. Random values come from the
// runtime's presentation state in the order each function lists.
//
//   new efEffect::CThunderBeam(runtime, centre, 0.4f, 20.0f, 0.0f, false, false, 1.2);
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_beam.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// Category 5, registered. The trails are the beam's own: taken out of the
// registry, stepped and drawn by the beam.
class CThunderBeam final : public CEffect {
public:
    // Blue: glows 0xFF6464C8 and "beam_00" trails; otherwise 0xFF969632 and
    // "beam_02". Plain bolts keep the bolts' default look.
    CThunderBeam(runtime_t& runtime, const float centre[3], float size, float radius,
                 float startAngle, bool blue, bool plainBolts, double lifetime);
    ~CThunderBeam() override;

    // Steps the unfinished trails (false once both are finished); until
    // the emission is over: a point on each trail per 0.03 s along the
    // spiral and its mirror, the newest points moved to the present, and
    // per 0.06 s four bolts and five spark pairs.
    bool Update(double dt) override;
    // Draws the unfinished trails.
    bool Draw() override;

    // The spiral's point at the time fraction o: one and a half turns from
    // the start angle while the radius grows from 0 to the final radius.
    void SpiralPoint(float o, float out[3]) const;
    // Whether trail i has shed all its points and its glows.
    bool TrailFinished(int i) const;

    std::array<std::unique_ptr<CEffectBeam>, 2> trails;
    double lifetime;
    float centre[3];
    float size;
    float radius;
    float startAngle;
    std::uint8_t blue;
    std::uint8_t plainBolts;
    std::uint8_t emissionFinished = 0;

private:
    void crackle(double at);
};

// Category 16, registered; lives 0.7 s.
class CThunderBomb final : public CEffect {
public:
    // Sets off an expanding ring facing the camera.
    CThunderBomb(runtime_t& runtime, const float centre[3], float scale);

    // Arcs per 0.02 s over a sphere growing from 0.4 to the full radius,
    // rays per 0.01 s on a coin, sparks per 0.005 s. False once the time
    // reaches the duration.
    bool Update(double dt) override;

    double duration = 0.7;
    float centre[3];
    float scale;
};

// Category 5, made unregistered (the creator activates it). Its billboard
// is its own: never registered, it gives the effect's screen rectangle.
class CPlanetThunderSpark final : public CEffect {
public:
    // The factory's form: at `centre` with its time at `startTime` and an
    // untextured white billboard of half size 100 × 100 living 1 s; the
    // factory then starts the first thunder beam and counts it
    // (beamsStarted 1).
    CPlanetThunderSpark(runtime_t& runtime, const float centre[3], double startTime);
    ~CPlanetThunderSpark() override;

    // Steps the billboard by dt (0 while the run mask holds the effect
    // back); a beam 10° further round on each 0.2 s boundary until four
    // were started; two bombs, two explosions and their sounds when the
    // time reaches 1.4 s; false once it reaches 3.2 s.
    bool Update(double dt) override;
    // The billboard's screen rectangle, when there is one.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    std::unique_ptr<CBillboard> billboard;
    float centre[3];
    std::int32_t beamsStarted = 0;
};

}  // namespace efEffect

// The arcs' growth factor of a bomb at `instant`: 0.4 at the start rising
// linearly to 1 at the duration, never above 1.
float ThunderBombGrowth(double instant, double duration);

}  // namespace tavrin::effect
