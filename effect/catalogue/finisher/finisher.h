#pragma once

// The large finishers:
//
//   efEffect::CWorldEnd    motes gather into a swelling orb under rising
//                          streaks, three rings contract onto it, it bursts
//                          into flat flashes and orbs and the screen fades
//                          to a colour; its own clock runs twice as fast
//   efEffect::CIceberg     an ice mesh rises out of the floor with a frost
//                          cross and motes, pulses at its top, shatters into
//                          shards and chips over a half-sphere facing the
//                          camera and is hidden at 6.2 s
//   efEffect::CCatastrophe rocks break out of the ground and rise while
//                          impacts and explosion sheets hit the area
//   efEffect::CTempest     a tornado mesh fades in, the field darkens,
//                          bolts run down its inside and rocks fly up
//
// and the spawns SpawnCrossWhirlwind (a wind column with flickering crosses
// and two cure fountains) and SpawnPentagramPillars (a magic circle with
// pillars of light in growing pentagrams and round a circle).
//
// Each effect draws nothing itself (category 16), takes update group 2
// inside the runtime's spawn scope and 1 outside it, draw mask 1, and
// registers itself as it is constructed; the registry deletes it when its
// update reports the end. The iceberg, the catastrophe and the tempest hold
// one share of the runtime's effect camera while they live; their
// destructors give it back, start a field fade back to full brightness and
// then drop their mesh or textures. Random values come from the runtime's
// presentation state in the order each function lists. A piece that its
// manager refuses is skipped; the timelines go on.
//
//   new efEffect::CWorldEnd(runtime, position, 0xA0D2F0u, 0xFFFFFFu, 1.5f);
//   SpawnPentagramPillars(runtime, position, 1.0f);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/effect_field_model.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

class CWorldEnd final : public CEffect {
public:
    // Stage 0; "ef075" and "ef104".
    CWorldEnd(runtime_t& runtime, const float position[3], std::uint32_t glowColour,
              std::uint32_t fadeColour, float size);

    // Adds dt once more, so the clock T runs at twice the real rate and the
    // step covers (T - 2 dt, T]. While T - 2 dt < 3 the motes (per 0.03),
    // the orbs at 0.5, stage 1 at 1.0 with its streaks (two per 0.3) and
    // "ef104" at 1.0 and 2.0; the rings at 3.8, 4.0 and 4.2, the burst at
    // 4.5 and the screen fade at 5.5, each mark the step passed, in order.
    // Alive after a step that did any of these, otherwise while T < 6.5.
    bool Update(double dt) override;

    std::int32_t stage = 0;
    float centre[3];
    float size;
    std::uint32_t glow;
    std::uint32_t fade;

private:
    void motes(std::uint32_t count);
    void streaks(std::uint32_t count, double now);
    void burst();
};

class CIceberg final : public CEffect {
public:
    // Loads "ice04" (kind 26, shared), takes a camera share and, with the
    // mesh, places it at the position scaled by `scale`, rebuilds its
    // tangent frames and advances the models by 0; then "ef077b". The
    // spread is 70 scale.x and the height 60 scale.y.
    CIceberg(runtime_t& runtime, const float position[3], const float scale[3], float size);
    // The camera share, the field fade back, then the mesh.
    ~CIceberg() override;

    // False without a mesh or from 6.8 s on. The frost cross at 0.5,
    // rising motes per 0.01 s while the previous time is below 1.27, the
    // top pulse at 2.0, a ring at 2.7, the ring circle per 0.05 s while
    // 2.7 <= t < 3.5, "ef806" at 2.9, "ef005" per 0.05 s while 2.9 <= t <
    // 3.7, the shatter at 4.9, rising streaks per 0.01 s while t >= 4.9 and
    // the previous time is below 5.5; the mesh hidden from 6.2 s.
    bool Update(double dt) override;

    EffectFieldModel holder;
    float position[3];
    float size;
    float spread;
    float height;

private:
    void frost_cross();
    void motes(std::uint32_t count, double from);
    void pulse();
    void ring_circle(std::uint32_t count);
    void shatter();
    void streaks(std::uint32_t count, double from);
};

class CCatastrophe final : public CEffect {
public:
    // Holds "explo_16" and takes a camera share.
    CCatastrophe(runtime_t& runtime, const float position[3], float size);
    // The camera share, the field fade back, then the texture.
    ~CCatastrophe() override;

    // Rocks per 0.03 s while t < 4.4, impact groups per 0.1 s while 0.55 <=
    // t < 6, the rumble once in a step that passes a 2 s mark while the
    // previous time is below 4.5; alive while t < 7.5.
    bool Update(double dt) override;

    CResourceHolder resources;
    float position[3];
    float size;
    std::int32_t impacts = 0;

private:
    void rock();
    void impact();
};

class CTempest final : public CEffect {
public:
    // Loads "eftest_tornad" (kind 26, shared) and takes a camera share;
    // with the mesh: alpha 0, placed at the position at scale `size`,
    // tangent frames rebuilt, radius and height from its box, "ef077b".
    CTempest(runtime_t& runtime, const float position[3], float size);
    // The camera share, the field fade back, then the mesh.
    ~CTempest() override;

    // False without a mesh or from 7 s on; waits until 0.8 s, then runs
    // the storm on tau = t - 0.8: the sound marks, the column's alpha, the
    // field going dark at tau 0.7, bolts per 0.2 s of tau from tau 1.4
    // while tau < 4.9 and rocks per 0.1 s of t while tau < 3.5.
    bool Update(double dt) override;

    EffectFieldModel holder;
    float position[3];
    float size;
    float radius = 0.0f;
    float height = 0.0f;

private:
    void bolts();
    void rock();
};

}  // namespace efEffect

// A wind column of 100 levels, 30 streams of 50 flickering crosses on
// either side of it and two cure fountains, with six sounds. Keeps nothing.
void SpawnCrossWhirlwind(runtime_t& runtime, const float position[3], float scale);

// A magic circle of radius 16 scale, eleven growing pentagrams of pillars
// and 51 pairs of pillars round the circle, with eight sounds. Keeps
// nothing.
void SpawnPentagramPillars(runtime_t& runtime, const float position[3], float scale);

}  // namespace tavrin::effect
