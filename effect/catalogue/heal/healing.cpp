// The healing spiral with its fountain and flashes, and the point cure.

#include <algorithm>
#include <cmath>

#include "base/math/random.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_pieces.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Steps two healing effects on the frame clock and offers a purple preset of the first. A healing
// runs as a spiral, then a burst at 7/15 s, then optional pairs of flashes on a second clock that
// also switches the spiral off. The point cure emits rings, pauses, and finishes with one closing
// volley. Each update turns its elapsed time into fixed-period steps, so emission follows time,
// not frame rate. Pieces are built from the position, colour and size held at that moment, so
// setters affect only later ones. Returning false ends an effect.
constexpr double kTop = 0.46666666666666662;  // 7/15 s: the burst
constexpr double kHealingSpiralPeriod = 1.0 / 150.0;
constexpr double kHealingFlashPeriod = 0.05;
constexpr double kLargeFlashLife = 0.83333333333333337;
// Radians, not a count: 4 pi, so two full turns over the climb.
constexpr float kHealingTurns = 12.566371f;
constexpr float kCrossTurn = 0.785398185f;
constexpr double kHealingSpeed = 1.5;
constexpr std::uint32_t kHealingOpaque = 0xFF000000u;

constexpr double kCureRingPeriod = 0.03;
constexpr double kRingsEnd = 0.3;
constexpr double kCureMark = 0.4;

}  // namespace

namespace efEffect {

// The colour is split because crosses take their alpha from the twinkle track while flashes ignore
// it: 0xC8643296 gives RGB 0x643296 and alpha 200. A colour given without an alpha byte ends the
// effect at its first update. With base size 1, a spread of 6 gives crosses of 1.5; spreads up to
// 3 leave the base size unchanged.
CHealing::CHealing(runtime_t& runtime, const float position[3], float baseSize,
                   std::uint32_t colour, std::int32_t flashSteps, float flashSize, float spread,
                   float height)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      spread(spread),
      height(height),
      crossSize(baseSize * (1.0f + std::max(0.0f, spread - 3.0f) / 6.0f)),
      colourRGB(colour & 0x00FFFFFFu),
      alpha(static_cast<std::int32_t>(colour >> 24)),
      flashSteps(flashSteps),
      flashSize(flashSize) {
    const call_scope_t reported(runtime, this, "CHealing", position, baseSize, colour, flashSteps,
                                flashSize, spread, height);
    for (const char16_t* key : {u"cross_00", u"cross_01", u"circle_01"})
        hold_texture(runtime, resources, key);
    PlaySE(runtime, u"ef071", 100, 0.0);
}

CHealing::~CHealing() {
    resources.ReleaseAll();
}

void CHealing::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

// Values saturate, so 300 becomes 255. The twinkling alpha's integer product relies on this range.
void CHealing::SetParam3(std::uint32_t value) {
    alpha = heal::clamp_alpha(value);
}

void CHealing::spiral_step(double instant) {
    runtime_t& rt = runtime();
    // Held to 1 because a long update can hold steps past 7/15 s, and 1 - j below 0 would make the
    // square root NaN.
    const double j = std::min(kTop, instant) / kTop;
    const double angle = static_cast<double>(kHealingTurns) * j;
    // The fourth root keeps the spiral wide until near the top. Halfway up (j = 0.5, one full
    // turn) the radius is still about 0.84 of the spread, and it reaches 0 only at j = 1.
    const double r = static_cast<double>(spread) * std::sqrt(std::sqrt(1.0 - j));
    const auto y =
        static_cast<float>(static_cast<double>(position[1]) + j * static_cast<double>(height));
    const double dx = std::cos(angle) * r;
    const double dz = std::sin(angle) * r;
    // The two crosses sit on opposite sides of the axis at the same height, which forms the double
    // spiral.
    for (int p = 0; p < 2; ++p) {
        const double side = p == 0 ? -1.0 : 1.0;
        const float at[3] = {static_cast<float>(static_cast<double>(position[0]) + side * dx), y,
                             static_cast<float>(static_cast<double>(position[2]) + side * dz)};
        // Each draw has its own statement because the order of draws decides the values; moving
        // them into one call's arguments would leave that order unspecified.
        const double life = (0.5f + 0.3f * draw_u(rt)) * 2.0;
        const float s = (0.4f + 0.6f * draw_u(rt)) * crossSize;
        const float r0 = kTwoPi * draw_u(rt);
        CBillboard* const b = register_with(
            u"cross_00", new CBillboard(rt, record(at, s, s, colourRGB, r0), 5, life));
        // Without a registered cross the draws below are skipped too, so the random sequence
        // continues from a different place.
        if (b == nullptr)
            continue;
        // The target lies 1 to 2 units below the start for a draw of 0 to 1, so crosses sink while
        // the spiral climbs.
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurvePow2),
                     {at[0], at[1] + (-1.0f - draw_u(rt)), at[2]});
        // The bit picks the direction of spin and is drawn before the amount, which runs from a
        // full turn down to half a turn.
        const float g = draw_bit(rt) != 0 ? -1.0f : 1.0f;
        set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                     {r0 + g * (kTwoPi - kPi * draw_u(rt))});
        heal::twinkle(rt, *b, alpha);
        b->speed = kHealingSpeed;
    }
}

void CHealing::burst() {
    runtime_t& rt = runtime();
    const float top[3] = {position[0], position[1] + height, position[2]};
    for (int i = 0; i < 32; ++i) {
        const double life = (0.5f + 0.3f * draw_u(rt)) * 2.0;
        const float s = (0.4f + 0.6f * draw_u(rt)) * crossSize;
        const float rotation = kTwoPi * draw_u(rt);
        CBillboard* const b = register_with(
            u"cross_00", new CBillboard(rt, record(top, s, s, colourRGB, rotation), 5, life));
        if (b == nullptr)
            continue;
        // Direction, outward speed and upward speed are drawn in this order. Outward speed scales
        // with the spread, while the upward 5 to 8 against a pull of 10 does not, so wide heals
        // throw flatter fountains.
        const float a = kTwoPi * draw_w(rt);
        const float k = draw_u(rt) * spread;
        const float up = 5.0f + 3.0f * draw_u(rt);
        set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                     {k * std::cos(a), up, k * std::sin(a)}, {0.0f, -10.0f, 0.0f});
        heal::twinkle(rt, *b, alpha);
        b->speed = kHealingSpeed;
    }
}

bool CHealing::Update(double dt) {
    // Tested before anything else, so a zero alpha also cancels a burst or flashes still to come.
    if (alpha == 0)
        return false;
    runtime_t& rt = runtime();
    if (flashClock == 0.0) {
        const std::uint32_t steps = EmissionCount(time, dt, kHealingSpiralPeriod);
        // Steps are dated from the start of the update, as time already includes dt. A slow frame
        // therefore still spreads its crosses along the spiral instead of stacking them at one
        // point.
        for (std::uint32_t j = 0; j < steps; ++j)
            spiral_step((time - dt) + kHealingSpiralPeriod * static_cast<double>(j));
    }
    const float middle[3] = {position[0], position[1] + height / 2.0f, position[2]};
    // Comes after the spiral, so the update that reaches the top still emits its last spiral steps
    // before the fountain.
    if (PassedMark(kTop)) {
        burst();
        if (flashSteps == 0)
            return false;
        if (flashSize > 0.0f) {
            SpawnCrossFlash(rt, middle, colourRGB | kHealingOpaque, kLargeFlashLife, flashSize,
                            kCrossTurn, 0.0);
            PlaySE(rt, u"ef112", 100, 0.0);
        } else {
            PlaySE(rt, u"ef108", 100, 0.0);
        }
    }
    if (flashSteps > 0 && time >= kTop) {
        // Leaving 0 here is what stops the spiral from the next update on.
        flashClock += dt;
        const std::uint32_t steps = EmissionCount(flashClock, dt, kHealingFlashPeriod);
        for (std::uint32_t j = 0; j < steps; ++j) {
            for (int i = 0; i < 2; ++i) {
                const double life = (1.0 + 0.5 * draw_U(rt)) / 1.5;
                float d[3];
                RandomDirection(d, rt.random);
                const float k = (0.7f + 0.8f * draw_u(rt)) * spread;
                const float at[3] = {middle[0] + k * d[0], middle[1] + k * d[1],
                                     middle[2] + k * d[2]};
                // The second flash of a pair is the larger: 3.2 to 4.8 cross sizes against about
                // 2.1 to 3.1 for the first.
                const float f = i == 0 ? 2.5999999f : 4.0f;
                const float s = (0.8f + 0.400000036f * draw_u(rt)) * f * crossSize;
                SpawnCrossFlash(rt, at, colourRGB | kHealingOpaque, life, s, kCrossTurn, 0.0);
            }
            // Checked inside the loop so that a long update cannot exceed the requested steps; six
            // steps make twelve flashes.
            if (++flashStepsMade >= flashSteps)
                return false;
        }
    }
    return true;
}

CPointCure::CPointCure(runtime_t& runtime, const float position[3], std::uint32_t colour,
                       std::uint8_t ringFlag, float crossScale, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      colour(colour),
      ringFlag(ringFlag),
      crossScale(crossScale) {
    const call_scope_t reported(runtime, this, "CPointCure", position, colour, ringFlag, crossScale,
                                size);
    PlaySE(runtime, u"ef70z", 100, 0.0);
}

void CPointCure::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

// Keeps the low byte instead of saturating, so 256 becomes 0. Zero does not end this effect, and
// the closing crosses stay at full alpha whatever is set here.
void CPointCure::SetParam3(std::uint32_t value) {
    colour = with_alpha(colour, value & 0xFFu);
}

namespace {

// A cross of the point cure: "cross_01" of the colour at full alpha,
// growing to (2 s k, 2 s k) at half its 0.7 s and back.
void cure_cross(runtime_t& rt, const float at[3], std::uint32_t colour, float rotation,
                float extent) {
    CBillboard* const b = register_with(
        u"cross_01",
        new CBillboard(rt, record(at, 0.0f, 0.0f, with_alpha(colour, 0xFFu), rotation), 5, 0.7));
    if (b == nullptr)
        return;
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveSin180), {extent, extent});
    set_envelope(b->alpha_track, 0.1f, 0.6f);
    b->depth_test = 0;
}

}  // namespace

bool CPointCure::Update(double dt) {
    runtime_t& rt = runtime();
    // Time is already advanced, so the update that carries it to 0.3 s or beyond adds no rings.
    if (time < kRingsEnd) {
        const std::uint32_t steps = EmissionCount(time, dt, kCureRingPeriod);
        for (std::uint32_t j = 0; j < steps; ++j) {
            float axis[3];
            RandomDirection(axis, rt.random);
            CPrimitive* const p = register_with(
                u"wind_00",
                new CPrimitive(rt, record(position, 0.0f, 0.0f, colour), 5, 1, axis, 0.5));
            if (p == nullptr)
                continue;
            // Rings start at size 0 and open to 1.4 times the size while turning once, each about
            // its own random axis.
            set_track<2>(p->size_track, TrackLerp2, curve_t(CurveLinear),
                         {1.4f * size, 1.4f * size});
            set_track<1>(p->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {6.28318548f});
            set_envelope(p->alpha_track, 0.1f, 0.8f);
        }
    }
    // Between the last ring and this mark the effect only waits; everything below happens in a
    // single update, which then ends it.
    if (!PassedMark(kCureMark))
        return true;
    for (int i = 0; i < 32; ++i) {
        const double life = 0.6 + 0.0999999642 * draw_u(rt);
        const float s = (0.03f + 0.07f * draw_u(rt)) * size;
        CBillboard* const b = register_with(
            u"ball_03", new CBillboard(rt, record(position, s, s, half_alpha(colour)), 5, life));
        if (b == nullptr)
            continue;
        float d[3];
        RandomDirection(d, rt.random);
        // Sparks stop between 0.7 and 1.5 sizes from the centre, so they open into a shell and
        // leave the middle to the crosses.
        const float k = 1.5f * size - 0.8f * size * draw_u(rt);
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurveRoot2),
                     {position[0] + k * d[0], position[1] + k * d[1], position[2] + k * d[2]});
        set_envelope(b->alpha_track, 0.1f, 0.7f);
    }
    // With size 1 and cross scale 1.5 the crosses peak at 3.0 and the ring below opens to 3.75,
    // just outside them.
    const float extent = 2.0f * size * crossScale;
    cure_cross(rt, position, colour, kCrossTurn, extent);
    if (ringFlag != 0) {
        // Unturned, so it stands 45 degrees from the first cross.
        cure_cross(rt, position, colour, 0.0f, extent);
        CBillboard* const ring = register_with(
            u"circle_30", new CBillboard(rt, record(position, 0.0f, 0.0f, colour), 5, 0.7));
        if (ring != nullptr) {
            const float e = 2.5f * size * crossScale;
            set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2), {e, e});
            set_envelope(ring->alpha_track, 0.0f, 0.7f);
            ring->depth_test = 0;
        }
        PlaySE(rt, u"ef014", 100, 0.1);
    } else {
        PlaySE(rt, u"ef228", 100, 0.1);
    }
    return false;
}

}  // namespace efEffect

// For t = 2 this gives spread 2, height 4 and a central flash of 7.2. Crosses keep size 1 until t
// passes 3, and a t of 0 or less drops the central flash and plays the other burst sound.
efEffect::CHealing* SpawnPurpleHealing(runtime_t& runtime, const float position[3], float t) {
    const call_scope_t reported(runtime, "SpawnPurpleHealing", position, t);
    return new efEffect::CHealing(runtime, position, 1.0f, 0xC8643296u, 6, 3.6f * t, t, 2.0f * t);
}

}  // namespace tavrin::effect
