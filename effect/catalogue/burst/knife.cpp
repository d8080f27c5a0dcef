// The knife streak emitter and the slash and stab hits built around it.

#include <cmath>
#include <initializer_list>

#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The alpha is the top byte, as fifths reads it: 0xC8 (200) for the knife blue and 0x50 (80) for
// both ring colours.
constexpr std::uint32_t kKnifeBlue = 0xC86464C8u;
constexpr std::uint32_t kRingBlue = 0x50644BC8u;
constexpr std::uint32_t kRingWhite = 0x50FFFFFFu;

// The alpha arithmetic works on the colour's alpha byte A: the flashes take
// 4 floor(A / 5), the streak 3 floor(A / 5).
std::uint32_t fifths(std::uint32_t colour, std::uint32_t times) {
    // The division comes first and drops the remainder: alpha 203 with 4 times gives 40 × 4 = 160,
    // not 162. An alpha below 5 becomes 0, and 4 times at most 51 still fits the byte.
    return with_alpha(colour, times * ((colour >> 24) / 5u));
}

// `count` rings of `key` at P of `size`, ring i `step` i seconds late.
void ring_row(runtime_t& runtime, const char16_t* key, const float P[3], double lifetime,
              float size, std::uint32_t colour, std::int32_t category, int count, double step) {
    for (int i = 0; i < count; ++i) {
        // The lateness follows the index i, so a refused ring leaves a gap and the later ones keep
        // their times.
        if (CBillboard* const ring =
                SpawnBillboard(runtime, key, P, lifetime, size, colour, category))
            ring->time = -(step * i);
    }
}

// The fountain, rings, hit sparks and motes of a knife burst and a spark
// splash: the splash's pieces are blue and `delay` late.
void burst_pieces(runtime_t& runtime, const float P[3], float s, std::uint32_t colour, bool splash,
                  double delay) {
    // The fountain and the three rings have fixed colours in both cases; only the hit sparks and
    // the motes depend on `splash`.
    SpawnSparkFountain(runtime, P, 0xC8C86432u, s, delay);
    for (int i = 0; i < 3; ++i) {
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_30", P, 0.3, 1.6f * s, 0x64C86496u, 5))
            ring->time = -(0.05 * i + delay);
    }
    // The splash's literal is kKnifeBlue with its alpha halved, 200 to 100, which matches the
    // burst's half alpha.
    SpawnHitSparksN(runtime, P, splash ? 0x646464C8u : half_alpha(colour), 1.4f * s, 24, 1.0f, 1.2,
                    delay);
    const std::uint32_t moteColour = splash ? kKnifeBlue : colour;
    for (int i = 0; i < 32; ++i) {
        float n[3];
        const float elevation = draw_u(runtime) * kTwoPi;
        const float azimuth = draw_u(runtime) * kTwoPi;
        DirectionFromAngles(elevation, azimuth, n);
        // The square root shifts the reach outward: a draw of 0.25 gives 0.4 s rather than 0.2 s.
        // That mote then moves from 0.2 s to 0.36 s from the centre, by the factors 0.5 and 0.9
        // below.
        const float e = std::sqrt(draw_u(runtime)) * s * 0.8f;
        // The mote's size is not multiplied by s, so a larger burst spreads its motes wider
        // without enlarging them.
        const float q = 0.15f + 1.05f * draw_u(runtime);
        // The age is drawn before registration, so a refused mote does not shift the draws of the
        // next. The burst branch leaves out `delay`, which SpawnKnifeBurst passes as 0.
        const double age = splash ? RandomRealRange(-0.2, 0.0, runtime.random) - delay
                                  : RandomRealRange(0.0, -0.2, runtime.random);
        const float near = e * 0.5f;
        const float at[3] = {P[0] + n[0] * near, P[1] + n[1] * near, P[2] + n[2] * near};
        CBillboard* const mote = register_with(
            u"ball_02",
            new CBillboard(runtime, record(at, q / 2.0f, q / 2.0f, moteColour), 5, 0.4));
        if (mote == nullptr)
            continue;
        const float far = e * 0.9f;
        set_track<3>(mote->position_track, TrackLerp3, curve_t(CurveLinear),
                     {P[0] + n[0] * far, P[1] + n[1] * far, P[2] + n[2] * far});
        // The mote starts at half of q in the record above and grows to the full q.
        set_track<2>(mote->size_track, TrackLerp2, curve_t(CurveRoot2), {q, q});
        set_envelope(mote->alpha_track, 0.1f, 0.7f);
        mote->depth_test = 0;
        mote->time = age;
    }
}

// The ring blast's rings: six blue "circle_11" with six grey "circle_02"
// 0.05 s apart, then four white "circle_04" 0.08 s apart.
void blast_rings(runtime_t& runtime, const float P[3], float s) {
    // Both rings of a pair take the same age but are checked separately, so one can appear without
    // the other. The last pair starts 0.25 s late.
    for (int i = 0; i < 6; ++i) {
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_11", P, 0.4, 2.2f * s, kRingBlue, 5))
            ring->time = -(0.05 * i);
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_02", P, 0.4, 2.2f * s, 0x80808080u, 6))
            ring->time = -(0.05 * i);
    }
    // The last white ring starts 0.24 s late, close to the last pair above, so both sets finish at
    // nearly the same time.
    ring_row(runtime, u"circle_04", P, 0.4, 2.6f * s, kRingWhite, 5, 4, 0.08);
}

void play_all(runtime_t& runtime, std::initializer_list<const char16_t*> keys) {
    for (const char16_t* key : keys)
        PlaySE(runtime, key, 100, 0.0);
}

}  // namespace

namespace efEffect {

CKnifeSkill::CKnifeSkill(runtime_t& runtime, const float position[3], float length,
                         std::uint32_t colour, float rotation, float widthFactor)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      length(length),
      colour(colour),
      rotation(rotation),
      widthFactor(widthFactor) {
    const call_scope_t reported(runtime, this, "CKnifeSkill", position, length, colour, rotation,
                                widthFactor);
}

bool CKnifeSkill::Update(double dt) {
    runtime_t& rt = runtime();
    const float L = length;
    // A long step can owe several streaks. None of them is given an age, so those made in one step
    // start together.
    const std::uint32_t n = EmissionCount(time, dt, 0.04);
    for (std::uint32_t i = 0; i < n; ++i) {
        // With L = 6 and a width factor of 1, a streak starts 0 long and 0.3 thick and ends 6 long
        // and 0 thick.
        if (CBillboard* const streak = register_with(
                u"ball_03",
                new CBillboard(rt,
                               record(position, 0.0f, L / 20.0f * widthFactor, colour, rotation), 5,
                               0.2))) {
            // The streak stretches to full length while it thins to nothing.
            set_track<2>(streak->size_track, TrackLerp2, curve_t(CurveLinear), {L, 0.0f});
            set_envelope(streak->alpha_track, 0.1f, 0.7f);
            streak->depth_test = 0;
        }
        // The count is kept across steps and rises even when the streak was refused, so the effect
        // still ends after three attempts. If a step owes five, it stops at the third.
        if (++streakCount >= 3)
            return false;
    }
    return true;
}

}  // namespace efEffect

void SpawnKnifeSlash(runtime_t& runtime, const float position[3], float size,
                     std::uint32_t colour) {
    const call_scope_t reported(runtime, "SpawnKnifeSlash", position, size, colour);
    const float* const P = position;
    // Every size below builds on x: the rings and flashes reach 1.6 size, and the streak of 7.5 x
    // comes to 6 size.
    const float x = 0.8f * size;
    ring_row(runtime, u"circle_11", P, 0.4, 2.0f * x, half_alpha(colour), 5, 2, 0.05);
    for (int i = 0; i < 2; ++i) {
        CBillboard* const flash = register_with(
            u"hit1", new CBillboard(runtime, record(P, 0.0f, 0.0f, fifths(colour, 4)), 5, 0.2));
        if (flash == nullptr)
            continue;
        // The record gives the flash no extent, so it opens from a point to 2 x; the second one
        // follows 0.05 s later.
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot2), {2.0f * x, 2.0f * x});
        set_envelope(flash->alpha_track, 0.0f, 0.7f);
        flash->depth_test = 0;
        flash->time = -(0.05 * i);
    }
    SpawnHitSparks(runtime, P, 0xC8C86432u, 0.1f, x, 1.0, 0.0);
    // The pointer is dropped on purpose: the effect registers itself during construction and the
    // registry deletes it once Update returns false. For the knife blue, the streak's alpha is 3 ×
    // 40 = 120.
    new efEffect::CKnifeSkill(runtime, P, 7.5f * x, fifths(colour, 3), -0.1f, 1.0f);
    play_all(runtime, {u"ef908", u"sb020"});
}

void SpawnKnifeSlashBlue(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnKnifeSlashBlue", position, size);
    SpawnKnifeSlash(runtime, position, size, kKnifeBlue);
}

void SpawnKnifeBurst(runtime_t& runtime, const float position[3], float size, float slashLength,
                     float slashRotation, std::uint32_t colour) {
    const call_scope_t reported(runtime, "SpawnKnifeBurst", position, size, slashLength,
                                slashRotation, colour);
    burst_pieces(runtime, position, size, colour, false, 0.0);
    // The slash length is used as given, independent of `size`, so callers that want it in
    // proportion must scale it themselves.
    new efEffect::CKnifeSkill(runtime, position, slashLength, fifths(colour, 3), slashRotation,
                              1.0f);
}

void SpawnSparkSplash(runtime_t& runtime, const float position[3], float size, double delay) {
    const call_scope_t reported(runtime, "SpawnSparkSplash", position, size, delay);
    // In splash mode burst_pieces never reads its colour argument, so changing the value passed
    // here would alter nothing. No CKnifeSkill is made either, which leaves the splash without a
    // streak.
    burst_pieces(runtime, position, size, kKnifeBlue, true, delay);
}

void SpawnKnifeStrike(runtime_t& runtime, const float position[3], float size, float slashRotation,
                      std::uint32_t colour) {
    const call_scope_t reported(runtime, "SpawnKnifeStrike", position, size, slashRotation, colour);
    const float* const P = position;
    // The blue rings start 0, 0.05 and 0.1 s late, and the two white ones below 0 and 0.08 s late.
    ring_row(runtime, u"circle_11", P, 0.4, 2.2f * size, kRingBlue, 5, 3, 0.05);
    ring_row(runtime, u"circle_04", P, 0.4, 2.6f * size, kRingWhite, 5, 2, 0.08);
    play_all(runtime, {u"ef909", u"ef933", u"ef044", u"ef703"});
    SpawnKnifeBurst(runtime, P, size, 7.5f * size, slashRotation, colour);
}

void SpawnKnifeStrikeBlue(runtime_t& runtime, const float position[3], float size, float angle,
                          float mirror) {
    const call_scope_t reported(runtime, "SpawnKnifeStrikeBlue", position, size, angle, mirror);
    // SpawnKnifeStrike takes radians, so the degrees must go through SparkBallAngle first. An
    // angle of -30 becomes 330 degrees, about 5.76 radians; with a negative mirror it becomes 30
    // degrees, about 0.52.
    SpawnKnifeStrike(runtime, position, size, SparkBallAngle(angle, mirror), kKnifeBlue);
}

void SpawnKnifeStrikeOrange(runtime_t& runtime, const float position[3], float size, float angle,
                            float mirror) {
    const call_scope_t reported(runtime, "SpawnKnifeStrikeOrange", position, size, angle, mirror);
    // The orange's alpha is 0xDC (220), so the streak gets 3 × 44 = 132 and the hit sparks 110.
    SpawnKnifeStrike(runtime, position, size, SparkBallAngle(angle, mirror), 0xDCC85032u);
}

void SpawnRingBlast(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnRingBlast", position, size);
    blast_rings(runtime, position, size);
    SpawnBlastHit(runtime, position, 0.6f * size);
    SpawnBlastHit(runtime, position, 0.6f * size);
    play_all(runtime, {u"sb005", u"sb001", u"sb006", u"ef933", u"ef044", u"ef703"});
}

// Both bursts get identical arguments, so their streaks lie on the same line at the same time,
// while their motes scatter differently because each burst makes its own draws. Each burst also
// adds its own three rings to those of blast_rings.
void SpawnKnifeDoubleStrike(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnKnifeDoubleStrike", position, size);
    blast_rings(runtime, position, size);
    // -(π / 2 + 0.1): across the screen, tipped a little.
    for (int i = 0; i < 2; ++i)
        SpawnKnifeBurst(runtime, position, size, 7.5f * size, -1.67079639f, 0xC8643296u);
    play_all(runtime, {u"sb006", u"ef908", u"ef909", u"ef933", u"ef044", u"ef703"});
}

}  // namespace tavrin::effect
