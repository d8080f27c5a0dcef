// The light burst and the aria aura.

#include <cmath>
#include <cstring>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_pieces.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Streaks, cylinders and rings of the burst each have a period of their own. The three rings take
// at most 0.21 s and the four cylinders more than that, so the rings are done before the last
// cylinder ends the effect.
constexpr double kStreakPeriod = 0.02;
constexpr double kCylinderPeriod = 0.1;
constexpr double kBurstRingPeriod = 0.07;
constexpr std::int32_t kCylinders = 4;
constexpr std::int32_t kRings = 3;

constexpr double kCirclePeriod = 0.2;
constexpr double kSparkPeriod = 0.03;

// A narrowing cylinder of the burst in `category`: `segments` around, from
// radius `top` at the top ring to 1 at the bottom, its top edge faded out,
// widening and sinking to `endScale` while it turns by π/20.
void burst_cylinder(runtime_t& rt, const float position[3], std::int32_t category, double life,
                    const float scale[3], std::uint32_t colour, float uSpan, std::uint32_t segments,
                    float top, const float endScale[3]) {
    EffectModelParam param;
    for (int i = 0; i < 3; ++i) {
        param.position[i] = position[i];
        param.scale[i] = scale[i];
    }
    // A random starting angle keeps cylinders made one after another from lining up their texture
    // seams.
    param.angle = kTwoPi * draw_u(rt);
    param.first_colour = param.last_colour = colour;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = uSpan;
    param.uv[3] = 1.0f;
    auto* const model = new CEffectModel(rt, &param, life, category);
    if (!model->model.BuildCylinder(segments, top, 1.0f))
        return;
    LoadEffectTexture(rt, model->texture, u"effect09");
    // Clears the alpha of one edge on the model, after it was built from param. The other edge
    // keeps the full colour, and the blend between them gives the fade. Clearing it in param
    // before the build would need the two colours set apart there.
    model->base.first_colour &= 0x00FFFFFFu;
    set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveLinear),
                 {endScale[0], endScale[1], endScale[2]});
    set_track<1>(model->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                 {param.angle + 0.15707964f});
    set_track<1>(model->alpha_track, TrackFadeInHoldOut, curve_t(CurvePow2), {0.2f}, {0.6f});
}

}  // namespace

namespace efEffect {

// Everything is built from a point 0.3 above the given position, a fixed lift that does not grow
// with size. The reported call shows the position as it was passed in, because the name there
// means the parameter.
CCombo::CCombo(runtime_t& runtime, float size, const float position[3], std::uint32_t colour,
               std::uint32_t streakColour, bool withSound, std::int32_t category)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1] + 0.3f, position[2]},
      size(size),
      colour(colour),
      streakColour(streakColour),
      drawCategory(category),
      withSound(withSound ? 1 : 0) {
    const call_scope_t reported(runtime, this, "CCombo", size, position, colour, streakColour,
                                withSound, category);
}

// Makes one thin streak that starts 0.7 to 0.9 sizes from the centre, then flies upwards and a
// quarter further out along the same angle. It lives 0.4 to 0.6 of the burst's duration.
void CCombo::streak() {
    runtime_t& rt = runtime();
    const double life = (0.4 + 0.2 * draw_U(rt)) * duration;
    const float halfWidth = (0.02f + 0.04f * draw_u(rt)) * size;
    const float halfHeight = (0.8f + 0.8f * draw_u(rt)) * size;
    const float d = 0.7f + 0.2f * draw_u(rt);
    const float a = kTwoPi * draw_u(rt);
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float start[3] = {position[0] + c * d * size, position[1], position[2] + s * d * size};
    const float fraction = 0.6f + 0.4f * draw_u(rt);
    // The alpha of streakColour is dropped and replaced by the random fraction, giving 153 to 255.
    // Red, green and blue come through unchanged, because dividing by 255 and rounding back
    // returns the same byte.
    const std::uint32_t tint =
        heal::colour_of_floats(static_cast<float>((streakColour >> 16) & 0xFFu) / 255.0f,
                               static_cast<float>((streakColour >> 8) & 0xFFu) / 255.0f,
                               static_cast<float>(streakColour & 0xFFu) / 255.0f, fraction);
    auto* const made = new CPrimitive(rt, record(start, halfWidth, halfHeight, tint), drawCategory,
                                      1, kUpAxis, life);
    // The height is drawn before registration, so a streak that fails to register still uses the
    // same number of random draws as one that succeeds.
    const float target[3] = {position[0] + c * 1.25f * d * size,
                             position[1] + (2.0f + draw_u(rt)) * size,
                             position[2] + s * 1.25f * d * size};
    CPrimitive* const p = register_with(u"effect06", made);
    if (p == nullptr)
        return;
    set_track<3>(p->position_track, TrackLerp3, curve_t(CurveLinear),
                 {target[0], target[1], target[2]});
    set_envelope(p->alpha_track, 0.2f, 0.8f);
    // The primitive's axis is the direction of flight, so the long side of the streak lies along
    // its path. The climb of at least two sizes gives the vector a length to normalise for a
    // positive size.
    const D3DXVECTOR3 along{target[0] - start[0], target[1] - start[1], target[2] - start[2]};
    D3DXVECTOR3 axis;
    D3DXVec3Normalize(&axis, &along);
    p->axis[0] = axis.x;
    p->axis[1] = axis.y;
    p->axis[2] = axis.z;
    p->face_camera = 1;
}

// Pairs a flat circle with a cylinder that collapses onto it: the height goes from 4 sizes to 0
// while the width scale opens from 0.7 to 1. With the top radius 1.5, the upper rim widens from
// 1.05 to 1.5 sizes. The factor 0.8 turns an alpha of 255 into 204.
void CCombo::cylinder() {
    runtime_t& rt = runtime();
    SpawnPrimitiveRoot4(rt, u"circle_18", position, duration, 1.6f * size, colour, drawCategory);
    const float scale[3] = {0.7f * size, 4.0f * size, 0.7f * size};
    const float end[3] = {size, 0.0f, size};
    burst_cylinder(rt, position, drawCategory, duration, scale, heal::scaled_alpha(colour, 0.8f),
                   3.0f, 12, 1.5f, end);
}

// Pairs a floor ring with a low, wide cylinder. The ring is given the cylinder's start and end
// widths, 0.78 and 2.6 sizes, each times 1.6, so changing one pair means changing the other. The
// cylinder flattens to a quarter of its height instead of to nothing. The factor 0.625 cuts an
// alpha of 255 to 159.
void CCombo::ring() {
    runtime_t& rt = runtime();
    SpawnFloorRing(rt, position, duration, 0.78f * size * 1.6f, 2.6f * size * 1.6f, streakColour,
                   drawCategory);
    const float scale[3] = {0.78f * size, 2.0f * size, 0.78f * size};
    const float end[3] = {2.6f * size, 0.5f * size, 2.6f * size};
    burst_cylinder(rt, position, drawCategory, duration, scale,
                   heal::scaled_alpha(streakColour, 0.625f), 4.0f, 24, 1.3f, end);
}

bool CCombo::Update(double dt) {
    runtime_t& rt = runtime();
    // The ground circle and the sound belong to the first step, and the flag is set at once so
    // that they are not repeated. The circle lives twice the duration and so stays under the
    // cylinders and streaks, and its colour is made opaque whatever alpha was given.
    if (started == 0) {
        started = 1;
        CPrimitive* const ground = register_with(
            u"circle_02",
            new CPrimitive(rt,
                           record(position, 2.0f * size, 2.0f * size, with_alpha(colour, 0xFFu)),
                           drawCategory, 0, kUpAxis, 2.0 * duration));
        if (ground != nullptr)
            set_envelope(ground->alpha_track, 0.1f, 0.7f);
        if (withSound != 0)
            PlaySE(rt, u"ef802", 100, 0.0);
    }
    // Streaks have no limit of their own and keep coming until the cylinders are used up.
    const std::uint32_t streaks = EmissionCount(time, dt, kStreakPeriod);
    for (std::uint32_t j = 0; j < streaks; ++j)
        streak();
    const std::uint32_t cylinders = EmissionCount(time, dt, kCylinderPeriod);
    // The second test caps the total, so a long step with six cylinders due still stops at four.
    for (std::uint32_t j = 0; j < cylinders && cylindersMade < kCylinders; ++j) {
        cylinder();
        ++cylindersMade;
    }
    const std::uint32_t rings = EmissionCount(time, dt, kBurstRingPeriod);
    for (std::uint32_t j = 0; j < rings && ringsMade < kRings; ++j) {
        ring();
        ++ringsMade;
    }
    // The cylinders alone decide the end. The test comes after the ring loop, so rings due in the
    // last step are still made. The pieces have lives of their own and are not tied to this
    // result.
    return cylindersMade < kCylinders;
}

// Stores the size at three quarters and moves the position back by 1 along z. The reported call
// shows the values as passed, since those names mean the parameters.
CAria::CAria(runtime_t& runtime, const float position[3], std::uint32_t firstColour,
             std::uint32_t secondColour, std::uint32_t thirdColour, double duration, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      duration(duration),
      position{position[0], position[1], position[2] - 1.0f},
      size(0.75f * size),
      colours{firstColour, secondColour, thirdColour} {
    const call_scope_t reported(runtime, this, "CAria", position, firstColour, secondColour,
                                thirdColour, duration, size);
    PlaySE(runtime, u"ef805", 100, 0.0);
}

void CAria::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

// The value carries the bits of a float, not a whole number: 0x3F800000 means 1.0. Copying the
// bytes reads it without breaking the aliasing rules. The result scales both the circles and the
// sparks, and 0 shrinks them to nothing.
void CAria::SetParam1(std::uint32_t value) {
    float f;
    std::memcpy(&f, &value, sizeof f);
    strength = f;
}

// Clamping to 0 to 255 matters beyond the look: Update shifts this alpha into the top byte, and a
// larger value would lose its upper bits there.
void CAria::SetParam3(std::uint32_t value) {
    alpha = heal::clamp_alpha(value);
}

// Any nonzero first value turns the circles on. The second value is ignored, and the sparks go on
// either way.
void CAria::SetOption1(std::uint32_t first, std::uint32_t) {
    circlesOn = first != 0 ? 1 : 0;
}

bool CAria::Update(double dt) {
    runtime_t& rt = runtime();
    // Circles keep clear of the start and the end. With a duration of 1.2 they come between 0.3
    // and 1.1 s, and with 0.4 or less there are none.
    if (circlesOn != 0 && time > 0.3 && time < duration - 0.1) {
        const std::uint32_t circles = EmissionCount(time, dt, kCirclePeriod);
        for (std::uint32_t j = 0; j < circles; ++j) {
            const float h = strength * size * 1.2f;
            CBillboard* const b = register_with(
                u"circle_17", new CBillboard(rt,
                                             record(position, 0.0f, 0.0f,
                                                    static_cast<std::uint32_t>(alpha) << 24 |
                                                        (colours[0] & 0x00FFFFFFu)),
                                             5, 0.6));
            if (b == nullptr)
                continue;
            // The circle is created with size zero and grows to 2.4 * strength * size, so without
            // this track it would stay invisible.
            set_track<2>(b->size_track, TrackLerp2, curve_t(CurvePow2), {2.0f * h, 2.0f * h});
            set_envelope(b->alpha_track, 0.0f, 0.7f);
            b->depth_test = 0;
        }
    }
    const std::uint32_t sparks = EmissionCount(time, dt, kSparkPeriod);
    for (std::uint32_t j = 0; j < sparks; ++j) {
        // Each instant makes one spark per colour. The first colour gives tall, thin sparks, 3 to
        // 4 units high and at most a hundredth as wide; the other two give shorter ones, 1.6 to
        // 2.6 high and up to a tenth as wide. Heights are then scaled by strength and size.
        for (int c = 0; c < 3; ++c) {
            const double life = 0.5 + 0.1 * draw_U(rt);
            const float height = ((c == 0 ? 3.0f : 1.6f) + draw_u(rt)) * strength * size;
            const float width = c == 0 ? (0.005f + 0.005f * draw_u(rt)) * height
                                       : (0.05f + 0.05f * draw_u(rt)) * height;
            const std::uint32_t x = XorShift128Next(rt.random);
            // The draw gives 160 to 254, which alpha then scales with whole-number division: 200
            // at alpha 128 becomes 25600 / 255 = 100.
            const auto sparkAlpha =
                static_cast<std::uint32_t>(static_cast<std::int32_t>(x % 95u + 160u) * alpha / 255);
            const float anchor = 1.8f + 0.6f * draw_u(rt);
            const float rotation = kTwoPi * draw_u(rt);
            SpawnSparkBallInward(rt, position, with_alpha(colours[c], sparkAlpha), height, width,
                                 rotation, anchor, life);
        }
    }
    return time < duration;
}

}  // namespace efEffect

// Types 1 to 7 pick a row, and any other value gives white three times. The range test comes
// before the index, so an unknown type does not read outside the table. The entries hold no alpha,
// because CAria puts in its own.
void AriaColours(std::int32_t type, std::uint32_t out[3]) {
    static constexpr std::uint32_t kTable[7][3] = {
        {0xFF6446u, 0xC83232u, 0xC86432u}, {0x6464C8u, 0x3232C8u, 0x643296u},
        {0x64F064u, 0x64F064u, 0x32C832u}, {0x969632u, 0xC89664u, 0x3C3C14u},
        {0xC86496u, 0x643296u, 0x28143Cu}, {0xC86432u, 0x502814u, 0x502814u},
        {0x5FBEFFu, 0x6464C8u, 0x3232C8u},
    };
    for (int i = 0; i < 3; ++i)
        out[i] = type >= 1 && type <= 7 ? kTable[type - 1][i] : 0xFFFFFFu;
}

efEffect::CAria* SpawnAriaByType(runtime_t& runtime, const float position[3], std::int32_t type,
                                 float size, double duration) {
    const call_scope_t reported(runtime, "SpawnAriaByType", position, type, size, duration);
    std::uint32_t colours[3];
    AriaColours(type, colours);
    return new efEffect::CAria(runtime, position, colours[0], colours[1], colours[2], duration,
                               size);
}

// A param2 of exactly zero means the default of 1.2 s. The type comes from param1 as a count, and
// the first scale component alone sets the size.
efEffect::CAria* SpawnAriaFromRequest(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnAriaFromRequest", request);
    const double duration = request.param2 != 0.0f ? static_cast<double>(request.param2) : 1.2;
    return SpawnAriaByType(runtime, request.position, CountFromValue(request.param1()),
                           request.scale[0], duration);
}

}  // namespace tavrin::effect
