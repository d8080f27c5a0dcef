// The spider-web burst, the ballistic smoke puff, the dark spiral and the
// black and red poison.

#include <cmath>
#include <initializer_list>
#include <utility>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "base/math/random_range.h"
#include "effect/catalogue/poison/downer.h"
#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/poison/poison_local.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

void play(runtime_t& runtime, std::initializer_list<const char16_t*> keys, double delay) {
    for (const char16_t* key : keys)
        PlaySE(runtime, key, 100, delay);
}

}  // namespace

// Lays five webs over one another at the same place, each turned and sized at random and started
// 0.07 s after the one before. The last starts at 0.28 s and, with a life of 0.7 s, ends at about
// 0.98 s.
void SpawnSpiderWebBurst(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnSpiderWebBurst", position, scale);
    const float s = scale;
    for (int i = 0; i < 5; ++i) {
        // The final size lies between 1.2 and 1.8 times the scale.
        const float z = (0.8f + 0.40000004f * draw_u(runtime)) * 1.5f * s;
        const float rho = kTwoPi * draw_u(runtime) - kPi;
        CBillboard* const web = register_with(
            u"s_spiderweb",
            new CBillboard(runtime, record(position, 0.0f, 0.0f, 0x64FFFFFFu, rho), 5, 0.7));
        if (web == nullptr)
            continue;
        set_track<2>(web->size_track, TrackLerp2, curve_t(CurveRoot2), {z, z});
        set_envelope(web->alpha_track, 0.0f, 0.8f);
        web->depth_test = 0;
        web->time = -(0.07 * i);
        // Webs 0, 2 and 4 are heard, at 0, 0.14 and 0.28 s, in time with their own start. A web
        // that failed to register has already been skipped and stays silent.
        if (i % 2 == 0)
            PlaySE(runtime, u"ef044", 100, 0.07 * i);
    }
    PlaySE(runtime, u"ef048", 100, 0.0);
}

// Spawns one puff that drifts sideways, rises and grows. Returns null if it could not be
// registered, so callers must test the result before changing it. The lifetime must not be 0,
// because the motion is divided by it.
CBillboard* SpawnBallisticSmoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                float size, float spread, std::int32_t drawLayer, double lifetime,
                                double startAge) {
    const call_scope_t reported(runtime, "SpawnBallisticSmoke", position, colour, size, spread,
                                drawLayer, lifetime, startAge);
    const float s = size;
    const float z = (0.4f + 0.20000002f * draw_u(runtime)) * s;
    const float phi = kTwoPi * draw_u(runtime);
    CBillboard* const puff = register_with(
        u"smoke_00",
        new CBillboard(runtime, record(position, z, z, colour, phi), drawLayer, lifetime));
    if (puff == nullptr)
        return nullptr;
    const float theta = kTwoPi * draw_u(runtime);
    const float d = draw_u(runtime) * spread;
    // The drift is scaled by the size as well as the spread, so with spread 5 and size 2 a puff
    // can be given up to 10 of sideways motion.
    const float x = d * cos_of(theta) * s;
    const float w = d * sin_of(theta) * s;
    // Negative, between -1.3 and -1.6, so the second term of the track works against the sideways
    // drift and slows it. The vertical second term is positive and speeds up the rise.
    const float m = -1.3f - 0.30000007f * draw_u(runtime);
    const float u = draw_u(runtime);
    // Dividing the first term by the lifetime and the second by its square makes the path the same
    // for any lifetime, just flown faster or slower. A lifetime of 0.5 s gives factors of 2 and 4.
    const auto per = static_cast<float>(1.0 / lifetime);
    const auto per2 = static_cast<float>(1.0 / (lifetime * lifetime));
    set_track<3>(puff->position_track, TrackBallistic, curve_t(CurveLinear),
                 {x * per, s * per, w * per},
                 {m * x * per2, (3.0f * u + 5.0f) * s * per2, m * w * per2});
    set_track<2>(puff->size_track, TrackLerp2, curve_t(CurveLinear), {2.4f * z, 2.4f * z});
    set_envelope(puff->alpha_track, 0.2f, 0.6f);
    puff->depth_test = 0;
    puff->update_group = runtime.spawn_scope != 0 ? 2u : 1u;
    // A positive age starts the puff partway through its life. SpawnDarkSpiral passes 0 and then
    // sets a negative time itself to hold the puff back.
    puff->time = startAge;
    return puff;
}

// Draws two opposite arms of smoke from the rim inwards and ends with two poison bursts in the
// centre. It makes up to 800 puffs in one call, four for each of 200 steps. The view direction is
// read once here, so the spiral does not turn with the camera afterwards.
void SpawnDarkSpiral(runtime_t& runtime, const float position[3], float scale, float radius,
                     float turn, double delay) {
    const call_scope_t reported(runtime, "SpawnDarkSpiral", position, scale, radius, turn, delay);
    // The ground plane of the spiral turned onto the viewing direction: the
    // plane of the screen.
    const D3DXVECTOR3& v = runtime.view.direction;
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const float to[3] = {v.x, v.y, v.z};
    float axis[3];
    float angle = 0.0f;
    AxisAngleBetween(up, to, axis, &angle);
    const D3DXVECTOR3 about(axis[0], axis[1], axis[2]);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &about, angle);
    const float s3 = scale / 3.0f;
    const float* const p = position;
    for (int i = 0; i < 200; ++i) {
        // Runs from 0 to 0.995. At i 100 it is 0.5: half the turn is done, the radius is down to
        // half and the puff starts after half the delay.
        const float f = static_cast<float>(i) / 200.0f;
        const float alpha = f * turn;
        const float rho = radius * (1.0f - f);
        const D3DXVECTOR3 flat(rho * sin_of(alpha), 0.0f, rho * cos_of(alpha));
        D3DXVECTOR3 l;
        D3DXVec3TransformCoord(&l, &flat, &m);
        const float z = s3 * RandomFloatRange(std::pair{0.8f, 1.2f}, runtime.random);
        const float plus[3] = {p[0] + l.x, p[1] + l.y, p[2] + l.z};
        // Mirrors the point through the centre, which makes the second arm without another
        // rotation.
        const float minus[3] = {p[0] - l.x, p[1] - l.y, p[2] - l.z};
        const double late = delay * static_cast<double>(f);
        const auto puff = [&](const float at[3], std::uint32_t colour, float size,
                              std::int32_t layer) {
            // The start time replaces the age of 0 passed in, so puffs nearer the centre appear
            // later and the spiral seems to wind inwards.
            if (CBillboard* const b =
                    SpawnBallisticSmoke(runtime, at, colour, size, 5.0f, layer, 0.6, 0.0))
                b->time = -late;
        };
        puff(plus, 0xC8000000u, z, 2);
        puff(minus, 0xC8000000u, z, 2);
        // The second colour goes on layer 5 and is a fifth larger than the black puff at the same
        // place, so it shows around it as a rim.
        puff(plus, 0x78643296u, 1.2f * z, 5);
        puff(minus, 0x78643296u, 1.2f * z, 5);
    }
    auto* const black =
        new efEffect::CBatPoison(runtime, position, s3, 0.6f, 0xA0000000u, 0x78000000u, 2);
    // The bursts wait for the full delay, just after the last puffs start at 0.995 of it, so they
    // close the spiral.
    black->time = -delay;
    auto* const purple =
        new efEffect::CBatPoison(runtime, position, s3, 0.6f, 0xA0643296u, 0x78643296u, 5);
    purple->time = -delay;
}

// The same black burst as at the end of the dark spiral, with a red one in place of the purple,
// started at once and with sounds.
void SpawnDarkRedPoison(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnDarkRedPoison", position, scale);
    const float s3 = scale / 3.0f;
    new efEffect::CBatPoison(runtime, position, s3, 0.6f, 0xA0000000u, 0x78000000u, 2);
    new efEffect::CBatPoison(runtime, position, s3, 0.6f, 0xA0C83232u, 0x78C83232u, 5);
    play(runtime, {u"ef807z", u"ef063", u"ef064", u"ef098", u"ef103", u"sb022", u"sb023"}, 0.0);
}

}  // namespace tavrin::effect
