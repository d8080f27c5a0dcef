// The fortune pillars, their aura and the cross sparkle burst.

#include <array>
#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "base/math/random.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The sparkles stop after this time, and the fortune ends with them.
constexpr double kSparkleEnd = 0.4;

// A colour's channels over 255, red, green and blue lifted by 0.3.
std::array<float, 4> lifted_floats(std::uint32_t argb) {
    // Picks one byte out of the ARGB value: shift 16 is red, 8 green, 0 blue and 24 alpha.
    const auto channel = [argb](int shift) {
        return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
    };
    // A lifted channel may pass 1: 0xC8 gives 0.784 + 0.3 = 1.084. The excess is kept here, takes
    // part in the mixing in sparkle() and is capped by channel_byte at the end.
    return {channel(16) + 0.3f, channel(8) + 0.3f, channel(0) + 0.3f, channel(24)};
}

// A channel of 0..1 as a byte: 255 from 1 up, 0 from 0 down, else rounded.
std::uint32_t channel_byte(float c) {
    // The two limits also keep the cast below in range. In between, adding 0.5 before the floor
    // rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    if (c >= 1.0f)
        return 255;
    if (c <= 0.0f)
        return 0;
    return static_cast<std::uint32_t>(std::floor(c * 255.0f + 0.5f));
}

}  // namespace

namespace efEffect {

// Only stores values and works out the lifted colours once for the sparkles. Pillars and sound
// wait for the first Update, so a caller can still set the start time after construction.
CFortune::CFortune(runtime_t& runtime, const float position[3], std::uint32_t colourA,
                   std::uint32_t colourB, double pillarLifetime, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      pillarLifetime(pillarLifetime),
      position{position[0], position[1], position[2]},
      size(size),
      colourA(colourA),
      colourB(colourB),
      liftedA(lifted_floats(colourA)),
      liftedB(lifted_floats(colourB)) {
    const call_scope_t reported(runtime, this, "CFortune", position, colourA, colourB,
                                pillarLifetime, size);
}

bool CFortune::Update(double dt) {
    runtime_t& rt = runtime();
    const float r = size;
    // Set before the pillars are made, so they and the sound come once, even if a pillar fails to
    // register.
    if (started == 0) {
        started = 1;
        const float top[3] = {position[0], position[1] + 2.4f * r, position[2]};
        for (const float rate : {0.5f, -0.5f}) {
            CPrimitive* const pillar = register_with(
                u"effect01", new CPrimitive(rt,
                                            record(top, 0.75f * r, 0.0f, colourA, 0.0f, 0.0f, 1.0f,
                                                   {0.0f, 0.01f, 1.0f, 1.0f}),
                                            5, 1, kUpAxis, pillarLifetime));
            if (pillar == nullptr)
                continue;
            pillar->face_camera = 1;
            pillar->depth_test = 0;
            // The height heads for a negative value, measured from the top point 2.4 * r above the
            // position.
            set_track<2>(pillar->size_track, TrackLerp2, curve_t(CurveRoot4),
                         {1.2f * r, -1.5f * r});
            set_track<4>(pillar->uv_track, TrackRate4, curve_t(CurveLinear),
                         {rate, 0.0f, rate, 0.0f});
            // Each pillar is created in colourA and blends to the plain colourB; the lifted
            // versions serve the sparkles alone.
            set_track<4>(pillar->colour_track, TrackLerpColor, curve_t(CurveLinear),
                         colour_floats(colourB));
            set_envelope(pillar->alpha_track, 0.2f, 0.8f);
        }
        PlaySE(rt, u"ef107", 100, 0.0);
    }
    if (time <= kSparkleEnd) {
        // At one every 0.02 s over 0.4 s this comes to about 20 sparkles for one fortune.
        const std::uint32_t sparkles = EmissionCount(time, dt, 0.02);
        for (std::uint32_t i = 0; i < sparkles; ++i)
            sparkle();
    }
    // Mended: the fortune never ended and stayed registered, idle, until
    // the registry was cleared; it ends once its sparkles are done (its
    // pieces live on).
    return time <= kSparkleEnd;
}

void CFortune::sparkle() {
    runtime_t& rt = runtime();
    const float r = size;
    const double lifetime = 1.2 + 0.6 * draw_U(rt);
    const float w = (0.15f + 0.15f * draw_u(rt)) * r / 4.0f;
    const float a0 = kTwoPi * draw_u(rt);
    // One draw serves all three channels, so the result lies on the straight blend between the two
    // colours; a draw for each channel would give hues belonging to neither.
    const float mix = draw_u(rt);
    std::uint32_t colour = 0xC8000000u;
    for (int c = 0; c < 3; ++c) {
        const float channel = liftedA[c] + (liftedB[c] - liftedA[c]) * mix;
        // Shifts of 16, 8 and 0 put red, green and blue in their ARGB places below the fixed alpha
        // 0xC8. The OR works because channel_byte never exceeds 255.
        colour |= channel_byte(channel) << (16 - 8 * c);
    }
    const float f = kTwoPi * draw_u(rt);
    // Between 0.2 * r and 1.2 * r, so no sparkle falls right on the axis.
    const float d = 1.2f * r - draw_u(rt) * r;
    const float at[3] = {position[0] + d * std::cos(f),
                         position[1] + (5.0f + draw_u(rt)) * r / 4.0f,
                         position[2] + d * std::sin(f)};
    CBillboard* const b =
        register_with(u"cross_00", new CBillboard(rt, record(at, w, w, colour, a0), 5, lifetime));
    if (b == nullptr)
        return;
    const float fall = (5.0f + draw_u(rt)) * r / 4.0f;
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurvePow2), {at[0], at[1] - fall, at[2]});
    const float sense = (XorShift128Next(rt.random) & 1u) != 0 ? -1.0f : 1.0f;
    // Between half a turn and a full one, added to or taken from the starting angle a0.
    const float turn = kTwoPi - kPi * draw_u(rt);
    set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {a0 + sense * turn});
    const std::uint32_t x = XorShift128Next(rt.random);
    set_track<1>(b->alpha_track, TrackLerpScalar, curve_t(CurveAbsSin1800),
                 {static_cast<float>(x % 100u + 100u) / 255.0f});
    b->depth_test = 1;
}

}  // namespace efEffect

// Starts three overlapping fortunes 0.3 s apart. Each of the three hues serves once as a starting
// colour and once as an end colour. As a pillar lives 0.8 s, the next begins before the last has
// gone.
void SpawnFortuneAura(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnFortuneAura", position, scale);
    struct pillar_t {
        std::uint32_t a;
        std::uint32_t b;
        double start;
    };
    static constexpr pillar_t kPillars[3] = {
        {0x50C83232u, 0x50969632u, 0.0},
        {0x503232C8u, 0x50C83232u, -0.3},
        {0x50969632u, 0x503232C8u, -0.6},
    };
    for (const pillar_t& p : kPillars) {
        auto* const fortune = new efEffect::CFortune(runtime, position, p.a, p.b, 0.8, scale);
        // Works as a delay for the pillars and the sound as well, because CFortune creates them in
        // Update and not in its constructor.
        fortune->time = p.start;
    }
}

void SpawnCrossSparkleBurst(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnCrossSparkleBurst", position, scale);
    const float s = scale;
    if (CBillboard* const ring = register_with(
            u"circle_11",
            new CBillboard(runtime, record(position, 0.0f, 0.0f, 0x64FFFFFFu), 5, 0.7))) {
        set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot4), {s, s});
        set_envelope(ring->alpha_track, 0.0f, 0.8f);
        ring->depth_test = 0;
    }
    SpawnCrossFlash(runtime, position, 0xF0FFFFFFu, 1.25, 1.2f * s, kQuarterPi, 0.0);

    // The half sphere turned to face the camera.
    const D3DXVECTOR3& view = runtime.view.direction;
    // Reversed, the view direction points back towards the camera.
    const float back[3] = {-view.x, -view.y, -view.z};
    float axis[3];
    float angle = 0.0f;
    // Gives the rotation that carries the up axis onto back; as a matrix it is built once and used
    // for all 32 crosses.
    AxisAngleBetween(kUpAxis, back, axis, &angle);
    const D3DXVECTOR3 turnAxis{axis[0], axis[1], axis[2]};
    D3DXMATRIX turn;
    D3DXMatrixRotationAxis(&turn, &turnAxis, angle);

    for (int i = 0; i < 32; ++i) {
        const double lifetime = 0.7 + 0.4 * draw_U(runtime);
        const float w = (0.04f + 0.04f * draw_u(runtime)) * s;
        // Starts with an alpha of 0; the alpha track below brings the cross up towards 0.7 to 0.9.
        CBBAfter* const b = register_with(
            u"cross_00", new CBBAfter(runtime, record(position, w, w, 0x00FFFFFFu), 5, lifetime));
        if (b == nullptr)
            continue;
        // The after-images scale with their cross: a lifetime of 0.9 s gives them 0.3 s.
        b->after_lifetime = lifetime / 3.0;
        const float elevation = kTwoPi * draw_u(runtime);
        const float azimuth = kTwoPi * draw_u(runtime);
        float n[3];
        DirectionFromAngles(elevation, azimuth, n);
        const float reach = (0.8f + 0.6f * draw_u(runtime)) * s;
        // Folding y upwards keeps the offset in the upper half sphere. It has to happen before the
        // turn, since that half is the one the matrix swings to the camera.
        const D3DXVECTOR3 out{n[0] * reach, std::fabs(n[1] * reach), n[2] * reach};
        D3DXVECTOR3 turned;
        // Rotates the offset about the origin; the position is added only afterwards, in the
        // track's target.
        D3DXVec3TransformNormal(&turned, &out, &turn);
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurveRoot2),
                     {position[0] + turned.x, position[1] + turned.y, position[2] + turned.z});
        set_track<1>(b->alpha_track, TrackLerpScalar, curve_t(CurveFlicker, runtime.random),
                     {0.7f + 0.2f * draw_u(runtime)});
        b->depth_test = 1;
    }
    PlaySE(runtime, u"ef906", 100, 0.0);
    PlaySE(runtime, u"se070", 100, 0.08);
}

}  // namespace tavrin::effect
