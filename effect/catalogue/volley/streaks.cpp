// The streaks: the slash sweeping across a point, the bursts with their
// lines of light, the blue streak bursts and their barrage.

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/math/random_range.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/crush/dark_magic.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The concentrates' life and period are single-precision values widened.
constexpr double kGatherLife = static_cast<double>(0.15f);
constexpr double kGatherPeriod = static_cast<double>(0.005f);

// Replaces exactly zero and nothing else: a negative or very small size passes through.
// SpawnStreakLineHit and SpawnStreakLineBlast apply it; SpawnStreakLineBurst does not, so a direct
// call with size 0 keeps 0.
float size_or_seven(float size) {
    return size == 0.0f ? 7.0f : size;
}

// A streak primitive in category 5 along `axis`, turned toward the camera
// about it, without the depth test.
CPrimitive* streak(runtime_t& runtime, const char16_t* key, const float position[3], float w,
                   float h, float rotation, std::uint32_t colour, const float axis[3],
                   double lifetime) {
    CPrimitive* const made = register_with(
        key,
        new CPrimitive(runtime, record(position, w, h, colour, rotation), 5, 1, axis, lifetime));
    // Callers get the null passed on and must test it before setting tracks or the start time.
    if (made == nullptr)
        return nullptr;
    made->face_camera = 1;
    made->depth_test = 0;
    return made;
}

}  // namespace

void SpawnStreakSlash(runtime_t& runtime, const float position[3], float size, float angle,
                      float mirror, float length, double delay) {
    const call_scope_t reported(runtime, "SpawnStreakSlash", position, size, angle, mirror, length,
                                delay);
    const float* const p = position;
    const float s = size;
    const float f = length;
    if (CBillboard* const ring =
            SpawnBillboard(runtime, u"circle_11", p, 0.4, 2.6f * s, 0x50644BC8u, 5))
        ring->time = -delay;

    // The angle is measured from the vertical: theta = 0 gives e = (0, 1, 0), so the streak starts
    // below the position and rises through it. The path stays in the plane of constant z.
    const float theta = SparkBallAngle(angle, mirror);
    // Half the length of the path. Size 1 and length 2 give R = 15, so the streak covers 30 units
    // in its 0.2 s.
    const float R = 5.0f * (s + f);
    const float e[3] = {std::sin(theta), std::cos(theta), 0.0f};
    const float from[3] = {p[0] - R * e[0], p[1] - R * e[1], p[2] - R * e[2]};
    if (CPrimitive* const line = streak(runtime, u"ball_03", from, 0.03f * s, 0.03f * s * f,
                                        theta + kPi, 0xC86464C8u, e, 0.2)) {
        set_track<3>(line->position_track, TrackLerp3, curve_t(CurveLinear),
                     {p[0] + R * e[0], p[1] + R * e[1], p[2] + R * e[2]});
        // The streak thickens and stretches as it flies: with size 1 and length 2 its width goes
        // from 0.03 to 0.15 and its length from 0.06 to 4.
        set_track<2>(line->size_track, TrackLerp2, curve_t(CurveLinear), {0.15f * s, 2.0f * s * f});
        line->time = -delay;
    }

    // The sweep is linear over 0.2 s, so 0.1 s after its start the streak is just crossing the
    // position. Flashes, sparks and sounds are timed to that moment; a change to the streak's
    // lifetime needs a matching change here.
    const double late = delay + 0.1;
    const float t = 0.7f * s;
    for (int j = 0; j < 2; ++j) {
        CBillboard* const flash = register_with(
            u"hit1", new CBillboard(runtime, record(p, 0.0f, 0.0f, 0xC86464C8u), 5, 0.2));
        if (flash == nullptr)
            continue;
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot2), {2.0f * t, 2.0f * t});
        set_envelope(flash->alpha_track, 0.0f, 0.7f);
        flash->depth_test = 0;
        flash->time = -(late + 0.05 * j);
    }
    SpawnHitSparks(runtime, p, 0xC83264C8u, 0.1f, t, 1.0, late);
    SpawnHitSparksN(runtime, p, 0x643250C8u, 1.2f * t, 16, 0.7f, 0.8, late);
    PlaySE(runtime, u"ef908", 100, late);
    PlaySE(runtime, u"ef703", 100, late);
}

// Both flags only vary one recipe: large sets how many copies are made and their strength,
// vertical swaps the two sides of the lines. It takes no delay, so the pieces are timed from the
// call.
void SpawnStreakLineBurst(runtime_t& runtime, const float position[3], float size, bool large,
                          bool vertical) {
    const call_scope_t reported(runtime, "SpawnStreakLineBurst", position, size, large, vertical);
    const float* const p = position;
    const float s = size;
    const int n = large ? 2 : 1;
    for (int i = 0; i < 2; ++i) {
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_04", p, 0.4, 5.2f * s, 0x50FFFFFFu, 5))
            ring->time = -(0.08 * i);
    }
    new efEffect::CConcentrate(runtime, p, 7.0f * s, 0.2f, 0x78C85032u, 5, kGatherLife,
                               kGatherPeriod);
    SpawnSparkFountain(runtime, p, 0xC8C86432u, s, 0.0);
    // The large burst lays two rings on top of each other at each delay, so each gets a lower
    // alpha, 75 instead of 100. The line colours below follow the same idea with 90 instead of
    // 120.
    const std::uint32_t ringColour = large ? 0x4BC86496u : 0x64C86496u;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < n; ++k) {
            if (CBillboard* const ring =
                    SpawnBillboard(runtime, u"circle_30", p, 0.3, 1.6f * s, ringColour, 5))
                ring->time = -(0.05 * i);
        }
    }
    for (int k = 0; k < n; ++k)
        SpawnDarkBurstMotes(runtime, p, s, 0xC8C85032u);

    const float L = large ? 10.0f * s : 7.5f * s;
    const std::uint32_t lineColour = large ? 0x5AC85032u : 0x78C85032u;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < n; ++k) {
            // The line starts as thickness without length and ends as length without thickness. A
            // small horizontal burst of size 7 has L = 52.5: the height shrinks from 2.625 to 0
            // while the width grows from 0 to 52.5.
            const float w = vertical ? L / 20.0f : 0.0f;
            const float h = vertical ? 0.0f : L / 20.0f;
            CBillboard* const line = register_with(
                u"ball_03", new CBillboard(runtime, record(p, w, h, lineColour, -0.1f), 5, 0.2));
            if (line == nullptr)
                continue;
            set_envelope(line->alpha_track, 0.1f, 0.7f);
            // The array type is spelled out because a bare braced list cannot be an operand of the
            // conditional operator.
            set_track<2>(line->size_track, TrackLerp2, curve_t(CurveLinear),
                         vertical ? std::array<float, 2>{0.0f, L} : std::array<float, 2>{L, 0.0f});
            line->depth_test = 0;
            // Counting from i + 1 gives delays of 0.04, 0.08 and 0.12 s, so even the first line
            // comes after the first ring.
            line->time = -(0.04 * (i + 1));
        }
    }
    for (const char16_t* key : {u"ef909", u"ef933", u"ef044", u"ef703", u"sb022"})
        PlaySE(runtime, key, 100, 0.0);
}

void SpawnStreakLineHit(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnStreakLineHit", position, size);
    SpawnStreakLineBurst(runtime, position, size_or_seven(size), false, false);
}

void SpawnStreakLineBlast(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnStreakLineBlast", position, size);
    const float* const p = position;
    // The default is settled once here, so the rings, the sparks and the burst called at the end
    // share one scale.
    const float s = size_or_seven(size);
    for (int i = 0; i < 2; ++i) {
        // These orange rings use the same delays, 0 and 0.08 s, as the larger white ones of the
        // burst below, so each pair opens together, 3.8 s inside 5.2 s.
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_04", p, 0.4, 3.8f * s, 0x50FF6446u, 5))
            ring->time = -(0.08 * i);
    }
    new efEffect::CConcentrate(runtime, p, 9.0f * s, 0.2f, 0x78FFFFFFu, 5, kGatherLife,
                               kGatherPeriod);
    // The two spark calls differ only in size; at size 7 they use 10.5 and 14.7.
    SpawnHitSparksN(runtime, p, 0xF0502814u, 1.5f * s, 16, 0.7f, 0.8, 0.0);
    SpawnHitSparksN(runtime, p, 0xF0502814u, 2.1f * s, 16, 0.7f, 0.8, 0.0);
    SpawnStreakLineBurst(runtime, p, s, true, false);
}

// The delay has to reach each piece separately, as a negative start time. A piece added here
// without it would appear at the call, ahead of the rest of a later burst in the barrage.
void SpawnBlueStreakBurst(runtime_t& runtime, const float position[3], float size, double delay) {
    const call_scope_t reported(runtime, "SpawnBlueStreakBurst", position, size, delay);
    const float* const p = position;
    const float s = size;
    for (int i = 0; i < 2; ++i) {
        const double late = delay + 0.08 * i;
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_04", p, 0.4, 3.8f * s, 0x5087CDEBu, 5))
            ring->time = -late;
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_04", p, 0.4, 5.2f * s, 0x50FFFFFFu, 5))
            ring->time = -late;
    }
    // The pointer is kept only to set the start time on the next line; SpawnStreakLineBurst needs
    // no delay and drops it.
    auto* const blue = new efEffect::CConcentrate(runtime, p, 7.0f * s, 0.2f, 0x783232C8u, 5,
                                                  kGatherLife, kGatherPeriod);
    blue->time = -delay;
    auto* const white = new efEffect::CConcentrate(runtime, p, 9.0f * s, 0.2f, 0x78FFFFFFu, 5,
                                                   kGatherLife, kGatherPeriod);
    white->time = -delay;
    for (int i = 0; i < 16; ++i) {
        // L sets the scale of one streak, w its final length and m the distance it flies. At size
        // 1, w lies between 1.2 and 2.52 and m between 1.8 and 3.78. The draws share
        // runtime.random, so reordering them changes which value each receives.
        const float L = s * RandomFloatRange(std::pair{1.5f, 2.1f}, runtime.random);
        const float a = kTwoPi * draw_u(runtime);
        const float w = L * RandomFloatRange(std::pair{0.8f, 1.2f}, runtime.random);
        const float m = L * RandomFloatRange(std::pair{1.2f, 1.8f}, runtime.random);
        const float axis[3] = {std::sin(a), std::cos(a), 0.0f};
        CPrimitive* const line =
            streak(runtime, u"hit2", p, 0.21f * 0.7f * w, 0.0f, a, 0xF03232C8u, axis, 0.28);
        if (line == nullptr)
            continue;
        // The width narrows from 0.147 w to 0.049 w, a third, while the length grows from nothing
        // to w.
        set_track<2>(line->size_track, TrackLerp2, curve_t(CurveLinear), {0.07f * 0.7f * w, w});
        // The streak flies against its axis, from the position to a point m away. Since the angle
        // is drawn from the full circle, the sign does not favour a side.
        set_track<3>(line->position_track, TrackLerp3, curve_t(CurveLinear),
                     {p[0] - m * axis[0], p[1] - m * axis[1], p[2] - m * axis[2]});
        set_envelope(line->alpha_track, 0.0f, 0.7f);
        // A small random lag on top of the delay keeps the sixteen streaks from leaving in the
        // same instant.
        line->time = -(delay + 0.04 * draw_U(runtime));
    }
}

// Creates all eight bursts at once and lets their delays, 0 to 0.7 s, play them in turn. Each
// burst makes 4 rings, 2 concentrates and 16 streaks, so one call asks for 176 pieces.
void SpawnBlueStreakBarrage(runtime_t& runtime, const float position[3], float size, bool bell) {
    const call_scope_t reported(runtime, "SpawnBlueStreakBarrage", position, size, bell);
    for (int i = 0; i < 8; ++i)
        SpawnBlueStreakBurst(runtime, position, size, 0.1 * i);
    // The sounds belong to the barrage and play once, at the call; SpawnBlueStreakBurst itself
    // plays none.
    PlaySE(runtime, u"ef026", 95, 0.0);
    if (bell)
        PlaySE(runtime, u"ef300", 100, 0.0);
}

}  // namespace tavrin::effect
