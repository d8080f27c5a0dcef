// The downward blow, its ring burst and the ground spark burst.

#include <cmath>

#include "base/math/random_range.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr float kStreakSize = 2.5f;  // from this size on the blow makes streaks
constexpr double kStreakPeriod = 0.01;
// At one streak per 0.01 s this gives about 25 streaks; from then until 0.5 s the effect stays
// alive without making anything.
constexpr double kStreakPhase = 0.25;
constexpr double kDownHitLife = 0.5;

// One streak rising steeply out of the circle of radius s round the point.
void down_streak(runtime_t& rt, const float position[3], float s) {
    // The order of the draws below matters, because they all advance the runtime's shared random
    // state; moving one changes every later value.
    const float reach = 0.7f * s;
    const double life = 0.4 + 0.1 * draw_U(rt);
    const float l = (1.6f + 0.99999988f * draw_u(rt)) * 1.6f;
    const float u = draw_u(rt);
    // Squaring u favours short streaks for draws between 0 and 1. With size 2.5 and both draws
    // 0.5, reach is 1.75, l is 3.36 and the length is 0.525 * 3.36 * 1.75, about 3.09.
    const float length = (0.45f + 0.3f * (u * u)) * l * reach;
    const float width = (0.01f + 0.09f * draw_u(rt)) * length;
    // The remainder is 0 to 79, so alpha lies between 160 and 239 and fits in one byte.
    const std::uint32_t alpha = 160u + XorShift128Next(rt.random) % 80u;
    // The distance depends on l but not on the blow's size, so bigger blows have longer streaks
    // that travel no further.
    const float distance = (3.0f + 3.0f * draw_u(rt)) * l;
    const float th = kTwoPi * draw_w(rt);
    const float c = std::cos(th);
    const float n = std::sin(th);
    const float origin[3] = {position[0] + s * c, position[1] + s * 0.0f, position[2] + s * n};
    const float up = 5.0f + 5.0f * draw_u(rt);
    // The horizontal part (c, n) has length 1, so the norm cannot be zero. With up at 5 the
    // vertical share is 5 / sqrt(26), about 0.98, which leans the streak outward by roughly 11
    // degrees.
    const float norm = std::sqrt(c * c + up * up + n * n);
    const float direction[3] = {c / norm, up / norm, n / norm};
    SpawnStreakPrimitive(rt, origin, with_alpha(0x00C84146u, alpha), length, width, direction,
                         distance, life);
}

}  // namespace

namespace efEffect {

CDownHitEx::CDownHitEx(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CDownHitEx", position, size);
    const float s = size;
    SpawnCylinderModelFade(runtime, position, 0xA06464C8u, 13.0f * s, 0xC8C85032u, 1.0f, 0.9);
    const float raised[3] = {position[0], position[1] + 0.7f * s, position[2]};
    const float puff = 1.4f * s;
    // The pointer is dropped on purpose: effects register themselves when constructed and the
    // registry deletes them. At size 3 the puff size is 4.2 and the next length 6.72.
    new CExplode(runtime, raised, puff, 0.0f, 1.6f * puff, 0, 0x00C85032u, 0xFFFFFFFFu, 1, 1.0);
    SpawnUpperHitSparks(runtime, position, 0x00C86432u, s);
    for (const char16_t* key : {u"ef073", u"ef060", u"ef061"})
        PlaySE(runtime, key, 100, 0.0);
    // This must use the same threshold as Update, or the extra sounds would play without streaks.
    if (s >= kStreakSize) {
        PlaySE(runtime, u"ef803", 100, 0.0);
        PlaySE(runtime, u"ef078b", 100, 0.0);
    }
}

bool CDownHitEx::Update(double dt) {
    // Written as a negated comparison so that a NaN size also ends the effect at its first update.
    if (!(size >= kStreakSize))
        return false;
    // time - dt is where the step began, so a step that straddles the limit still emits: at time
    // 0.26 with dt 0.02 it began at 0.24 and counts.
    if (time - dt < kStreakPhase) {
        const std::uint32_t n = EmissionCount(time, dt, kStreakPeriod);
        for (std::uint32_t j = 0; j < n; ++j)
            down_streak(runtime(), position, size);
    }
    return time < kDownHitLife;
}

}  // namespace efEffect

// For size 0, s becomes 6: the rings have radii 6, 12 and 18, each outer hit has size 4.2, and the
// closing blow has size 3, enough for streaks. In general the streaks need s of at least 5, since
// the blow gets half of it.
void SpawnDownHitRingBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnDownHitRingBurst", position, size);
    const float s = size == 0.0f ? 6.0f : size;
    const float k = 0.7f * s;
    for (int m = 1; m <= 3; ++m) {
        const double delay = 0.15 * m;
        const float r = static_cast<float>(m) * s;
        // This is half the 45 degree spacing, so the middle ring's hits fall between those of its
        // neighbours.
        const float phi = m == 2 ? 0.3926991f : 0.0f;
        for (int j = 0; j < 8; ++j) {
            const float a = static_cast<float>(j) * kQuarterPi + phi;
            const float at[3] = {position[0] + r * std::cos(a), position[1] + 0.0f,
                                 position[2] + r * std::sin(a)};
            // Sparks and rings take the same delay so that each hit stays together; the whole
            // pattern is queued in this one call.
            SpawnSlashHitOrangeSparks(runtime, at, k, 0.0f, delay);
            SpawnImpactRings(runtime, at, 0xDCC85032u, k, 2, 1.0f, delay);
        }
    }
    SpawnSlashHitOrangeSparks(runtime, position, s, 0.0f, 0.0);
    SpawnImpactRings(runtime, position, 0xDCC85032u, s, 2, 1.0f, 0.0);
    // The blow takes no delay, so it starts together with the centre hit and ahead of the three
    // rings.
    new efEffect::CDownHitEx(runtime, position, 0.5f * s);
}

void SpawnGroundSparkBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnGroundSparkBurst", position, size);
    const float s = size;
    const float* const p = position;
    for (int i = 0; i < 2; ++i) {
        CBillboard* const flash = register_with(
            u"hit1", new CBillboard(runtime, record(p, 0.0f, 0.0f, 0xA06464C8u), 5, 0.2));
        if (flash == nullptr)
            continue;
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot2), {2.0f * s, 2.0f * s});
        set_envelope(flash->alpha_track, 0.0f, 0.7f);
        flash->depth_test = 0;
        // A negative time holds a piece back: the first flash starts at once, the second 0.05 s
        // later. The rings and sparks below are staggered in the same way.
        flash->time = -0.05 * i;
    }
    SpawnSparkFountain(runtime, p, 0xC8C86432u, s, 0.0);
    for (int i = 0; i < 3; ++i) {
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_30", p, 0.3, 1.5f * s, 0x64C86496u, 5))
            ring->time = -0.05 * i;
    }
    SpawnHitSparksAt(runtime, p, 0x64C86496u, 2.5f * s, 16, 1.0f, 1.2, 0.0);
    for (int i = 0; i < 32; ++i) {
        float d[3];
        RandomDirection(d, runtime.random);
        // The square root pushes sparks towards the outer radius. With size 5 and a draw of 0.25,
        // r is 2, so the spark flies from 1 to 1.8 out from the point.
        const float r = 0.8f * s * std::sqrt(draw_u(runtime));
        // The spark's size ignores s; it starts at half of z and grows to z.
        const float z = 0.15f + 1.05000007f * draw_u(runtime);
        const float from[3] = {p[0] + 0.5f * r * d[0], p[1] + 0.5f * r * d[1],
                               p[2] + 0.5f * r * d[2]};
        CBillboard* const spark = register_with(
            u"ball_02",
            new CBillboard(runtime, record(from, z / 2.0f, z / 2.0f, 0xC8C86496u), 5, 0.4));
        // Drawn before the null check so that a spark that fails to register uses up as many
        // random values as one that succeeds, leaving later draws unchanged.
        const double start = RandomUniformReal({-0.2, 0.0}, runtime.random);
        if (spark == nullptr)
            continue;
        set_track<3>(spark->position_track, TrackLerp3, curve_t(CurveLinear),
                     {p[0] + 0.9f * r * d[0], p[1] + 0.9f * r * d[1], p[2] + 0.9f * r * d[2]});
        set_track<2>(spark->size_track, TrackLerp2, curve_t(CurveRoot2), {z, z});
        set_envelope(spark->alpha_track, 0.1f, 0.7f);
        spark->time = start;
        spark->depth_test = 0;
    }
    for (int i = 0; i < 2; ++i) {
        if (CEffectModel* const ring =
                SpawnCylinderModel(runtime, p, 0x32C86496u, 5.0f * s, 0x64C86496u, 0.4f, 0.6))
            ring->time = -0.1 * i;
    }
    for (const char16_t* key : {u"ef061", u"sb006", u"sb023"})
        PlaySE(runtime, key, 100, 0.0);
}

}  // namespace tavrin::effect
