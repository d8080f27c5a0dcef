// The fire spiral: its arms of fires, the centre fire, the wind swirls, the
// cylinder pulses and flashes above the point; and the spiral with rings of
// fires round it.

#include <cmath>
#include <initializer_list>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/spiral/spiral.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Both colours are shared by the arms, the rings and the big centre fires.
constexpr std::uint32_t kFlameColour = 0xA0C85032u;
constexpr std::uint32_t kSparkColour = 0xC8F0321Fu;

// A fire without sparks of its own colours: the arms' and the rings'.
efEffect::CFire* quiet_fire(runtime_t& rt, const float at[3], std::int32_t sparkLimit,
                            double sparkLifetime, float flameSize, float ringSize) {
    // The two zeros are the values that the centre fires set to 0.6 and 13.5. The caller sets the
    // start delay on the returned fire.
    return new efEffect::CFire(rt, at, 0.0f, 0.0f, sparkLimit, kFlameColour, kSparkColour, false,
                               0.04, sparkLifetime, flameSize, ringSize);
}

// All keys get the same delay, so they sound together.
void play_all(runtime_t& rt, std::initializer_list<const char16_t*> keys, double delay) {
    for (const char16_t* key : keys)
        PlaySE(rt, key, 100, delay);
}

}  // namespace

// Everything is created in this one call and held back by negative start times. `speed` must be
// above zero because each delay is divided by it; it shortens the delays but not the life of the
// pieces.
void SpawnFireSpiral(runtime_t& runtime, const float position[3], float size, double speed) {
    const call_scope_t reported(runtime, "SpawnFireSpiral", position, size, speed);
    runtime_t& rt = runtime;
    const float* const P = position;
    const float x = size;
    const double T = speed;

    // The arms: two turns from π / 2, closing in to the point.
    for (int i = 0; i <= 50; ++i) {
        // The last pair is due at 0.04 × 50 / T, which is 2 s at speed 1 and 1 s at speed 2.
        const double d = 0.04 * i / T;
        const float a = 0.25132742f * static_cast<float>(i) + 1.5707964f;
        // With x = 1 the radius is 23 at i = 0, about 16.3 at i = 25 and exactly 0 at i = 50. The
        // casts matter: a whole-number i / 50 would stay 0 until the last step.
        const float r = 23.0f * x * std::sqrt(1.0f - static_cast<float>(i) / 50.0f);
        const float o[3] = {r * std::cos(a), 0.0f, r * std::sin(a)};
        const float outer[3] = {P[0] + o[0], P[1] + o[1], P[2] + o[2]};
        // Mirroring the offset through the point gives the second arm, half a turn from the first.
        const float inner[3] = {P[0] - o[0], P[1] - o[1], P[2] - o[2]};
        for (const float* at : {outer, inner}) {
            // At i = 50 the offset is zero, so both big fires stand on the point itself.
            efEffect::CFire* const fire =
                i < 50 ? quiet_fire(rt, at, 0, 0.7, 1.2f * x, 1.5f * x)
                       : new efEffect::CFire(rt, at, 0.6f, 13.5f, 36, kFlameColour, kSparkColour,
                                             false, 0.04, 1.6, 5.0f * x, 5.0f * x);
            fire->time = -d;
        }
        // The blast uses the last pair's own delay, so it stays with the centre fires at any
        // speed.
        if (i == 50)
            play_all(
                rt,
                {u"ef063", u"ef064", u"ef704", u"ef703", u"ef077b", u"ef078b", u"ef929b", u"ef082"},
                d);
    }

    SpawnSpiralWinds(rt, P, x, T, 5);

    // The pulses and flashes above the point.
    const float Q[3] = {P[0], P[1] + 3.0f * x, P[2]};
    // The first pulse comes 0.2 / T after the centre fires and the others follow at 0.05 / T: 2.2,
    // 2.25 and 2.3 s at speed 1.
    for (int i = 0; i < 3; ++i) {
        if (CEffectModel* const pulse =
                SpawnCylinderModel(rt, Q, 0xC8C85032u, 32.0f * x, 0xC8C86432u, 0.3f, 0.5))
            pulse->time = -(2.2 + 0.05 * i) / T;
    }
    // The streaks' life and period are single-precision values widened.
    for (const std::uint32_t colour : {0x78FFFFFFu, 0x78C85032u}) {
        auto* const flash =
            new efEffect::CConcentrate(rt, Q, 24.0f * x, 0.2f, colour, 5,
                                       static_cast<double>(0.15f), static_cast<double>(0.005f));
        // Both flashes start together with the first pulse.
        flash->time = -2.2 / T;
    }

    for (int k = 0; k < 2; ++k)
        play_all(rt, {u"ef077", u"ef147", u"ef148"}, 0.8 * k / T);
}

void SpawnSpiralWinds(runtime_t& runtime, const float position[3], float size, double speed,
                      std::int32_t category) {
    const call_scope_t reported(runtime, "SpawnSpiralWinds", position, size, speed, category);
    runtime_t& rt = runtime;
    const float* const P = position;
    const float x = size;
    // Size, lift and rotation are drawn before registering, the other values only afterwards, so a
    // refused swirl shifts the random values of those that follow.
    for (int n = 0; n < 20; ++n) {
        const float q = (3.0f * draw_u(rt) + 9.0f) * x;
        const float e = (2.5f * draw_u(rt) + 0.5f) * x;
        const float rotation = kTwoPi * draw_u(rt);
        const float at[3] = {P[0], P[1] + e, P[2]};
        CPrimitive* const wind = register_with(
            u"wind_00",
            new CPrimitive(rt, record(at, q, q, 0x64C85032u, rotation), category, 1, kUpAxis, 0.7));
        if (wind == nullptr)
            continue;
        // A swirl starting at 10 opens out to 30.
        set_track<2>(wind->size_track, TrackLerp2, curve_t(CurveRoot2), {3.0f * q, 3.0f * q});
        const float rate = 0.5f * draw_u(rt) + 0.5f;
        // One random bit picks the direction of turning, and the rate lies between 0.5 and 1
        // either way.
        const float turn = draw_bit(rt) == 1u ? rate : -rate;
        set_track<1>(wind->rotation_track, TrackRateScalar, curve_t(CurveLinear), {turn});
        set_envelope(wind->alpha_track, 0.2f, 0.6f);
        wind->depth_test = 1;
        const double v = draw_U(rt);
        // 2.0 / speed is when the spiral's centre fires start, so the swirls spread over the 0.2 /
        // speed after it. Their life of 0.7 s is not scaled.
        wind->time = -(2.0 + 0.2 * v) / speed;
    }
}

void SpawnFireSpiralRings(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnFireSpiralRings", position, size);
    runtime_t& rt = runtime;
    const float* const P = position;
    const float x = size;
    SpawnFireSpiral(rt, P, x, 2.0);
    for (int k = 1; k <= 3; ++k) {
        // The radii are 6, 12 and 18 times the size, all inside the 23 at which the arms begin.
        const float R = 6.0f * static_cast<float>(k) * x;
        // At speed 2 the centre fires start at 1 s, so the rings follow at 1.35, 1.5 and 1.65 s,
        // spreading outward.
        const double e = 1.2 + 0.15 * k;
        // Half of the π / 4 step puts the middle ring's fires between those of its neighbours.
        const float g = k == 2 ? 0.39269909f : 0.0f;
        for (int j = 0; j < 8; ++j) {
            const float a = static_cast<float>(j) * kQuarterPi + g;
            const float at[3] = {P[0] + R * std::cos(a), P[1], P[2] + R * std::sin(a)};
            // The sparks' lifetime is the single-precision 0.8 widened.
            quiet_fire(rt, at, 24, static_cast<double>(0.8f), 2.4000001f * x, 3.0f * x)->time = -e;
        }
    }
    // The 1 s delay matches the centre fires of the spiral at speed 2 and has to change along with
    // that speed.
    play_all(rt, {u"ef078b", u"ef079"}, 1.0);
}

}  // namespace tavrin::effect
