// The marker base, the magic circle with its emission and the twinkle.

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/math/random.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Two full turns in radians, the width of the random range from which SpawnTrapTwinkle takes its
// end rotation.
constexpr float kFourPi = 12.566371f;

// The colour's alpha byte scaled by an alpha 0..255 (integer division).
std::int32_t scaled_alpha(std::uint32_t colour, std::int32_t alpha) {
    // Multiplying before dividing keeps the fraction: a colour alpha of 100 with alpha 128 gives
    // 12800 / 255 = 50. With both inputs in 0..255 the result stays there too.
    return static_cast<std::int32_t>(colour >> 24) * alpha / 255;
}

// The colour's RGB with alpha trunc(a × factor).
std::uint32_t faded(std::uint32_t colour, std::int32_t a, double factor) {
    // The signed cast truncates first, so a = 33 with factor 0.6 gives 19. It also keeps a
    // negative product away from a direct double-to-unsigned conversion, which is undefined.
    return with_alpha(colour, static_cast<std::uint32_t>(static_cast<std::int32_t>(a * factor)));
}

// A flat primitive of the circle at the position.
CPrimitive* flat(runtime_t& runtime, const char16_t* key, const float position[3], float size,
                 std::uint32_t colour, float rotation, double lifetime, std::int32_t category) {
    // The result can be null when the primitive does not register, so the callers test it before
    // they set tracks or age.
    return register_with(
        key, new CPrimitive(runtime, record(position, size, size, colour, rotation), category, 0,
                            kUpAxis, lifetime));
}

}  // namespace

// Takes two draws, first the angle and then the distance. Swapping them would change the points
// that a given random state produces. The height is passed through unchanged.
void DrawDiscPoint(runtime_t& runtime, const float position[3], float radius, float out[3]) {
    const float phi = draw_u(runtime) * kTwoPi;
    // The distance is uniform in the radius, not in the area, so points crowd towards the centre:
    // half of them fall within half the radius, a quarter of the disc.
    const float r = draw_u(runtime) * radius;
    out[0] = position[0] + r * std::cos(phi);
    out[1] = position[1];
    out[2] = position[2] + r * std::sin(phi);
}

// Draws lifetime, size, angle and disc point before registering, then rise, end rotation and
// alpha. A twinkle that does not register therefore takes fewer values from the random state. The
// spread must not be 0, because it is used as a divisor.
void SpawnTrapTwinkle(runtime_t& runtime, const float position[3], float scale, std::int32_t a,
                      std::uint32_t base, std::uint32_t spread, const double* startAge) {
    const call_scope_t reported(runtime, "SpawnTrapTwinkle", position, scale, a, base, spread,
                                startAge);
    // Between 1.1 and 1.76 seconds.
    const double lifetime = (0.5 + 0.3 * draw_u(runtime)) * 2.2;
    const float size = (0.3f + 0.3f * draw_u(runtime)) * scale;
    const float theta = draw_u(runtime) * kTwoPi;
    float point[3];
    DrawDiscPoint(runtime, position, scale, point);
    // The record's colour has an alpha byte of 0; the alpha track set below carries the cross
    // towards its target.
    CBillboard* const b = register_with(
        u"cross_00",
        new CBillboard(runtime, record(point, size, size, 0x00505050u, theta), 5, lifetime));
    if (b == nullptr)
        return;
    const float rise = (2.0f + 0.5f * draw_u(runtime)) * scale;
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurveLinear),
                 {point[0], point[1] + rise, point[2]});
    // The draw covers two turns and one is taken off, so the cross ends up to a full turn either
    // way from its starting angle.
    const float turn = theta + draw_u(runtime) * kFourPi - kTwoPi;
    set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {turn});
    const std::uint32_t x = XorShift128Next(runtime.random);
    // With base 180 and spread 75 the sum is 180 to 254, so an alpha a of 100 gives targets from
    // 70 to 99.
    const std::int32_t target = a * static_cast<std::int32_t>(base + x % spread) / 255;
    set_track<1>(b->alpha_track, TrackLerpScalar, curve_t(CurveAbsSin1800),
                 {static_cast<float>(target) / 255.0f});
    // A null pointer leaves the age that the constructor gave.
    if (startAge != nullptr)
        b->time = *startAge;
}

namespace efEffect {

CMarker::CMarker(runtime_t& runtime, const char16_t* key, const float position[3], float scale,
                 std::uint32_t colour)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      scale(scale),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CMarker", key, position, scale, colour);
    Ref<D3DTexture> texture;
    // Detaching passes the loaded reference on to the holder, which the destructor releases. When
    // the load fails the marker is still built, just without a held texture.
    if (LoadEffectTexture(runtime, texture, key))
        resources.AddTexture(texture.detach());
}

CMarker::~CMarker() {
    ReleaseHolder(resources);
}

void CMarker::SetPosition(const float value[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = value[i];
}

void CMarker::SetParam1(std::uint32_t scaleBits) {
    scale = std::bit_cast<float>(scaleBits);
}

void CMarker::SetParam2(std::uint32_t argb) {
    colour = argb;
}

void CMarker::SetParam3(std::uint32_t alphaValue) {
    // The value is made signed before the clamp, so 0xFFFFFFFF counts as -1 and becomes 0, not
    // 255. The clamp keeps the products in scaled_alpha within a byte.
    alpha = std::clamp(static_cast<std::int32_t>(alphaValue), 0, 255);
}

// One shared bit between the two masks is enough to run. Otherwise the step is zero, and the
// emission that uses it sees no time pass.
double CMarker::running_dt(double dt) const {
    return (updateMask & runtime().run_mask) != 0 ? dt : 0.0;
}

CCircleTrap::CCircleTrap(runtime_t& runtime, const float position[3], float scale)
    : CMarker(runtime, u"ball_03", position, scale, 0x64FFFFFFu) {
    const call_scope_t reported(runtime, this, "CCircleTrap", position, scale);
    // Puts the clock one second in, to match the t of 1.0 that the emission below is given. Update
    // then goes on from there.
    time += 1.0;
    // Emits a whole second at once so that the circle starts populated: successive discs get ages
    // 1.0, 0.8, 0.6 and so on. No setter can have run yet, so the colour is the constructor's own
    // and the layer and twinkles are the members' starting values.
    EmitTrapCircle(runtime, this->position, colour, this->scale, alpha, marker_layer, twinkles, 1.0,
                   1.0);
}

bool CCircleTrap::Update(double dt) {
    // At alpha 0 nothing is emitted, but the marker stays alive and can be shown again through
    // SetParam3.
    if (alpha != 0)
        EmitTrapCircle(runtime(), position, colour, scale, alpha, marker_layer, twinkles, time,
                       running_dt(dt));
    return true;
}

CTwinkle::CTwinkle(runtime_t& runtime, const float position[3], float scale)
    : CMarker(runtime, u"cross_00", position, scale, 0xFFFFFFFFu) {
    const call_scope_t reported(runtime, this, "CTwinkle", position, scale);
}

bool CTwinkle::Update(double dt) {
    if (alpha == 0)
        return true;
    // With the constructor's opaque white this equals alpha itself; a colour set through SetParam2
    // scales it down by its alpha byte.
    const std::int32_t a = scaled_alpha(colour, alpha);
    const std::uint32_t n = EmissionCount(time, running_dt(dt), 0.2);
    // The null start age lets each twinkle begin at its constructor's age, whereas EmitTrapCircle
    // passes an age worked out from the step.
    for (std::uint32_t k = 0; k < n; ++k)
        SpawnTrapTwinkle(runtime(), position, scale, a, 180, 75, nullptr);
    return true;
}

}  // namespace efEffect

// Keeps no state: each stream derives its count from the same t and dt with its own period. The
// k-th piece of a stream gets age dt - k × period, so pieces due in one long step are spaced as if
// emitted on time. The twinkles come last, so switching them off leaves the random draws of the
// motes before them unchanged within a call.
void EmitTrapCircle(runtime_t& runtime, const float position[3], std::uint32_t colour, float scale,
                    std::int32_t alpha, std::int32_t layer, bool twinkles, double t, double dt) {
    const std::int32_t a = scaled_alpha(colour, alpha);
    const float s = scale;

    const std::uint32_t discs = EmissionCount(t, dt, 0.2);
    // Layer 6 halves the shadow's alpha from 120 to 60. The discs take neither the colour nor the
    // alpha argument, and go to category 2 whatever the layer is.
    const std::uint32_t shadow = layer == 6 ? 0x3C000000u : 0x78000000u;
    for (std::uint32_t k = 0; k < discs; ++k) {
        CPrimitive* const p = flat(runtime, u"circle_02", position, 1.2f * s, shadow, 0.0f, 0.5, 2);
        if (p == nullptr)
            continue;
        set_envelope(p->alpha_track, 0.1f, 0.7f);
        // For a step of 0.5 the first disc is 0.5 old and the second 0.3.
        p->time = dt - k * 0.2;
    }

    const std::uint32_t rings = EmissionCount(t, dt, 0.1);
    // The clock doubles as the starting angle, so rings emitted in later steps start further
    // round.
    const float turn = static_cast<float>(t);
    for (std::uint32_t k = 0; k < rings; ++k) {
        CPrimitive* const p =
            flat(runtime, u"s_ring0", position, 0.9f * s, faded(colour, a, 0.6), turn, 0.5, layer);
        if (p == nullptr)
            continue;
        // The end angle is 0.2 past the start, which makes a ring go on turning slowly through its
        // life.
        set_track<1>(p->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                     {static_cast<float>(t + 0.2)});
        set_envelope(p->alpha_track, 0.1f, 0.7f);
        p->time = dt - k * 0.1;
    }

    const std::uint32_t pulses = EmissionCount(t, dt, 0.6);
    for (std::uint32_t k = 0; k < pulses; ++k) {
        // Starts at size 0 and is opened by the size track. With a life of 1.6 against a period of
        // 0.6, successive pulses overlap.
        CPrimitive* const p =
            flat(runtime, u"circle_04", position, 0.0f, faded(colour, a, 0.7), 0.0f, 1.6, layer);
        if (p == nullptr)
            continue;
        set_track<2>(p->size_track, TrackLerp2, curve_t(CurveRoot2), {1.4f * s, 1.4f * s});
        set_envelope(p->alpha_track, 0.1f, 0.7f);
        p->time = dt - k * 0.6;
    }

    const std::uint32_t motes = EmissionCount(t, dt, 0.1);
    const char16_t* const mote = layer == 6 ? u"ball_03" : u"ball_02";
    for (std::uint32_t k = 0; k < motes; ++k) {
        float point[3];
        DrawDiscPoint(runtime, position, s, point);
        const float d = (0.2f + 0.2f * draw_u(runtime)) * s;
        // A mote is twice as tall as it is wide, with a width of 0.2 to 0.4 times the scale.
        CBillboard* const b = register_with(
            mote,
            new CBillboard(runtime, record(point, d, 2.0f * d, faded(colour, a, 0.6)), layer, 1.4));
        if (b == nullptr)
            continue;
        const float rise = (2.0f + 0.5f * draw_u(runtime)) * s;
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurveLinear),
                     {point[0], point[1] + rise, point[2]});
        set_envelope(b->alpha_track, 0.1f, 0.7f);
        b->depth_test = 1;
        b->time = dt - k * 0.1;
    }

    if (!twinkles)
        return;
    const std::uint32_t crosses = EmissionCount(t, dt, 0.25);
    for (std::uint32_t k = 0; k < crosses; ++k) {
        const double age = dt - k * 0.25;
        // The age is passed by address, and SpawnTrapTwinkle reads it before returning, so a local
        // is enough. Base 128 with spread 127 gives 128 to 254 before the alpha is applied.
        SpawnTrapTwinkle(runtime, position, s, a, 128, 127, &age);
    }
}

efEffect::CTwinkle* SpawnTwinkle(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnTwinkle", position, scale);
    return new efEffect::CTwinkle(runtime, position, scale);
}

}  // namespace tavrin::effect
