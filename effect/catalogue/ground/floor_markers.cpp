// The trap floor markers: the pulsing square and the flower light.

#include <bit>
#include <cmath>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// sin and cos in double precision, rounded to float.
float cos_of(float angle) {
    // The cast selects the double overload of std::cos; the float overload could differ in the
    // last bit.
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}
float sin_of(float angle) {
    return static_cast<float>(std::sin(static_cast<double>(angle)));
}

// A quad lying flat on the ground, centred on `position`; null when refused.
CPrimitive* ground_quad(runtime_t& runtime, const char16_t* key, const float position[3], float w,
                        float h, std::uint32_t colour, std::int32_t layer, double lifetime) {
    return register_with(
        key, new CPrimitive(runtime, record(position, w, h, colour), layer, 0, kUpAxis, lifetime));
}

// Growing from nothing to (size, size) along CurveRoot2.
void grow_to(CBillboard& b, float size) {
    // Growth starts from the size given in the piece's record, so callers that want it to start
    // from nothing must record 0 by 0.
    set_track<2>(b.size_track, TrackLerp2, curve_t(CurveRoot2), {size, size});
}

// The glow disc and the spreading ring, each once on the ground and once
// facing the camera.
void flower_disc(runtime_t& rt, const float c[3], float s) {
    const float w = 0.9f * s;
    // The two discs register independently; if one is refused the other still appears. Each lives
    // 0.5 s and CFlowerLight emits a pair every 0.1 s, so about five pairs overlap into a steady
    // glow.
    if (CPrimitive* const b = ground_quad(rt, u"circle_02", c, w, w, 0x28969632u, 5, 0.5))
        set_envelope(b->alpha_track, 0.1f, 0.7f);
    if (CBillboard* const b =
            register_with(u"circle_02", new CBillboard(rt, record(c, w, w, 0x28969632u), 5, 0.5)))
        set_envelope(b->alpha_track, 0.1f, 0.7f);
}

void flower_ring(runtime_t& rt, const float c[3], float s) {
    // Recorded with zero size because grow_to supplies the final one. At 2.4 s of life and one
    // pair per 0.9 s, two or three rings are spreading at a time.
    if (CPrimitive* const b = ground_quad(rt, u"circle_11", c, 0.0f, 0.0f, 0x3C969632u, 5, 2.4)) {
        grow_to(*b, 1.2f * s);
        set_envelope(b->alpha_track, 0.1f, 0.7f);
    }
    if (CBillboard* const b = register_with(
            u"circle_11", new CBillboard(rt, record(c, 0.0f, 0.0f, 0x3C969632u), 5, 2.4))) {
        grow_to(*b, 1.2f * s);
        set_envelope(b->alpha_track, 0.1f, 0.7f);
    }
}

}  // namespace

void EmitFlowerStreak(runtime_t& rt, const float c[3], float s, std::int32_t layer) {
    const float e = (0.2f + 0.2f * draw_u(rt)) * s;
    // Gives 0.81 to 0.9, so streaks start in a narrow band near the rim and not over the whole
    // circle.
    const float d = (0.9f + 0.10000002f * draw_u(rt)) * 0.90000004f;
    const float theta = kTwoPi * draw_u(rt);
    const float r = d * s;
    const float start[3] = {c[0] + r * cos_of(theta), c[1] + 0.0f, c[2] + r * sin_of(theta)};
    CPrimitive* const b = register_with(
        u"ball_03",
        new CPrimitive(rt, record(start, 0.1f * e, 2.0f * e, 0x78969632u), layer, 0, kUpAxis, 1.2));
    if (b == nullptr)
        return;
    // Fourth draw, reached only by a registered streak; a refused one has used three.
    const float h = draw_u(rt);
    // The end point lies 12.5 % further out on the same bearing and 0.9 to 1.35 s higher. For s =
    // 2 and d = 0.9, r is 1.8, the end radius 2.025 and the climb 1.8 to 2.7.
    const float target[3] = {c[0] + 1.125f * r * cos_of(theta),
                             c[1] + (1.8f + 0.9000001f * h) * s * 0.5f,
                             c[2] + 1.125f * r * sin_of(theta)};
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurveLinear),
                 {target[0], target[1], target[2]});
    set_envelope(b->alpha_track, 0.2f, 0.8f);
    // The axis must follow the line of travel, so it is taken from the two end points and replaces
    // the kUpAxis given at construction.
    const D3DXVECTOR3 along(target[0] - start[0], target[1] - start[1], target[2] - start[2]);
    D3DXVECTOR3 axis;
    D3DXVec3Normalize(&axis, &along);
    b->axis[0] = axis.x;
    b->axis[1] = axis.y;
    b->axis[2] = axis.z;
    b->mode = 1;
    b->face_camera = 1;
}

void EmitFlowerSparkle(runtime_t& rt, const float c[3], float s, std::int32_t layer) {
    const float theta = kTwoPi * draw_u(rt);
    // Uniform in radius, not in area, so sparkles crowd the centre: half of them start within s /
    // 2, which is a quarter of the circle.
    const float rho = draw_u(rt) * s;
    const float w = (0.2f + 0.2f * draw_u(rt)) * s;
    const float at[3] = {c[0] + rho * cos_of(theta), c[1] + 0.0f, c[2] + rho * sin_of(theta)};
    CBillboard* const b = register_with(
        u"ball_02", new CBillboard(rt, record(at, w, 2.0f * w, 0x5D969632u), layer, 1.4));
    if (b == nullptr)
        return;
    // Climbs 2.0 to 2.5 s straight up; x and z stay at the starting point.
    const float rise = (2.0f + 0.5f * draw_u(rt)) * s;
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurveLinear), {at[0], at[1] + rise, at[2]});
    set_envelope(b->alpha_track, 0.1f, 0.7f);
}

namespace efEffect {

// The position is copied, so an owner that moves must call SetPosition. The top byte of `colour`
// is the alpha from which Update derives the alpha of each kind of square.
CSquareTrap::CSquareTrap(runtime_t& runtime, const float position[3], float size,
                         std::uint32_t colour)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CSquareTrap", position, size, colour);
}

// Affects squares emitted from now on; those already laid hold their own copy of the old place.
void CSquareTrap::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

// Takes the bit pattern of a float, not a number: 0x3F800000 means 1.0, whereas an integer 1 would
// give a size of practically zero.
void CSquareTrap::SetParam1(std::uint32_t scaleBits) {
    size = std::bit_cast<float>(scaleBits);
}

// Only sets the flag; the end is reported by the next Update, and squares already laid live out
// their own time.
void CSquareTrap::SetParam3(std::uint32_t alphaValue) {
    ended = alphaValue == 0;
}

void CSquareTrap::SetOption1(std::uint32_t first, std::uint32_t) {
    visible = first != 0;
}

// The end is tested before visibility, so a hidden marker can still finish. Events that pass while
// it is hidden are not made up later, because each step counts only its own.
bool CSquareTrap::Update(double dt) {
    if (ended)
        return false;
    if (!visible)
        return true;
    runtime_t& rt = runtime();
    const float s = size;
    const std::uint32_t a = colour >> 24;
    const std::uint32_t rgb = colour & 0x00FFFFFFu;

    const std::uint32_t shadows = EmissionCount(time, dt, 0.2);
    for (std::uint32_t i = 0; i < shadows; ++i) {
        // Only the alpha is kept, which makes this square black whatever the marker's colour.
        // Integer division rounds down: a = 255 gives 120, a = 200 gives 94. It goes in layer 2,
        // the coloured squares in layer 5.
        const std::uint32_t alpha = 120 * a / 255;
        if (CPrimitive* const b =
                ground_quad(rt, u"square01", position, 1.2f * s, 1.2f * s, alpha << 24, 2, 0.5))
            set_envelope(b->alpha_track, 0.1f, 0.7f);
    }
    const std::uint32_t inner = EmissionCount(time, dt, 0.1);
    for (std::uint32_t i = 0; i < inner; ++i) {
        // Truncated, so a = 255 gives 76. As `a` is at most 255 and the factor below 1, the result
        // fits in one byte and the shift loses nothing.
        const auto alpha = static_cast<std::uint32_t>(0.3f * static_cast<float>(a));
        if (CPrimitive* const b = ground_quad(rt, u"square03", position, 0.9f * s, 0.9f * s,
                                              alpha << 24 | rgb, 5, 0.5))
            set_envelope(b->alpha_track, 0.1f, 0.7f);
    }
    const std::uint32_t spreading = EmissionCount(time, dt, 0.9);
    for (std::uint32_t i = 0; i < spreading; ++i) {
        const auto alpha = static_cast<std::uint32_t>(0.7f * static_cast<float>(a));
        // Starts at zero size for grow_to; with 2.4 s of life and a 0.9 s period, two or three
        // spread at once.
        if (CPrimitive* const b =
                ground_quad(rt, u"square02", position, 0.0f, 0.0f, alpha << 24 | rgb, 5, 2.4)) {
            grow_to(*b, s);
            set_envelope(b->alpha_track, 0.1f, 0.7f);
        }
    }
    return true;
}

// Takes no colour: the discs, rings, streaks and sparkles carry fixed ones.
CFlowerLight::CFlowerLight(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 5),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CFlowerLight", position, size);
}

void CFlowerLight::SetPosition(const float p[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = p[i];
}

// Float bits again, as in CSquareTrap::SetParam1.
void CFlowerLight::SetParam1(std::uint32_t scaleBits) {
    size = std::bit_cast<float>(scaleBits);
}

void CFlowerLight::SetParam3(std::uint32_t alphaValue) {
    ended = alphaValue == 0;
}

void CFlowerLight::SetOption1(std::uint32_t first, std::uint32_t) {
    visible = first != 0;
}

// Same order of tests as CSquareTrap::Update, so ending works while hidden.
bool CFlowerLight::Update(double dt) {
    if (ended)
        return false;
    if (!visible)
        return true;
    runtime_t& rt = runtime();
    const std::uint32_t discs = EmissionCount(time, dt, 0.1);
    for (std::uint32_t i = 0; i < discs; ++i)
        flower_disc(rt, position, size);
    const std::uint32_t rings = EmissionCount(time, dt, 0.9);
    for (std::uint32_t i = 0; i < rings; ++i)
        flower_ring(rt, position, size);
    // Reuses the disc count, which ties streaks and sparkles to the 0.1 s period. When a step
    // covers two events, both streaks are made before both sparkles, and that fixes the order of
    // the random draws.
    for (std::uint32_t i = 0; i < discs; ++i)
        EmitFlowerStreak(rt, position, size, 5);
    for (std::uint32_t i = 0; i < discs; ++i)
        EmitFlowerSparkle(rt, position, size, 5);
    return true;
}

}  // namespace efEffect

}  // namespace tavrin::effect
