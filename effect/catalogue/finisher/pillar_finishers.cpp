// The pillar finishers: the wind column with its crosses and cure
// fountains, and the magic circle with its pentagrams and ring of pillars.

#include <cmath>

#include "base/math/random_range.h"
#include "effect/catalogue/finisher/finisher.h"
#include "effect/catalogue/finisher/finisher_draws.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using finisher::draw_word;
using finisher::rnd;

namespace {

// 3π in single precision.
constexpr float kThreePi = 9.424778f;

// The wind column: 100 levels of two swirls each, level i i / 100 s late.
void wind_column(runtime_t& rt, const float P[3], float s) {
    for (int i = 0; i < 100; ++i) {
        const float f = static_cast<float>(i) / 100.0f;
        // One radius is drawn per level, so the two swirls of a level start at the same size; only
        // their rotation, direction, rate and delay differ.
        const float R = rnd(rt, 4.0f, 6.0f) * s;
        // Levels stand 0.12 apart, from 0 up to 11.88 above P. The height does not follow s, which
        // widens the column without making it taller.
        const float at[3] = {P[0], P[1] + 12.0f * f, P[2]};
        for (int j = 0; j < 2; ++j) {
            const float rotation = rnd(rt, 0.0f, 1.0f) * kTwoPi;
            CPrimitive* const q = register_with(
                u"wind_00",
                new CPrimitive(rt, record(at, R, R, 0x3CFFFFFFu, rotation), 2, 1, kUpAxis, 0.5));
            // Without a swirl there is nothing to animate. Skipping here also skips the draws of
            // sign and rate, so the random sequence moves on by less.
            if (q == nullptr)
                continue;
            const float sign = (draw_word(rt) & 1u) != 0 ? 1.0f : -1.0f;
            const float rate = sign * rnd(rt, 0.5f, 1.0f);
            // The swirl opens from R to four times R: with s = 1 and a draw of 5, from 5 to 20.
            set_track<2>(q->size_track, TrackLerp2, curve_t(CurveRoot2), {4.0f * R, 4.0f * R});
            set_track<1>(q->rotation_track, TrackRateScalar, curve_t(CurveLinear), {rate});
            set_envelope(q->alpha_track, 0.2f, 0.6f);
            q->depth_test = 1;
            // A negative time is a delay. The second swirl of a level comes 0.3 s after the first,
            // so level 50 starts at 0.5 s and 0.8 s.
            q->time = -(static_cast<double>(f) + 0.3 * j);
        }
    }
}

// Thirty streams of fifty crosses spiralling up the column, each cross on
// one side of it or the other.
void cross_streams(runtime_t& rt, const float P[3]) {
    for (int k = 0; k < 30; ++k) {
        // Angle and radius are drawn once per stream, outside the inner loop, so its fifty crosses
        // lie on one curve. The radius is 8.8 to 13.2 and takes no scale.
        const float phi = rnd(rt, 0.0f, 1.0f) * kTwoPi;
        const float rho = rnd(rt, 0.8f, 1.2f) * 11.0f;
        for (int m = 0; m < 50; ++m) {
            // Delay and height come from the same tau, so a higher cross also starts later. The
            // last one, k = 29 and m = 49, has tau = 1.45 + 0.343 = 1.793 and y of about 12.66.
            const double tau = 0.05 * k + 0.007 * m;
            const auto y = static_cast<float>((tau / 1.7) * 12.0);
            // The angle advances with m alone, not with k: over one stream it grows by 0.147 / 1.7
            // of 3π, about 0.81 radians.
            const float alpha = phi + (0.003f * static_cast<float>(m) / 1.7f) * kThreePi;
            const float V[3] = {rho * std::cos(alpha), 0.0f, rho * std::sin(alpha)};
            // One bit picks the side. The far side negates x and z but not the height, which
            // mirrors the cross through the column's axis.
            const bool near = (RandomRange(RandomRangePair{0, 2147483647}, rt.random) & 1) != 0;
            const float side = near ? 1.0f : -1.0f;
            const float Q[3] = {P[0] + side * V[0], P[1] + y, P[2] + side * V[2]};
            const float life = rnd(rt, 0.5f, 0.8f) * 2.0f;
            const float z = rnd(rt, 0.4f, 1.0f) * 0.6f;
            const float psi = rnd(rt, 0.0f, 1.0f) * kTwoPi;
            CBillboard* const b = register_with(
                u"cross_00", new CBillboard(rt, record(Q, z, z, 0xC86464C8u, psi), 5, life));
            if (b == nullptr)
                continue;
            const float sink = 1.0f + rnd(rt, 0.0f, 1.0f);
            // Each cross drifts down by 1 to 2 units from where it appears; the climb of a stream
            // comes from the later crosses being placed higher.
            set_track<3>(b->position_track, TrackLerp3, curve_t(CurvePow2),
                         {Q[0], Q[1] - sink, Q[2]});
            const float turn = (draw_word(rt) & 1u) != 0 ? -1.0f : 1.0f;
            // The turn is between half and one whole revolution, in either direction, and is added
            // to the starting angle psi.
            const float spin = turn * (kTwoPi - rnd(rt, 0.0f, 1.0f) * kPi);
            set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {psi + spin});
            // The peak alpha is a draw of 128 to 254 scaled by 200, the alpha byte of the cross
            // colour. The integer division truncates: 128 gives 100 and 254 gives 199, so dim runs
            // from about 0.39 to 0.78.
            const std::uint32_t a = 128u + draw_word(rt) % 127u;
            const float dim = static_cast<float>(a * 200u / 255u) / 255.0f;
            set_track<1>(b->alpha_track, TrackLerpScalar, curve_t(CurveAbsSin1800), {dim});
            b->depth_test = 1;
            b->speed = 1.5;
            b->time = -tau;
        }
    }
}

// A channel given as a fraction of 255, back to a byte: rounded to the
// nearest and held to 0..255.
std::uint32_t channel(float fraction) {
    const float scaled = std::round(fraction * 255.0f);
    // Written as a negated comparison so that a NaN also yields 0; converting a NaN to an integer
    // would be undefined.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

// Alpha 200 and blue 50 are fixed. Each part is held to a byte before shifting, so an out of range
// red or green cannot spill into its neighbour. pillar_colour(200, 50) gives 0xC8C83232, the
// starting colour of the magic circle.
std::uint32_t pillar_colour(int red, int green) {
    return (channel(200.0f / 255.0f) << 24) | (channel(static_cast<float>(red) / 255.0f) << 16) |
           (channel(static_cast<float>(green) / 255.0f) << 8) | channel(50.0f / 255.0f);
}

// A pillar of radius s without its sounds, `delay` seconds late.
void pillar(runtime_t& rt, const float at[3], float s, std::uint32_t colour, double delay) {
    // The streak count and the clock are set after the constructor has run, replacing whatever it
    // gave them. A delay of 0.5 becomes a time of -0.5.
    auto* const made = new efEffect::CUpper(rt, at, s, colour, 1.0f, false, 5);
    made->streakCount = 0;
    made->time = -delay;
}

// The star points in the order a pentagram is drawn: π/2 in steps of 1.2π.
constexpr float kStarAngles[5] = {1.5707964f, 5.3407078f, 2.8274336f, 6.5973449f, 4.0840707f};

}  // namespace

void SpawnCrossWhirlwind(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnCrossWhirlwind", position, scale);
    // The scale reaches the swirls and the cures below, but cross_streams takes none, so the
    // crosses keep their size and radius at any scale.
    wind_column(runtime, position, scale);
    cross_streams(runtime, position);
    // The second cure stands 3.6 units above the first and starts 0.5 s after it.
    for (int i = 0; i < 2; ++i) {
        const float at[3] = {position[0], position[1] + 3.6f * static_cast<float>(i), position[2]};
        auto* const cure =
            new efEffect::CCureBadStatus(runtime, at, 2.0f * scale, 0x78FFFFFFu, 16.0f * scale);
        cure->time = -0.5 * i;
    }
    for (const char16_t* key : {u"ef048", u"ef071", u"ef075", u"ef121"})
        PlaySE(runtime, key, 100, 0.0);
    PlaySE(runtime, u"ef108", 100, 0.3);
    PlaySE(runtime, u"ef112", 100, 0.3);
}

void SpawnPentagramPillars(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnPentagramPillars", position, scale);
    runtime_t& rt = runtime;
    const float* const P = position;
    const float s = scale;
    // One length serves as the circle's size, the star's arm and the ring's radius, so the three
    // stay matched at any scale.
    const float reach = 16.0f * s;
    if (CPrimitive* const circle = register_with(
            u"magic_00",
            new CPrimitive(rt, record(P, reach, reach, 0xC8C83232u), 5, 1, kUpAxis, 2.5))) {
        // The circle goes from 200, 50, 50 to 50, 200, 50 with its alpha kept at 200, the same
        // exchange of red and green that the ring of pillars makes below.
        set_track<4>(circle->colour_track, TrackLerpColor, curve_t(CurveLinear),
                     {0.19607845f, 0.7843138f, 0.19607845f, 0.7843138f});
        set_envelope(circle->alpha_track, 0.4f, 0.8f);
        circle->depth_test = 1;
    }
    // Both ends are included, so f runs from 0 to 1 in eleven steps: at i = 0 the five pillars
    // share the centre, and at i = 10 they stand on the star points, 0.5 s late. Green climbs from
    // 50 to 80 on the way.
    for (int i = 0; i <= 10; ++i) {
        const float f = static_cast<float>(i) / 10.0f;
        const std::uint32_t colour = pillar_colour(200, 50 + 3 * i);
        for (const float theta : kStarAngles) {
            const float at[3] = {P[0] + f * reach * std::cos(theta), P[1],
                                 P[2] + f * reach * std::sin(theta)};
            pillar(rt, at, s, colour, 0.5 * static_cast<double>(f));
        }
    }
    // Fifty steps of 0.12566371, which is π/25, make one full turn, and the inclusive bound closes
    // it. Each step places two opposite pillars, so near at k = 25 stands where far stood at k =
    // 0, one second later. By k = 50 the delay is 2 s and the colour has gone from 200, 50 to 50,
    // 200.
    for (int k = 0; k <= 50; ++k) {
        const std::uint32_t colour = pillar_colour(200 - 3 * k, 50 + 3 * k);
        const float alpha = kHalfPi + static_cast<float>(k) * 0.12566371f;
        const float x = reach * std::cos(alpha);
        const float z = reach * std::sin(alpha);
        const float near[3] = {P[0] + x, P[1], P[2] + z};
        const float far[3] = {P[0] - x, P[1], P[2] - z};
        pillar(rt, near, s, colour, 0.04 * k);
        pillar(rt, far, s, colour, 0.04 * k);
    }
    for (int i = 0; i < 2; ++i) {
        for (const char16_t* key : {u"ef064", u"ef109", u"ef802"})
            PlaySE(rt, key, 100, 0.15 * i);
    }
    PlaySE(rt, u"ef104", 100, 0.0);
    PlaySE(rt, u"ef104", 100, 0.5);
}

}  // namespace tavrin::effect
