// The leaf scatter, the rising streaks, the whirlwind and the curse rain
// with its drops.

#include "effect/catalogue/flight/rain.h"

#include <algorithm>
#include <cmath>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/flight/draws.h"
#include "effect/catalogue/poison/wind_column.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using flight::rnd;
using flight::unit;

namespace {

// The start delay of the leaves and streaks: up to 0.6 s, plus `delay`.
double spread_start(runtime_t& rt, double delay) {
    // A negative time is the wait before a piece starts, so the draw is shifted to run from -0.6
    // to 0 before `delay` comes off. A draw of 0.25 with a delay of 0.3 gives 0.15 - 0.6 - 0.3 =
    // -0.75, a start 0.75 s late.
    return unit(rt, 0.0, 1.0) * 0.6 - 0.6 - delay;
}

// A world quad lying flat on the ground plane.
CPrimitive* flat_quad(runtime_t& rt, const char16_t* key, const BillboardParam& param,
                      std::int32_t category, double lifetime) {
    return flight::world_quad(rt, key, param, category, lifetime, kUpAxis, 1, 0);
}

// A flat "wind_00" ring of half size r turning at a random rate, growing
// to 4 r and fading in to 0.2 and out from 0.6 of its 0.5 s.
CPrimitive* spinning_ring(runtime_t& rt, const float at[3], float r, std::uint32_t colour,
                          std::int32_t category) {
    // The starting angle is drawn before the quad is requested, the sign and rate only after the
    // null check. A refused ring therefore takes fewer numbers from the random state and shifts
    // the draws that follow it.
    const float rotation = draw_u(rt) * kTwoPi;
    CPrimitive* const ring =
        flat_quad(rt, u"wind_00", record(at, r, r, colour, rotation), category, 0.5);
    if (ring == nullptr)
        return nullptr;
    set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2), {4.0f * r, 4.0f * r});
    const float sign = flight::random_sign(rt);
    const float rate = sign * rnd(rt, 0.5f, 1.0f);
    set_track<1>(ring->rotation_track, TrackRateScalar, curve_t(CurveLinear), {rate});
    set_envelope(ring->alpha_track, 0.2f, 0.6f);
    ring->depth_test = 1;
    return ring;
}

}  // namespace

// The start, control and end points of a leaf share one random heading, so it moves outwards in a
// single vertical plane. dir[1] is 0, which leaves `rise` and `lift` as the only height changes.
// Keep each draw in its own statement: C++ does not fix the order in which function arguments are
// evaluated, so merging draws could change which number goes where.
void SpawnKyperScatter(runtime_t& runtime, const float point[3], double lifetimeScale, double delay,
                       float sizeScale, float radiusScale, float heightScale) {
    const call_scope_t reported(runtime, "SpawnKyperScatter", point, lifetimeScale, delay,
                                sizeScale, radiusScale, heightScale);
    runtime_t& rt = runtime;
    const float* const P = point;
    const float R = radiusScale;
    const float H = heightScale;
    for (int piece = 0; piece < 30; ++piece) {
        const double lifetime = unit(rt, 0.8, 1.2) * lifetimeScale;
        const float size = rnd(rt, 0.8f, 1.2f) * sizeScale;
        const float rotation = draw_u(rt) * kPi * 2.0f;
        const std::int32_t cell = RandomRange(RandomRangePair{0, 2147483647}, rt.random) % 4;
        const float phi = draw_u(rt) * kTwoPi;
        const float dir[3] = {std::cos(phi), 0.0f, std::sin(phi)};
        const float radial = rnd(rt, 0.9f, 1.1f) * R * 0.5f;
        const float rise = rnd(rt, 1.4f, 1.6f) * H;
        const float start[3] = {P[0] + dir[0] * radial, P[1] + dir[1] * radial + rise,
                                P[2] + dir[2] * radial};
        // The cell picks a column a quarter of the texture wide: cell 2 gives k = 0.5, so the leaf
        // shows u 0.5..0.75 and v 0.25..0.5.
        const float k = 0.25f * static_cast<float>(cell);
        CBillboard* const leaf =
            register_with(u"kyper0", new CBillboard(rt,
                                                    record(start, size, size, 0xFFFFFFFFu, rotation,
                                                           0.0f, 0.0f, {k, 0.25f, k + 0.25f, 0.5f}),
                                                    2, lifetime));
        if (leaf == nullptr)
            continue;
        const float near = rnd(rt, 0.8f, 1.2f);
        // The control point lies at the height of P, so it pulls the leaf down before the end
        // point lifts it again. With R = H = 1 and middle draws the heights are 1.5, 0 and 0.5,
        // and halfway along the curve the leaf is at 0.25 * 1.5 + 0.25 * 0.5 = 0.5.
        const float control[3] = {P[0] + dir[0] * near * R, P[1] + dir[1] * near * R,
                                  P[2] + dir[2] * near * R};
        const float far = rnd(rt, 1.3f, 1.7f);
        const float lift = rnd(rt, 0.4f, 0.6f) * H;
        set_track<3>(
            leaf->position_track, TrackQuadBezier, curve_t(CurveLinear),
            {control[0], control[1], control[2]},
            {P[0] + dir[0] * far * R, P[1] + dir[1] * far * R + lift, P[2] + dir[2] * far * R});
        // The draw maps to a turn between -60 and 60 degrees, 0.75 giving +30. The track takes the
        // final angle, hence the sum with the starting rotation.
        const float turn = (draw_u(rt) * 2.0f - 1.0f) * (kPi / 3.0f);
        set_track<1>(leaf->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                     {rotation + turn});
        set_envelope(leaf->alpha_track, 0.2f, 0.8f);
        leaf->time = spread_start(rt, delay);
    }
}

void SpawnRisingStreaks(runtime_t& runtime, const float point[3], float sizeScale,
                        float radiusScale, double delay) {
    const call_scope_t reported(runtime, "SpawnRisingStreaks", point, sizeScale, radiusScale,
                                delay);
    runtime_t& rt = runtime;
    const float* const P = point;
    const float R = radiusScale;
    for (int piece = 0; piece < 30; ++piece) {
        const float m = rnd(rt, 0.7f, 1.4f) * sizeScale;
        const float r = rnd(rt, 0.9f, 1.0f) * R;
        const float phi = draw_u(rt) * kTwoPi;
        const float dir[3] = {std::cos(phi), 0.0f, std::sin(phi)};
        const float start[3] = {P[0] + dir[0] * r, P[1] + dir[1] * r, P[2] + dir[2] * r};
        CPrimitive* const streak =
            flat_quad(rt, u"ball_03", record(start, 0.3f * m, 4.0f * m, 0x7864FA14u), 5, 0.5);
        if (streak == nullptr)
            continue;
        // The outward drift is a quarter of this streak's own radius r, not of R. With R = 1 and r
        // = 0.96 it drifts 0.24 outwards while rising 3.2 to 4, so it leans only slightly.
        const float out = 1.25f * r;
        const float up = rnd(rt, 3.2f, 4.0f) * R;
        const float end[3] = {P[0] + dir[0] * out, P[1] + dir[1] * out + up, P[2] + dir[2] * out};
        set_track<3>(streak->position_track, TrackLerp3, curve_t(CurveLinear),
                     {end[0], end[1], end[2]});
        set_envelope(streak->alpha_track, 0.2f, 0.8f);
        const float along[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
        // This replaces the up axis that flat_quad set, aligning the streak with its path. A
        // radius scale of 0 makes start and end coincide and leaves a zero axis.
        flight::normalise_or_zero(along, streak->axis);
        streak->mode = 1;
        streak->face_camera = 1;
        streak->time = spread_start(rt, delay);
    }
}

void SpawnWhirlwind(runtime_t& runtime, const float point[3], float scale) {
    const call_scope_t reported(runtime, "SpawnWhirlwind", point, scale);
    runtime_t& rt = runtime;
    const float* const P = point;
    const float s = scale;
    // Each layer is higher, wider and later than the one below. For s = 1 the heights are 0, 0.4
    // and 0.8, the radius scales 1.3, 1.43 and 1.56, and the delays 0, 0.3 and 0.6 s.
    for (int i = 0; i < 3; ++i) {
        const float fi = static_cast<float>(i);
        const float at[3] = {P[0], P[1] + 0.4f * s * fi, P[2]};
        const float grown = s + 0.1f * fi;
        SpawnKyperScatter(rt, at, 0.6, 0.3 * i, 0.6f, 1.3f * grown, grown);
    }
    const float h = 1.1f * s + 3.3f;
    for (int c = 0; c < 20; ++c) {
        const float f = static_cast<float>(c) / 20.0f;
        // One width is drawn per height, so the two rings there start at the same size and differ
        // in rotation and start time.
        const float w = rnd(rt, 0.6f, 0.9f) * s;
        const float y = f * h;
        const float at[3] = {P[0], P[1] + y, P[2]};
        for (int i = 0; i < 2; ++i) {
            if (CPrimitive* const ring = spinning_ring(rt, at, w, 0x3CFFFFFFu, 5))
                ring->time = -(static_cast<double>(f) + 0.3 * i);
        }
    }
    SpawnWindColumn(rt, P, s, h, 0.2);
    for (const char16_t* key : {u"ef073", u"ef810", u"ef098", u"ef703"})
        PlaySE(rt, key, 100, 0.2);
}

efEffect::CCurseRain* SpawnCurseRain(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnCurseRain", position, scale);
    auto* const rain = new efEffect::CCurseRain(runtime, position, scale);
    PlaySE(runtime, u"ef940", 100, 0.0);
    for (const double at : {0.0, 1.0, 2.0})
        PlaySE(runtime, u"ef077", 100, at);
    for (const double at : {0.75, 1.25, 1.75, 2.25, 2.75})
        PlaySE(runtime, u"ef807z", 100, at);
    // These sounds span the landings: a drop falls for 0.75 s and the rain emits for about 2 s, so
    // impacts run from about 0.75 to 2.75 s. They are queued here, not by the drops, so a change
    // to the fall time or drop count must be carried over by hand.
    for (int i = 0; i < 40; ++i) {
        PlaySE(runtime, u"ef703", 100, unit(runtime, 0.75, 2.75));
        PlaySE(runtime, u"ef704", 100, unit(runtime, 0.75, 2.75));
    }
    return rain;
}

void SpawnCurseDrop(runtime_t& runtime, const float landing[3], float fallLength, float size,
                    float tilt, double lifetime, double delay) {
    const call_scope_t reported(runtime, "SpawnCurseDrop", landing, fallLength, size, tilt,
                                lifetime, delay);
    runtime_t& rt = runtime;
    const float* const Q = landing;
    const float S = size;
    // The streak reaches the landing point after `delay` plus its life, and everything in the
    // splash waits for this same moment.
    const double landed = lifetime + delay;
    // The streak.
    const float w = rnd(rt, 0.04f, 0.06f) * S;
    const float l = rnd(rt, 0.8f, 1.2f) * S;
    const float d[3] = {std::cos(tilt), std::sin(tilt), 0.0f};
    // The start is found by walking back from the landing point along the fall. At the rain's tilt
    // d is about (-0.31, -0.95), so a fall of 30 begins some 9.3 to the side and 28.5 above.
    const float start[3] = {Q[0] - fallLength * d[0], Q[1] - fallLength * d[1],
                            Q[2] - fallLength * d[2]};
    const float back[3] = {-d[0], -d[1], -d[2]};
    if (CPrimitive* const streak = flight::world_quad(
            rt, u"hit2", record(start, w, 0.0f, 0xC8000000u), 2, lifetime, back, 1, 1)) {
        set_track<2>(streak->size_track, TrackLerp2, curve_t(CurveLinear), {w / 3.0f, l});
        set_track<3>(streak->position_track, TrackLerp3, curve_t(CurveLinear), {Q[0], Q[1], Q[2]});
        streak->time = -delay;
        set_envelope(streak->alpha_track, 0.0f, 0.8f);
        streak->depth_test = 0;
    }
    // The ripples.
    for (int i = 0; i < 6; ++i) {
        const float r = rnd(rt, 0.1f, 0.15f) * S;
        if (CPrimitive* const ripple = spinning_ring(rt, Q, r, 0x32000000u, 2))
            ripple->time = -landed;
    }
    // The droplets.
    const float u = 0.12f * S;
    const float g = 0.8f * S;
    const float k = rnd(rt, 0.02f, 0.03f) * S;
    for (int i = 0; i < 4; ++i) {
        float dir[3];
        flight::random_direction(rt, dir);
        // The speed lies between 0.2 u and u. V serves twice, as the offset of the droplet from
        // the landing point and as the base of its sideways motion, so droplets keep moving away
        // from the centre.
        const float v = u - 0.8f * u * draw_u(rt);
        const float V[3] = {v * dir[0], v * dir[1], v * dir[2]};
        const float h = rnd(rt, 0.3f, 0.9f) * k;
        // The draw gives an alpha of 70 to 130. The cap matters only if that range is widened,
        // since a value above 255 would lose its high bits in the shift by 24.
        const auto alpha =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(rnd(rt, 0.7f, 1.3f) * 100.0f), 255u);
        const double life = unit(rt, 0.4, 0.6);
        const float at[3] = {Q[0] + V[0], Q[1] + V[1], Q[2] + V[2]};
        CBillboard* const drop =
            register_with(u"ball_03", new CBillboard(rt, record(at, h, h, alpha << 24), 2, life));
        if (drop == nullptr)
            continue;
        const float m = draw_u(rt) + 1.0f;
        // The upward part stays positive even when V[1] points down: it is at least 0.8 S - 0.12 S
        // = 0.68 S for a positive size.
        const float up = (draw_u(rt) + 1.0f) * g + V[1];
        set_track<3>(drop->position_track, TrackBallistic, curve_t(CurveLinear),
                     {V[0] * m, up, V[2] * m}, {0.0f, -2.0f * g, 0.0f});
        set_envelope(drop->alpha_track, 0.0f, 0.7f);
        drop->depth_test = 1;
        drop->time = -landed;
    }
    // The ring pillars.
    const float r = 0.04f * S;
    // Two shapes are each spawned in a stronger and a fainter black, alpha 50 and 6. `landed` is
    // passed as a positive delay here, while the `time` fields above take it negated.
    SpawnRingPillar(rt, Q, 0x32000000u, r, 0.8f * S, 1.0f, 2, 0.4, landed);
    SpawnRingPillar(rt, Q, 0x32000000u, r, 0.32f * S, 2.0f, 2, 0.4, landed);
    SpawnRingPillar(rt, Q, 0x06000000u, r, 0.8f * S, 1.0f, 2, 0.4, landed);
    SpawnRingPillar(rt, Q, 0x06000000u, r, 0.32f * S, 2.0f, 2, 0.4, landed);
}

namespace efEffect {

// The position is copied element by element, so the caller's array need not outlive the call.
CCurseRain::CCurseRain(runtime_t& runtime, const float position[3], float scale)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      scale(scale) {
    const call_scope_t reported(runtime, this, "CCurseRain", position, scale);
}

bool CCurseRain::Update(double dt) {
    runtime_t& rt = runtime();
    // The drops fall slanted at 1.4π.
    constexpr float kTilt = 4.3982297f;
    // The count covers only this step, while dropCount carries the total across steps. Drops made
    // in one step all get a delay of 0 and so fall together.
    const std::uint32_t n = EmissionCount(time, dt, 0.002857142857142857);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float theta = draw_u(rt) * kTwoPi;
        // The square root spreads the drops evenly over the disc's area. A draw of 0.25 gives
        // radius 11, and the circle inside it holds just a quarter of the area.
        const float radius = std::sqrt(draw_u(rt)) * 22.0f;
        const float Q[3] = {position[0] + std::cos(theta) * radius, position[1],
                            position[2] + std::sin(theta) * radius};
        // `scale` changes the size of a drop and its splash, but not the disc radius of 22 or the
        // fall length of 30.
        SpawnCurseDrop(rt, Q, 30.0f, 10.0f * scale, kTilt, 0.75, 0.0);
        if (++dropCount >= kDrops)
            return false;
    }
    return true;
}

}  // namespace efEffect
}  // namespace tavrin::effect
