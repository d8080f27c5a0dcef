// The cure, the cure rain and the revival.

#include <algorithm>
#include <cmath>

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

// The cure's emission period (0.4 / 17 s) and end (7 / 17 s).
constexpr double kCurePeriod = 0.023529411764705882;
// Comes to 17.5 emission periods, so the end lies midway between two marks and rounding in the
// clock does not decide whether one more emission happens.
constexpr double kCureEnd = 0.4117647058823529;

// Square root, sine and cosine in double precision, rounded to float.
float root(float x) {
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}
float cosine(float x) {
    return static_cast<float>(std::cos(static_cast<double>(x)));
}
float sine(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

// One palette of the revival: the constructor uses column, cross() uses cross and the wind puffs
// in Update use puff.
struct revival_colours_t {
    std::uint32_t column;
    std::uint32_t cross;
    std::uint32_t puff;
};

constexpr revival_colours_t kLight{0x50FFFFFFu, 0xC86464C8u, 0x506464C8u};
// Differs from kLight only in red, green and blue; the alphas match field by field.
constexpr revival_colours_t kDeep{0x505A5AE6u, 0xC83232C8u, 0x503232C8u};

// Returns a reference to one of two namespace constants, so callers may keep it without a lifetime
// concern.
const revival_colours_t& revival_colours(bool light) {
    return light ? kLight : kDeep;
}

}  // namespace

namespace efEffect {

// Stores a quarter of the size, the unit emit() works in. The coloured flag looks at red, green
// and blue alone: 0x78000000 counts as uncoloured despite its alpha, and emit() then uses layer 2
// in place of 5.
CCureBadStatus::CCureBadStatus(runtime_t& runtime, const float position[3], float size,
                               std::uint32_t colour, float radius)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      quarter(size * 0.25f),
      radius(radius),
      colour(colour),
      coloured((colour & 0x00FFFFFFu) != 0) {
    const call_scope_t reported(runtime, this, "CCureBadStatus", position, size, colour, radius);
    hold_texture(runtime, resources, u"ball_03");
    hold_texture(runtime, resources, u"cross_00");
    // Requested during construction with no delay, so a start time that a caller sets on the
    // effect afterwards does not hold the sound back.
    PlaySE(runtime, u"ef109", 100, 0.0);
}

// Emits first and tests the end afterwards, so the step that crosses kCureEnd still releases what
// it owes.
bool CCureBadStatus::Update(double dt) {
    std::uint32_t emissions = EmissionCount(time, dt, kCurePeriod);
    // The same test as in emit(): a radius above 1 spreads the pieces over a disc, and three times
    // as many are made to fill it. A radius of exactly 1 keeps the single rate.
    if (radius > 1.0f)
        emissions *= 3;
    for (std::uint32_t i = 0; i < emissions; ++i)
        emit();
    return time < kCureEnd;
}

// Makes one cross and one ball. They share a lifetime and the base size k, but each draws its own
// place and rise. With q = 1 and k = 0.6 the cross is 1.2 across and the ball 0.3.
void CCureBadStatus::emit() {
    runtime_t& rt = runtime();
    const float q = quarter;
    const float S = 4.0f * q;
    const double lifetime = (0.4000000059604645 + 0.20000001788139343 * draw_U(rt)) / 1.7;
    const float k = (0.5f + 0.19999999f * draw_u(rt)) * q;
    struct piece_t {
        float m;
        const char16_t* key;
    };
    for (const piece_t& piece : {piece_t{2.0f, u"cross_00"}, piece_t{0.5f, u"ball_03"}}) {
        float at[3];
        if (radius > 1.0f) {
            const float theta = kTwoPi * draw_u(rt);
            // The square root spreads the points evenly over the disc; a plain draw would crowd
            // them at the centre.
            const float rho = root(draw_u(rt)) * radius;
            const float u = draw_u(rt);
            const float v = root(draw_u(rt));
            at[0] = position[0] + rho * cosine(theta);
            // The product of two factors no greater than 1 keeps the height between 0 and S and
            // favours the lower part.
            at[1] = position[1] + v * S * u;
            at[2] = position[2] + rho * sine(theta);
        } else {
            float n[3];
            random_direction(rt, n);
            // Here the scatter is a ball of radius S round the point, and the radius field plays
            // no part.
            const float rho = root(draw_u(rt)) * S;
            for (int c = 0; c < 3; ++c)
                at[c] = position[c] + rho * n[c];
        }
        // Must come before record() and the rise target, as both read at: the start and the end of
        // the path are lifted together.
        at[1] += 0.699999988f * S;
        const float side = piece.m * k;
        CBBAfter* const b = register_with(
            piece.key,
            new CBBAfter(rt, record(at, side, side, colour), coloured ? 5 : 2, lifetime));
        if (b == nullptr)
            continue;
        // Comes to between 1 and 1.5 times S. It is drawn after the null test, so a piece that
        // does not register leaves the later random values shifted by one.
        const float rise = (4.0f + 2.0f * draw_u(rt)) * q;
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurvePow2),
                     {at[0], at[1] + rise, at[2]});
        set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurvePow2), {18.849556f});
        set_envelope(b->alpha_track, 0.2f, 0.7f);
        // Registered after-images come closer together than the default.
        b->interval = 0.0588235302883036;
        b->depth_test = 0;
    }
}

// Creates the light columns and requests the opening sound straight away; the crosses, flares and
// puffs are left to Update.
CRevival::CRevival(runtime_t& runtime, const float position[3], float size, std::int32_t waves,
                   float flashSize, bool light)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      waves(waves),
      flashSize(flashSize),
      light(light) {
    const call_scope_t reported(runtime, this, "CRevival", position, size, waves, flashSize, light);
    const float d = size;
    const float top[3] = {position[0], position[1] + 6.0f * d * 1.6f, position[2]};
    const std::uint32_t colour = revival_colours(light).column;
    // Two columns in the same place whose texture coordinates move at opposite rates, so their
    // patterns slide across each other.
    for (const float rate : {0.5f, -0.5f}) {
        CPrimitive* const column =
            register_with(u"effect01", new CPrimitive(runtime,
                                                      record(top, 0.5f * d, 0.0f, colour, 0.0f,
                                                             0.0f, 1.0f, {0.0f, 0.01f, 1.0f, 1.0f}),
                                                      5, 1, kUpAxis, 1.8));
        if (column == nullptr)
            continue;
        column->face_camera = 1;
        // The height goes from 0 to a negative value, measured from the top point 9.6 * d above
        // the position.
        set_track<2>(column->size_track, TrackLerp2, curve_t(CurveRoot4), {1.2f * d, -6.0f * d});
        set_track<4>(column->uv_track, TrackRate4, curve_t(CurveLinear), {rate, 0.0f, rate, 0.0f});
        set_envelope(column->alpha_track, 0.2f, 0.8f);
        column->depth_test = 0;
    }
    PlaySE(runtime, u"ef107", 100, 0.0);
}

// Runs three phases off the effect's clock: crosses up to 1 s, a pause, the flares in a single
// step, then puffs. The fixed number of puff pairs, not a time limit, ends the effect.
bool CRevival::Update(double dt) {
    runtime_t& rt = runtime();
    const float d = size;
    const revival_colours_t& colours = revival_colours(light);

    // Crosses falling round the point until 1 s.
    if (time <= 1.0) {
        const std::uint32_t crosses = EmissionCount(time, dt, 0.02);
        for (std::uint32_t i = 0; i < crosses; ++i)
            cross();
    }

    // The flares, once, in the step passing 1.2 s.
    if (PassedMark(1.2)) {
        // A flashSize of 0 or less leaves out the central flash. Its size follows flashSize alone,
        // while its height follows d.
        if (flashSize > 0.0f) {
            const float at[3] = {position[0], position[1] + 0.5f * d, position[2]};
            SpawnCrossFlash(rt, at, 0xC8FFFFFFu, 1.5, 4.0f * flashSize, 0.0f, 0.0);
        }
        for (std::int32_t l = 0; l < waves; ++l) {
            for (int j = 0; j < 2; ++j) {
                const double lifetime = 1.0 + 0.5 * static_cast<double>(draw_u(rt));
                float n[3];
                random_direction(rt, n);
                // The flares lie 3 to 6 units from a centre 2.5 above the position, distances that
                // do not scale with d.
                const float F = 3.0f * (1.0f + draw_u(rt));
                const float at[3] = {position[0] + F * n[0], position[1] + 2.5f + F * n[1],
                                     position[2] + F * n[2]};
                // The second flare of a wave has twice the base size of the first: with d = 1 the
                // first is 0.48 to 0.72 and the second 0.96 to 1.44.
                const float flare =
                    (0.8f + 0.40000004f * draw_u(rt)) * (j == 0 ? 2.0f : 4.0f) * d * 0.3f;
                SpawnCrossFlash(rt, at, 0xFF6464C8u, lifetime, flare, kQuarterPi,
                                0.05 * static_cast<double>(l));
            }
        }
        if (waves != 0) {
            PlaySE(rt, u"ef108", 100, 0.0);
            PlaySE(rt, u"ef112", 100, 0.0);
        }
    }

    // Wind puff pairs from 1.2 s; the tenth ends the revival.
    if (time >= 1.2) {
        const std::uint32_t pairs = EmissionCount(time, dt, 0.1);
        const float at[3] = {position[0], position[1] + 0.1f, position[2]};
        for (std::uint32_t i = 0; i < pairs; ++i) {
            const double lifetime = 0.7 + 0.20000000000000007 * draw_U(rt);
            // Both puffs of a pair share this k and the lifetime, so the second stays narrower
            // than the first throughout: 0.2 to 0.7 of k against 0.4 to 1.
            const float k = (0.8f + 0.40000004f * draw_u(rt)) * 2.5f * d;
            SpawnWindPuff(rt, at, colours.puff, lifetime, 0.4f * k, k, 5);
            SpawnWindPuff(rt, at, colours.puff, lifetime, 0.2f * k, 0.7f * k, 5);
            // Counts pairs whether or not the puffs registered, so the revival is sure to finish.
            // Returning here also drops further pairs owed in the same step.
            if (++puffPairs >= 10)
                return false;
        }
    }
    return true;
}

// Starts one cross 5 to 6 times d above the position and lets it fall by a separately drawn 5 to 6
// times d, so it ends within d above or below the position's height.
void CRevival::cross() {
    runtime_t& rt = runtime();
    const float d = size;
    const double lifetime = 1.2 + 0.6000000000000001 * draw_U(rt);
    const float z = (0.15f + 0.15f * draw_u(rt)) * d;
    const float phi = kTwoPi * draw_u(rt);
    const float theta = kTwoPi * draw_u(rt);
    // Runs from 0.6 * d at a draw of 0 down to 0.1 * d at 1, which leaves a gap round the axis.
    const float rho = 0.6f * d + draw_u(rt) * (0.1f * d - 0.6f * d);
    const float start[3] = {position[0] + rho * cosine(theta),
                            position[1] + (5.0f + draw_u(rt)) * d, position[2] + rho * sine(theta)};
    CBillboard* const b = register_with(
        u"cross_00",
        new CBillboard(rt, record(start, z, z, revival_colours(light).cross, phi), 5, lifetime));
    if (b == nullptr)
        return;
    const float fall = (5.0f + draw_u(rt)) * d;
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurvePow2),
                 {start[0], start[1] - fall, start[2]});
    const float sense = (XorShift128Next(rt.random) & 1u) != 0 ? -1.0f : 1.0f;
    // Between half a turn and a full one. The target adds it to phi, so the cross begins at its
    // starting angle and the low random bit picks the direction.
    const float turn = kTwoPi - 3.1415927f * draw_u(rt);
    set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {phi + sense * turn});
    const std::uint32_t x = XorShift128Next(rt.random);
    // The remainder gives 100 to 199, so the alpha target lies between 0.39 and 0.78.
    set_track<1>(b->alpha_track, TrackLerpScalar, curve_t(CurveAbsSin1800),
                 {static_cast<float>(x % 100u + 100u) / 255.0f});
    b->depth_test = 1;
}

}  // namespace efEffect

efEffect::CCureBadStatus* SpawnWhiteCure(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnWhiteCure", position, scale);
    // The radius of exactly 1 fails the > 1 tests in CCureBadStatus, so the pieces gather in a
    // ball round the position at the single rate.
    return new efEffect::CCureBadStatus(runtime, position, scale, 0x78FFFFFFu, 1.0f);
}

efEffect::CCureBadStatus* SpawnCureRain(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnCureRain", position, scale);
    const float s = scale;
    for (int i = 0; i < 60; ++i) {
        const float theta = kTwoPi * draw_u(runtime);
        const float rho = root(draw_u(runtime)) * s;
        // The landing place is chosen first and the start is set straight above it, so each streak
        // falls vertically.
        const float ground[3] = {position[0] + rho * cosine(theta), position[1],
                                 position[2] + rho * sine(theta)};
        const float e = (1.2f + 0.29999995f * draw_u(runtime)) * s;
        const float z = (0.02f + 0.02f * draw_u(runtime)) * s;
        const float at[3] = {ground[0], ground[1] + e, ground[2]};
        CPrimitive* const streak = register_with(
            u"ball_02",
            new CPrimitive(runtime, record(at, z, 2.0f * z, 0x786464C8u), 5, 1, kUpAxis, 0.7));
        if (streak == nullptr)
            continue;
        streak->face_camera = 1;
        set_track<3>(streak->position_track, TrackLerp3, curve_t(CurvePow2),
                     {ground[0], ground[1], ground[2]});
        set_track<2>(streak->size_track, TrackLerp2, curve_t(CurveLinear), {3.0f * z, 12.0f * z});
        // The first three values are 100, 100 and 200 over 255, matching the starting 0x786464C8,
        // so the hue holds during the fall.
        set_track<4>(streak->colour_track, TrackLerpColor, curve_t(CurveLinear),
                     {0.3921569f, 0.3921569f, 0.7843138f, 0.7843138f});
        set_envelope(streak->alpha_track, 0.1f, 0.7f);
        streak->depth_test = 1;
        // Streaks start 0.01 s apart, the last at 0.59 s; the cure's own start of -0.6 below
        // follows on from that.
        streak->time = -0.01 * static_cast<double>(i);
    }
    // The size never drops below 1, while the radius is the full s. For s = 8 the size is 2 and
    // the radius 8, which selects the disc scatter and the tripled rate.
    auto* const cure =
        new efEffect::CCureBadStatus(runtime, position, std::max(1.0f, 0.25f * s), 0x78FFFFFFu, s);
    cure->time = -0.6;
    return cure;
}

}  // namespace tavrin::effect
