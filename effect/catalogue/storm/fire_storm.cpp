// The fire storm and its flame pillars.

#include <cmath>

#include "base/math/math_helpers.h"
#include "base/math/random.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The colours of a storm by scheme (orange, blue).
struct storm_colours_t {
    // Swirl colours pair by index with the three swirls of a set, whose lives grow with the index.
    std::uint32_t ring[2];
    std::uint32_t swirl[3];
    std::uint32_t smoke;
};
// Indexed by the blue flag, so orange must stay first. Both rows use the same alphas, which leaves
// the two schemes equally strong.
constexpr storm_colours_t kStormColours[2] = {
    {{0xC8C86432u, 0xC8C83232u}, {0x46C86432u, 0x55C85032u, 0x64C83232u}, 0x64C85032u},
    {{0xC86464C8u, 0xC83232C8u}, {0x466464C8u, 0x555FBEFFu, 0x643232C8u}, 0x645FBEFFu},
};

constexpr float kFourPi = 12.566371f;

// A scale that can size a storm: finite and not below 0, else 0.
float storm_scale(float scale) {
    // A NaN fails the finite test and becomes 0, as do infinities and -1; 1.6 passes unchanged.
    return std::isfinite(scale) && scale > 0.0f ? scale : 0.0f;
}

}  // namespace

// One tall flame and eight sparks in the same colour. `lifetime` applies to the flame alone, as
// the sparks draw their own.
void SpawnFlamePillar(runtime_t& runtime, const float position[3], bool blue, float width,
                      float height, double lifetime) {
    const call_scope_t reported(runtime, "SpawnFlamePillar", position, blue, width, height,
                                lifetime);
    // Held without alpha so that flame and sparks can each add theirs: 0x64 in front of the orange
    // gives 0x64C86432.
    const std::uint32_t rgb = blue ? 0x6464C8u : 0xC86432u;
    // The flame grows up from its foot (anchor (0, 1)).
    if (CBillboard* const flame = register_with(
            u"ball_05",
            new CBillboard(
                runtime, record(position, 2.0f * width, 0.0f, 0x64000000u | rgb, 0.0f, 0.0f, 1.0f),
                5, lifetime))) {
        // Starts 2 W wide with no height and ends at full height with no width.
        set_track<2>(flame->size_track, TrackLerp2, curve_t(CurveRoot4), {0.0f, height});
        set_envelope(flame->alpha_track, 0.0f, 0.7f);
    }
    for (int i = 0; i < 8; ++i) {
        const float k = (0.1f + 0.4f * draw_u(runtime)) * width;
        // 140 to 254, which fits the top byte after the shift by 24.
        const std::uint32_t alpha = 140u + XorShift128Next(runtime.random) % 115u;
        const double life = 0.8 + 0.4 * draw_U(runtime);
        CBillboard* const spark = register_with(
            u"ball_02",
            new CBillboard(runtime, record(position, k, k, alpha << 24 | rgb), 5, life));
        if (spark == nullptr)
            continue;
        // These five values are drawn only for a spark that registered, so a refused one shifts
        // the random sequence for what follows.
        const float elevation = draw_u(runtime) * kTwoPi;
        const float azimuth = draw_u(runtime) * kTwoPi;
        float dir[3];
        DirectionFromAngles(elevation, azimuth, dir);
        const float m = 5.0f - 4.0f * draw_u(runtime);
        const float v = (1.0f + draw_u(runtime)) * height / 18.0f;
        // The upward throw and the sideways factor v grow with the height, with 18 as the
        // reference: there the lift is 20 to 40. The pull of -30 is fixed.
        const float lift = (20.0f + 20.0f * draw_u(runtime)) * height / 18.0f;
        set_track<3>(spark->position_track, TrackBallistic, curve_t(CurveLinear),
                     {m * dir[0] * v, lift + m * dir[1], m * dir[2] * v}, {0.0f, -30.0f, 0.0f});
        set_envelope(spark->alpha_track, 0.0f, 0.7f);
    }
}

efEffect::CFireStorm* SpawnFireStormScaled(runtime_t& runtime, const float position[3],
                                           float size) {
    const call_scope_t reported(runtime, "SpawnFireStormScaled", position, size);
    // Size 7 gives scale 1, a storm of radius 6 and height 12. The registry deletes the storm when
    // it ends, so a caller must not hold the pointer beyond that.
    return new efEffect::CFireStorm(runtime, position, false, size / 7.0f);
}

namespace efEffect {

// The initialisers build on each other, so the members must stay declared in the order scale,
// radius, height, swirlLimit. A scale of 1.6 gives radius 9.6, height 19.2 and limit trunc(57.6) =
// 57.
CFireStorm::CFireStorm(runtime_t& runtime, const float position[3], bool blue, float scale)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      scale(storm_scale(scale)),
      radius(6.0f * this->scale),
      height(12.0f * this->scale),
      swirlLimit(SaturatingTruncate(height * 3.0f)),
      blue(blue) {
    // `scale` here is the parameter, so the value is reported as the caller passed it, before
    // storm_scale.
    const call_scope_t reported(runtime, this, "CFireStorm", position, blue, scale);
}

bool CFireStorm::Update(double dt) {
    runtime_t& rt = runtime();
    const double t = time;
    const storm_colours_t& c = kStormColours[blue ? 1 : 0];
    const float* const P = position;
    const float R = radius;
    const float H = height;

    // The opening waits for the first update, so constructing a storm makes no rings or sounds by
    // itself.
    if (!started) {
        started = true;
        for (int i = 0; i < 3; ++i) {
            if (CEffectModel* const ring =
                    SpawnCylinderModelFade(rt, P, c.ring[0], 15.0f * scale, c.ring[1], 1.0f, 0.4))
                ring->time = -0.1 * i;
        }
        for (const char16_t* key : {u"ef077", u"ef933", u"ef803", u"ef063", u"ef064", u"ef072"})
            PlaySE(rt, key, 100, 0.0);
    }

    // The swirls climb two turns up to the full height.
    if (swirlCount != swirlLimit) {
        const std::uint32_t sets = EmissionCount(t, dt, 0.02) * 5u;
        for (std::uint32_t i = 0; i < sets && swirlCount != swirlLimit; ++i) {
            // With a limit of 57 the last swirl has f = 56/57, just below the full height and two
            // full turns.
            const auto f = static_cast<float>(static_cast<double>(swirlCount) /
                                              static_cast<double>(swirlLimit));
            const float w = (0.9f + 0.2f * draw_u(rt)) * R * 0.5f;
            const float a = f * kFourPi;
            const float h = f * H;
            const float L = 0.7f + 0.2f * draw_u(rt);
            const float centre[3] = {P[0], P[1] + h, P[2]};
            // Three swirls share one place and differ in colour and life: with L = 0.8 they last
            // about 0.26, 0.53 and 0.8 s, so the set changes colour as it fades.
            const double lives[3] = {0.33 * L, 0.66 * L, static_cast<double>(L)};
            for (int k = 0; k < 3; ++k)
                SpawnWindSwirl(rt, R / 20.0f, a, 5, lives[k], centre, c.swirl[k], w, 2.0f * w);
            ++swirlCount;
        }
    }

    // No counter limits the puffs; they come for as long as the storm lives.
    const std::uint32_t puffs = EmissionCount(t, dt, 0.02) * 3u;
    for (std::uint32_t i = 0; i < puffs; ++i) {
        const float k = (0.4f + 0.099999994f * draw_u(rt)) * R;
        const float b = draw_u(rt) * kTwoPi;
        // Between half of k and k from the centre. As k is at most about half of R, the smoke
        // rises inside the column.
        const float d = k / 2.0f + draw_u(rt) * k / 2.0f;
        const float at[3] = {P[0] + std::cos(b) * d, P[1], P[2] + std::sin(b) * d};
        SpawnRisingSmoke(rt, at, c.smoke, 0.4, k / 3.0f, H, 4.0f);
    }

    if (pillarCount < 6) {
        const std::uint32_t n = EmissionCount(t, dt, 0.1);
        for (std::uint32_t i = 0; i < n && pillarCount < 6; ++i) {
            const float w = (0.2f + 0.2f * draw_u(rt)) * H;
            const float h = (0.4f + 0.4f * draw_u(rt)) * H;
            const float b = draw_u(rt) * kTwoPi;
            // From R to 1.4 R, so the pillars stand around the column and not in it.
            const float d = R + draw_u(rt) * 0.4f * R;
            const float at[3] = {P[0] + std::cos(b) * d, P[1], P[2] + std::sin(b) * d};
            SpawnFlamePillar(rt, at, blue, w, h, 1.0);
            ++pillarCount;
        }
    }

    // The time five swirls per 0.02 s need to reach the limit, plus 0.4 s: a limit of 57 gives
    // 0.628 s. A small storm can end before its sixth pillar.
    return t < static_cast<double>(swirlLimit) * 0.02 / 5.0 + 0.4;
}

}  // namespace efEffect
}  // namespace tavrin::effect
