// The flying spear, its wakes and the volleys made of it; the charging
// aura.

#include "effect/catalogue/flight/spears.h"

#include <algorithm>
#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "device/gfx/d3d_constants.h"
#include "device/texture/graphic_guards.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/flight/draws.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/hit_bursts.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using flight::rnd;
using flight::unit;

namespace {

// The fractions of the total time; a total of 0 (or less, or NaN) gives
// 0/0, read as 0.
float fraction_of(double part, double total) {
    return total > 0.0 ? static_cast<float>(part / total) : 0.0f;
}

// The unit vector from `from` to `to` on the ground plane (zero when they
// meet there).
void ground_direction(const float from[3], const float to[3], float out[3]) {
    const float v[3] = {to[0] - from[0], 0.0f, to[2] - from[2]};
    flight::normalise_or_zero(v, out);
}

}  // namespace

namespace efEffect {

// A negative `ignition` makes a plain spear and any other value a burning one. The phase lengths
// become fractions of the total: 0.5, 1.5 and 0.25 s give 2.25 s, riseEnd 0.222 and flightStart
// 0.889. Members are initialised in declaration order, so totalTime must stay declared before the
// two fractions computed from it.
CFireSpear::CFireSpear(runtime_t& runtime, const char16_t* texture, const float start[3],
                       const float hover[3], const float target[3], float length, float impactSize,
                       std::int32_t wakeCount, double rise, double hover_time, double flight,
                       double ignition)
    : CEffect(runtime, 2, 1, 1, 0.0, 0),
      totalTime(rise + hover_time + flight),
      ignitionTime(ignition),
      riseEnd(fraction_of(rise, totalTime)),
      flightStart(fraction_of(rise + hover_time, totalTime)),
      start{start[0], start[1], start[2]},
      hover{hover[0], hover[1], hover[2]},
      target{target[0], target[1], target[2]},
      length(length),
      impactSize(impactSize),
      wakeCount(wakeCount),
      burning(ignition >= 0.0) {
    const call_scope_t reported(runtime, this, "CFireSpear", texture, start, hover, target, length,
                                impactSize, wakeCount, rise, hover_time, flight, ignition);
    // The direction is fixed once, from hover point to target, so the spear already points at its
    // target while rising. It is zero if the two points coincide.
    const float towards[3] = {target[0] - hover[0], target[1] - hover[1], target[2] - hover[2]};
    flight::normalise_or_zero(towards, direction);
    // The spear owns this sprite and drives it itself: Update advances its time and position, and
    // Draw draws it.
    sprite = std::make_unique<CPRSprite>(runtime,
                                         record(start, 0.14432989f * length, length, 0xFFFFFFFFu),
                                         2, 0, kUpAxis, totalTime);
    for (int i = 0; i < 3; ++i)
        sprite->axis[i] = direction[i];
    sprite->face_camera = 1;
    sprite->sprite.mode = 1;
    sprite->sprite.duration = 0.7;
    // The frames form one row, and 8 * 0.125 covers the full texture width. Frame width, columns
    // and count have to change together.
    sprite->sprite.frame_width = 0.125f;
    sprite->sprite.frame_height = 1.0f;
    sprite->sprite.columns = 8;
    sprite->sprite.rows = 1;
    sprite->sprite.count = 8;
    sprite->sprite.first = 0;
    sprite->sprite.curve = curve_t(CurveLinear);
    LoadEffectTexture(runtime, sprite->texture, texture);
    // The spear fades in during the rise and begins to fade out only at 99% of its time, so it
    // stays visible until it strikes.
    set_envelope(sprite->alpha_track, riseEnd, 0.99f);
    Activate(5);
}

CFireSpear::~CFireSpear() = default;

// Maps a time on the spear's clock to a point: a straight rise from start to hover, a wait there,
// then a straight flight to the target. Times past the end are held at the target, as is a spear
// with no duration. Update also calls this for moments inside the last step, so it must depend
// only on `tau` and not on the current time.
void CFireSpear::PathPoint(double tau, float out[3]) const {
    const float u = totalTime > 0.0 ? std::min(1.0f, static_cast<float>(tau / totalTime)) : 1.0f;
    if (u < riseEnd) {
        // For times from 0 up this branch is entered only when riseEnd is above 0, so the division
        // cannot be by zero.
        const float f = u / riseEnd;
        for (int i = 0; i < 3; ++i)
            out[i] = start[i] + (hover[i] - start[i]) * f;
        return;
    }
    if (u < flightStart) {
        for (int i = 0; i < 3; ++i)
            out[i] = hover[i];
        return;
    }
    const float rest = 1.0f - flightStart;
    // With no flight time flightStart is 1 and nothing is left to divide by, so the spear jumps to
    // the target. The negated test also catches NaN.
    if (!(rest > 0.0f)) {
        for (int i = 0; i < 3; ++i)
            out[i] = target[i];
        return;
    }
    // For the 2.25 s spear above, tau = 2.125 gives u = 0.944 and f = 0.056 / 0.111 = 0.5, halfway
    // through the flight.
    const float f = (u - flightStart) / rest;
    for (int i = 0; i < 3; ++i)
        out[i] = hover[i] + (target[i] - hover[i]) * f;
}

bool CFireSpear::Update(double dt) {
    runtime_t& rt = runtime();
    if (sprite != nullptr) {
        sprite->time += dt;
        sprite->Update(dt);
        // The path position is written after the sprite's own Update, so it is the one that gets
        // drawn.
        PathPoint(time, sprite->current.position);
    }
    const double throwTime = static_cast<double>(flightStart) * totalTime;
    // This is the exact opposite of the return value, so the impact below is spawned in the same
    // step that ends the spear. Keep the two conditions matched.
    const bool last = !(time < totalTime);
    if (burning) {
        if (PassedMark(ignitionTime)) {
            PlaySE(rt, u"ef063", 100, 0.0);
            PlaySE(rt, u"ef064", 100, 0.0);
        }
        if (time >= ignitionTime) {
            const float u =
                totalTime > 0.0 ? std::min(1.0f, static_cast<float>(time / totalTime)) : 1.0f;
            // Flames come six times as often in flight as before it, because the spear covers far
            // more ground per second there.
            const double period = u >= flightStart ? 0.025 : 0.15;
            // The boundaries of the step before this one.
            const std::uint32_t n = EmissionCount(time - dt, dt, period);
            for (std::uint32_t j = 0; j < n; ++j) {
                // Each emission is placed where the spear was at its own moment and is told its
                // age, so fast flight leaves a trail instead of clumps. Two emissions in a 0.05 s
                // flight step sit at 0.05 and 0.025 s before now.
                const double tau = (time - dt) + static_cast<double>(j) * period;
                float at[3];
                PathPoint(tau, at);
                for (int i = 0; i < 8; ++i) {
                    // Eight flames cover the shaft from the path point forwards, at 0 to 0.875 of
                    // the length. For length 5 they are 0.625 apart.
                    const float along = 0.125f * length * static_cast<float>(i);
                    const float flame[3] = {at[0] + direction[0] * along,
                                            at[1] + direction[1] * along,
                                            at[2] + direction[2] * along};
                    SpawnFlameSmoke(rt, flame, 0xC8C85032u, 0.4, 0.2f * length, true, time - tau,
                                    5.0f, 5);
                }
            }
        }
        if (PassedMark(throwTime)) {
            if (wakeCount != 0) {
                for (std::int32_t i = 0; i < wakeCount; ++i)
                    SpawnSpearWake(rt, *this, 0.1 * i, 0x78C85032u);
                PlaySE(rt, u"ef044", 100, 0.0);
            }
            PlaySE(rt, u"ef037", 100, 0.0);
        }
        // An impact size of 0 means no impact effect. The fire's sizes are given for a size of 6
        // and scaled by g, so a size of 3 halves them.
        if (last && impactSize > 0.0f) {
            const float g = impactSize / 6.0f;
            new CFire(rt, target, 0.45f * g, 9.0f * g, 13, 0xA0C85032u, 0xC8F0321Fu, true, 0.035,
                      1.4, 3.0f * g, 3.0f * g);
            const float raised[3] = {target[0], target[1] + 0.5f * impactSize, target[2]};
            SpawnBillboardRoot4(rt, u"circle_11", raised, 0.7, 2.5f * impactSize, 0x64C85032u, 5);
            for (const char16_t* key : {u"ef063", u"ef064", u"ef704", u"ef703"})
                PlaySE(rt, key, 100, 0.0);
        }
    } else {
        if (PassedMark(throwTime)) {
            for (std::int32_t i = 0; i < wakeCount; ++i)
                SpawnSpearWake(rt, *this, 0.1 * i, 0x786464C8u);
            if (wakeCount != 0)
                PlaySE(rt, u"ef044", 100, 0.0);
            PlaySE(rt, u"ef037", 100, 0.0);
        }
        if (last && impactSize > 0.0f) {
            SpawnSparkHitRings(rt, target, impactSize);
            PlaySE(rt, u"sb020", 100, 0.0);
        }
    }
    return time < totalTime;
}

bool CFireSpear::Draw() {
    if (sprite == nullptr)
        return true;
    // The guard has to be a named local, so that it lives until the sprite has been drawn; a
    // temporary would end with its own statement.
    const graphic::render_state_guard_t lighting(D3DRS_LIGHTING, 0);
    if (effect_device_t* const owner = runtime().device()) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // The path points are already world coordinates, so the world matrix is reset to keep an
        // earlier draw's transform from moving the spear.
        owner->set_world(identity);
    }
    sprite->DrawNow();
    return true;
}

}  // namespace efEffect

// Builds the wake around the hover point, where the throw begins, so it stays behind as the spear
// leaves. The spear is only read during the call.
void SpawnSpearWake(runtime_t& runtime, const efEffect::CFireSpear& spear, double delay,
                    std::uint32_t ringColour) {
    const call_scope_t reported(runtime, "SpawnSpearWake", spear, delay, ringColour);
    runtime_t& rt = runtime;
    const float L = spear.length;
    const float w = 1.5f * L;
    if (CPrimitive* const glow = SpawnGlowPrimitive(rt, u"circle_04", spear.hover, 0.6, 3.0f * w,
                                                    0x646464C8u, spear.direction)) {
        glow->depth_test = 0;
        glow->time = -delay;
    }
    for (int i = 0; i < 5; ++i) {
        // Rings further forward are slightly smaller and later. For L = 5 the last one has f =
        // 0.8, lies 2 ahead of the hover point, grows to 0.92 * 7.5 = 6.9 and starts 0.04 s after
        // the first.
        const float f = static_cast<float>(i) / 5.0f;
        const float along = 0.5f * L * f;
        const float at[3] = {spear.hover[0] + spear.direction[0] * along,
                             spear.hover[1] + spear.direction[1] * along,
                             spear.hover[2] + spear.direction[2] * along};
        const float rotation = draw_u(rt) * kPi * 2.0f;
        CPrimitive* const ring =
            flight::world_quad(rt, u"wind_00", record(at, 0.0f, 0.0f, ringColour, rotation), 5, 0.6,
                               spear.direction, 1, 0);
        if (ring == nullptr)
            continue;
        const float size = (1.0f - 0.1f * f) * w;
        set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2), {size, size});
        set_envelope(ring->alpha_track, 0.0f, 0.7f);
        ring->depth_test = 0;
        ring->time = -(delay + 0.05 * static_cast<double>(f));
    }
}

void ThrownSpearHover(runtime_t& runtime, const float caster[3], const float target[3],
                      float out[3]) {
    float D[3];
    ground_direction(caster, target, D);
    const float base[3] = {caster[0] - 3.25f * D[0], caster[1] - 3.25f * D[1],
                           caster[2] - 3.25f * D[2]};
    const float up = 5.0f * rnd(runtime, 0.9f, 1.3f);
    out[0] = base[0] - 2.5f * D[0];
    out[1] = base[1] - 2.5f * D[1] + up;
    out[2] = base[2] - 2.5f * D[2];
}

void SpawnFlameSpearFan(runtime_t& runtime, const float caster[3], const float target[3],
                        float impactSize) {
    const call_scope_t reported(runtime, "SpawnFlameSpearFan", caster, target, impactSize);
    runtime_t& rt = runtime;
    const float* const P = caster;
    // A shuffled set of the steps 0 to 0.4, so that neighbouring spears do not appear one after
    // another. Doubled below, they give start delays 0.1 s apart, up to 0.8 s.
    static constexpr double kOrder[9] = {0.4, 0.1, 0.3, 0.2, 0.0, 0.35, 0.05, 0.25, 0.15};
    float D[3];
    ground_direction(P, target, D);
    const D3DXVECTOR3 d(D[0], D[1], D[2]);
    for (int i = 0; i < 9; ++i) {
        D3DXMATRIX turn;
        // Nine steps of 22.5 degrees from -90 to +90 form a half circle behind the caster. The
        // middle spear, i = 4, hovers directly behind at 6.5 + 5 = 11.5.
        D3DXMatrixRotationY(&turn, static_cast<float>(i) * 0.39269909f - 1.5707964f);
        D3DXVECTOR3 di;
        D3DXVec3TransformNormal(&di, &d, &turn);
        const float base[3] = {P[0] - 6.5f * di.x, P[1] - 6.5f * di.y, P[2] - 6.5f * di.z};
        const float up = 5.0f * rnd(rt, 0.9f, 1.3f);
        const float H[3] = {base[0] - 5.0f * D[0], base[1] - 5.0f * D[1] + up,
                            base[2] - 5.0f * D[2]};
        const double late = 2.0 * kOrder[i];
        // The ignition time is reduced by the spear's own delay, so all nine catch fire together
        // 1.6 s after the call, while the throws stay staggered. The first entry is 0.8 s late and
        // ignites at 0.8 on its own clock, but is thrown at 2.8 s. A delay above 1.6 would make
        // the ignition negative and leave the spear unlit.
        auto* const spear = new efEffect::CFireSpear(rt, u"spear_f", P, H, target, 5.0f, impactSize,
                                                     1, 0.5, 1.5, 0.25, 1.6 - late);
        spear->time = -late;
    }
    PlaySE(rt, u"ef075", 100, 0.0);
    PlaySE(rt, u"ef109b", 100, 0.0);
}

efEffect::CFireSpear* SpawnThrownSpear(runtime_t& runtime, const char16_t* texture,
                                       const float caster[3], const float target[3]) {
    const call_scope_t reported(runtime, "SpawnThrownSpear", texture, caster, target);
    float H[3];
    ThrownSpearHover(runtime, caster, target, H);
    // The zeros and the -1 switch off impact, wake and fire, leaving the flight and its throw
    // sound. The throw comes at 0.35 s and the end at 0.6 s.
    return new efEffect::CFireSpear(runtime, texture, caster, H, target, 3.0f, 0.0f, 0, 0.3, 0.05,
                                    0.25, -1.0);
}

void SpawnSpearRain(runtime_t& runtime, const float point[3], float impactSize) {
    const call_scope_t reported(runtime, "SpawnSpearRain", point, impactSize);
    runtime_t& rt = runtime;
    const float* const P = point;
    for (int k = 0; k < 30; ++k) {
        const bool even = k % 2 == 0;
        const float phi = draw_u(rt) * kTwoPi;
        const float g = std::sqrt(draw_u(rt)) * 13.0f;
        const float c = std::cos(phi);
        const float s = std::sin(phi);
        const float A[3] = {P[0], P[1] + 13.0f, P[2]};
        // Hover and landing points share one heading, 7 apart in radius and 13 in height, so every
        // spear dives inwards at the same angle. The landing radius runs from 1 to 14.
        const float H[3] = {P[0] + c * (g + 8.0f), P[1] + 13.0f, P[2] + s * (g + 8.0f)};
        const float C[3] = {P[0] + c * (g + 1.0f), P[1], P[2] + s * (g + 1.0f)};
        // Only every second weapon carries a wake and an impact, which halves the effects spawned
        // by the volley.
        auto* const spear =
            new efEffect::CFireSpear(rt, even ? u"spear_n" : u"sword_n", A, H, C, 5.0f,
                                     even ? impactSize : 0.0f, even ? 1 : 0, 0.5, 1.0, 0.2, -1.0);
        spear->time = -0.01 * k;
    }
    PlaySE(rt, u"ef075", 100, 0.0);
    PlaySE(rt, u"ef109b", 100, 0.0);
    for (const char16_t* key : {u"ef060", u"ef061", u"ef803"})
        PlaySE(rt, key, 100, 1.5);
}

void SpawnBladeStorm(runtime_t& runtime, const float caster[3], const float target[3],
                     float impactSize) {
    const call_scope_t reported(runtime, "SpawnBladeStorm", caster, target, impactSize);
    runtime_t& rt = runtime;
    const float* const S = caster;
    const float* const B = target;
    const float back[3] = {S[0] - B[0], S[1] - B[1], S[2] - B[2]};
    float n[3];
    flight::normalise_or_zero(back, n);
    // O reaches from the target to 7 beyond the caster. Adding the same R to hover and landing
    // points keeps the flights side by side: with the target at the origin, the caster at x = 10,
    // R = (3, 0, 4) and up = 8, a blade flies from (20, 8, 4) to (3, 0, 4).
    const float O[3] = {back[0] + 7.0f * n[0], back[1] + 7.0f * n[1], back[2] + 7.0f * n[2]};
    for (int k = 0; k < 60; ++k) {
        const bool even = k % 2 == 0;
        const float phi = draw_u(rt) * kTwoPi;
        const float g = std::sqrt(draw_u(rt)) * 14.0f;
        const float R[3] = {std::cos(phi) * g, 0.0f, std::sin(phi) * g};
        const float up = rnd(rt, 6.5f, 13.0f);
        const float H[3] = {B[0] + O[0] + R[0], B[1] + O[1] + R[1] + up, B[2] + O[2] + R[2]};
        const float C[3] = {B[0] + R[0], B[1] + R[1], B[2] + R[2]};
        auto* const spear =
            new efEffect::CFireSpear(rt, even ? u"spear_n" : u"sword_n", S, H, C, 5.0f,
                                     even ? impactSize : 0.0f, even ? 1 : 0, 0.5, 1.25, 0.25, -1.0);
        spear->time = -0.01 * k;
    }
    PlaySE(rt, u"ef075", 100, 0.0);
    PlaySE(rt, u"ef109b", 100, 0.0);
    // The first blade is thrown at 1.75 s and the last, 0.59 s behind, at 2.34 s, so the second
    // round of sounds falls late in the volley.
    for (const double at : {1.75, 2.25}) {
        for (const char16_t* key : {u"ef060", u"ef061", u"ef803", u"sb022"})
            PlaySE(rt, key, 100, at);
    }
}

void SpawnPowerCharge(runtime_t& runtime, const float point[3], float height, float scale) {
    const call_scope_t reported(runtime, "SpawnPowerCharge", point, height, scale);
    runtime_t& rt = runtime;
    const float* const P = point;
    const float s = scale;
    const float Q[3] = {P[0], P[1] + height, P[2]};
    // The streaks' life and period are single-precision values widened.
    for (const std::uint32_t colour : {0x78FFFFFFu, 0x78C86432u})
        new efEffect::CConcentrate(rt, Q, 6.0f * s, 0.2f, colour, 5, static_cast<double>(0.15f),
                                   static_cast<double>(0.005f));
    for (const double late : {0.0, 0.08, 0.16}) {
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(rt, u"circle_11", Q, 0.4, 3.75f * s, 0x64C86432u, nullptr))
            glow->time = -late;
    }
    for (const double late : {0.0, 0.08}) {
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(rt, u"circle_04", Q, 0.4, 7.5f * s, 0x64FFFFFFu, nullptr))
            glow->time = -late;
    }
    const float raised[3] = {Q[0], Q[1] + 0.1f, Q[2]};
    for (const double late : {0.0, 0.05, 0.1}) {
        if (CEffectModel* const ring = SpawnCylinderModelFade(
                rt, raised, 0x64DC4B4Bu, 8.0f * s / 3.0f, 0x64964B64u, 0.3f, 0.5))
            ring->time = -late;
    }
    for (int i = 0; i < 2; ++i) {
        EffectModelParam param;
        for (int k = 0; k < 3; ++k)
            param.position[k] = P[k];
        // Width and depth start at 0 while the height already has its final value, so the cylinder
        // opens outwards from a line to a radius scale of 1.2 s.
        param.scale[0] = 0.0f;
        param.scale[1] = 0.15f * s;
        param.scale[2] = 0.0f;
        param.angle = 0.0f;
        param.first_colour = 0xC8C83232u;
        param.last_colour = 0xC8C83232u;
        const float uv[4] = {0.0f, 0.01f, 6.0f, 1.0f};
        for (int k = 0; k < 4; ++k)
            param.uv[k] = uv[k];
        auto* const cylinder = new CEffectModel(rt, &param, 0.6, 5);
        if (!cylinder->model.BuildCylinder(32, 1.2f, 0.65f))
            continue;
        LoadEffectTexture(rt, cylinder->texture, u"effect01");
        set_track<3>(cylinder->scale_track, TrackLerp3, curve_t(CurveLinear),
                     {1.2f * s, 0.15f * s, 1.2f * s});
        set_envelope(cylinder->alpha_track, 0.0f, 0.35f);
        set_track<1>(cylinder->angle_track, TrackRateScalar, curve_t(CurveLinear),
                     {i == 0 ? 0.94247788f : -0.94247788f});
        // The parameters gave both colours alpha 0xC8; here the first becomes opaque and the last
        // drops to 0x32. Each value goes into the base and the working copy, so that the two
        // agree.
        cylinder->base.first_colour = with_alpha(cylinder->base.first_colour, 0xFF);
        cylinder->first_colour = with_alpha(cylinder->first_colour, 0xFF);
        cylinder->base.last_colour = with_alpha(cylinder->base.last_colour, 0x32);
        cylinder->last_colour = with_alpha(cylinder->last_colour, 0x32);
    }
    for (int j = 0; j < 10; ++j) {
        // The remainder gives an alpha of 100 to 149: a draw of 1234 leaves 34 and yields 134.
        const std::uint32_t alpha = 100u + XorShift128Next(rt.random) % 50u;
        const double lifetime = unit(rt, 0.35, 0.5);
        const float end = rnd(rt, 0.8f, 1.7f) * s;
        const float rotation = draw_u(rt) * kTwoPi;
        if (CPrimitive* const swirl = SpawnWindRing(rt, rotation, with_alpha(0xFFFFFFu, alpha),
                                                    kUpAxis, lifetime, P, 1.0f, end))
            swirl->time = -0.025 * j;
    }
    for (const char16_t* key : {u"ef044", u"ef061", u"ef703", u"ef908", u"ef933"})
        PlaySE(rt, key, 100, 0.0);
}

}  // namespace tavrin::effect
