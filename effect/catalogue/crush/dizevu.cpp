// The ice bomb: its closing rings, its pulse, and the fragments and
// crystals it leaves behind; the burning fragments' embers.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/crush/dizevu.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/ramp_curves.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Runs the ice bomb as a short timeline that hands over to independent effects. The CDizevuBomb
// constructor sends in the rings, and Update adds the pulse at 0.2 L, then at 0.3 L creates the
// fragments and crystals and ends. Those carry on alone: each CDizevuBombFire emits embers by its
// own clock, and each CCrushIce waits out a negative start time. The rings were given the full L
// as their life, so they too outlast the bomb.
constexpr float kRingTurn = 0.21991149f;

// An "s_ring0" ring lying on the ground; null when it did not register.
CPrimitive* ground_ring(runtime_t& rt, const float at[3], float size, std::uint32_t colour,
                        double lifetime) {
    return register_with(
        u"s_ring0", new CPrimitive(rt, record(at, size, size, colour), 5, 0, kUpAxis, lifetime));
}

// One crystal of the bomb's table: when it starts (× L), where it stands
// (none: the centre), its size (× r) and whether it closes the bomb.
struct crystal_row_t {
    double delay;
    bool centre;
    float angle;
    float size;
    bool last;
};

// The six outer rows lie 60 degrees apart but are ordered as two triangles, so successive crystals
// rise on different sides. Just one row is marked last, which keeps the closing sounds to a single
// playing.
constexpr crystal_row_t kCrystals[7] = {
    {0.30, false, 1.0471976f, 0.4f, false},  {0.36, false, 3.1415927f, 0.4f, false},
    {0.42, false, -1.0471976f, 0.4f, false}, {0.48, false, 2.0943952f, 0.4f, false},
    {0.54, false, 0.0f, 0.4f, false},        {0.62, false, -2.0943952f, 0.4f, false},
    {0.82, true, 0.0f, 0.6f, true},
};

}  // namespace

namespace efEffect {

CDizevuBomb::CDizevuBomb(runtime_t& runtime, const float position[3], float size, double lifetime)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CDizevuBomb", position, size, lifetime);
    const float r = size;
    const float x = position[0];
    const float y = position[1];
    const float z = position[2];
    for (const float a : {1.0471976f, -1.0471976f, 3.1415927f}) {
        // The height of 0.1 is the same at the start and at the track's end, so the ring slides
        // level; it does not scale with r.
        const float from[3] = {x + 6.0f * r * std::cos(a), y + 0.1f, z + 6.0f * r * std::sin(a)};
        CPrimitive* const ring = ground_ring(runtime, from, r, 0x8C141450u, lifetime);
        if (ring == nullptr)
            continue;
        set_track<3>(ring->position_track, TrackLerp3, curve_t(CurveSqrtRamp), {x, y + 0.1f, z});
        set_track<1>(ring->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {kRingTurn});
        set_track<4>(ring->colour_track, TrackLerpColor, curve_t(CurveDelayedRamp),
                     colour_floats(0xFF5032C8u));
        set_envelope(ring->alpha_track, 0.2f, 0.9f);
    }
}

bool CDizevuBomb::Update(double) {
    runtime_t& rt = runtime();
    const double L = lifetime;
    const float r = size;
    const float* const P = position;
    if (PassedMark(0.2 * L)) {
        const float at[3] = {P[0], P[1] + 0.1f, P[2]};
        if (CPrimitive* const ring = ground_ring(rt, at, r, 0x64141450u, 0.7)) {
            set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2), {1.8f * r, 1.8f * r});
            set_track<1>(ring->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {kRingTurn});
            set_envelope(ring->alpha_track, 0.0f, 0.5f);
        }
    }
    // The two marks are tested independently, so one long step that passes both still makes the
    // pulse before the fragments.
    if (!PassedMark(0.3 * L))
        return true;

    for (int i = 0; i < 16; ++i) {
        // The angle step is π/8, so 16 spokes make a full turn. Each spoke carries two fragments
        // of one colour, at r and 0.5 r.
        const float a = static_cast<float>(i) * 0.39269909f;
        const std::uint32_t colour = i % 2 == 1 ? 0xC83232C8u : 0xC85032C8u;
        for (const float reach : {1.0f, 0.5f}) {
            auto* const fire = new CDizevuBombFire(rt);
            // The fields must be filled here because the constructor leaves the lifetime at 0.
            // With L = 2 and a draw of 0.5 the fragment burns for 1 s.
            fire->lifetime = (0.3 + 0.4 * draw_u(rt)) * L;
            fire->secondDuration = 1.0;
            const float k = reach * r;
            fire->position[0] = P[0] + k * std::cos(a);
            fire->position[1] = P[1];
            fire->position[2] = P[2] + k * std::sin(a);
            fire->size = 0.1f * r;
            fire->emberColour = colour;
        }
    }
    for (const crystal_row_t& row : kCrystals) {
        const float d[3] = {row.centre ? 0.0f : std::cos(row.angle), 0.0f,
                            row.centre ? 0.0f : std::sin(row.angle)};
        // The crystal stands opposite its row's angle and leans outward. For angle 0 it sits at
        // -0.5 r on x with a tilt of about (-0.447, 0.894, 0); the centre row gives (0, 1, 0). The
        // 2 keeps the vector from having zero length.
        const D3DXVECTOR3 lean{-d[0], 2.0f - d[1], -d[2]};
        D3DXVECTOR3 tilt;
        D3DXVec3Normalize(&tilt, &lean);
        const float unit[3] = {tilt.x, tilt.y, tilt.z};
        const float at[3] = {P[0] - 0.5f * r * d[0], P[1] - 0.5f * r * d[1],
                             P[2] - 0.5f * r * d[2]};
        const double late = row.delay * L;
        // Delay and life add up to L, so all crystals end together. With L = 2 the first waits 0.6
        // and lives 1.4, the last waits 1.64 and lives 0.36. A delay of 1 or more would leave no
        // life.
        auto* const crystal = new CCrushIce(rt, at, unit, L - late, row.size * r, row.last);
        crystal->time = -late;
    }
    for (const char16_t* key : {u"ef063", u"ef064", u"ef077"})
        PlaySE(rt, key, 100, 0.0);
    return false;
}

CDizevuBombFire::CDizevuBombFire(runtime_t& runtime) : CEffect(runtime, 16, 1, 1, 0.0, 1) {
    const call_scope_t reported(runtime, this, "CDizevuBombFire");
}

bool CDizevuBombFire::Update(double dt) {
    if (time - dt < lifetime) {
        // Counting boundaries keeps the ember rate independent of the step length: a step from
        // 0.01 to 0.13 s passes 0.05 and 0.10 and emits two.
        const auto n = static_cast<std::int64_t>(std::floor(time / 0.05)) -
                       static_cast<std::int64_t>(std::floor((time - dt) / 0.05));
        for (std::int64_t i = 0; i < n; ++i)
            SpawnEmberSpark(runtime(), position, emberColour, 0.7, size, 0.0);
    }
    return time < lifetime;
}

}  // namespace efEffect
}  // namespace tavrin::effect
