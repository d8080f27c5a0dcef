// The rotating hit, its wind rings, the bursts and dashes around it, and
// the impact wave.

#include <cmath>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/blows/cones.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using namespace blows;

namespace {

// Seconds between wind rings: a hit of 0.3 s sends out about twelve.
constexpr double kWindRingPeriod = 0.025;
constexpr float kConeSpin = 0.9424779f;  // 0.3 π rad/s

// The eight neighbours 5 units away, going round from +x.
constexpr float kNeighbours[8][2] = {{5.0f, 0.0f},  {5.0f, -5.0f}, {0.0f, -5.0f}, {-5.0f, -5.0f},
                                     {-5.0f, 0.0f}, {-5.0f, 5.0f}, {0.0f, 5.0f},  {5.0f, 5.0f}};

// The dash cones' rings: warm white at the tip to dark red at the base.
constexpr std::array<float, 4> kDashFrom{1.0f, 0.90196085f, 0.70588237f, 0.0f};
// The colour components are bytes over 255: here 200, 50 and 50.
constexpr std::array<float, 4> kDashTo{0.7843138f, 0.19607845f, 0.19607845f, 0.0f};

// One cone of a dash from `from`, moving to `to` along `direction`.
void dash_cone(runtime_t& rt, const float from[3], const float to[3], const float direction[3],
               double lifetime, double startTime) {
    const EffectModelParam param =
        cone_record(from, {4.5f, -7.5f, 4.5f}, 0.0f, 0xFFFF6446u, {0.0f, 0.0f, 3.0f, 1.0f});
    CEffectModel* const cone = make_cone(rt, param, lifetime, 32, 1.2f, 0.0f, u"effect06");
    if (cone == nullptr)
        return;
    set_track<3>(cone->position_track, TrackLerp3, curve_t(CurveRoot2), {to[0], to[1], to[2]});
    // The cone starts at 4.5, -7.5, 4.5 and ends at 0, -30, 0: it stretches to four times its
    // length while its width closes to nothing.
    set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveRoot2), {0.0f, -30.0f, 0.0f});
    set_envelope(cone->alpha_track, 0.1f, 0.7f);
    grade_rings(*cone, kDashFrom, kDashTo);
    set_alphas(*cone, 0, 150);
    turn_onto(*cone, direction);
    // The callers lower this by 0.08 or 0.1 per cone, so each later cone starts further back and
    // appears after the one before it.
    cone->time = startTime;
}

}  // namespace

namespace efEffect {

// Makes the two cones at once and leaves the wind rings to Update. The cones live 0.6 s whatever
// lifetime is given; lifetime only bounds how long rings are sent out, so with 0.3 the cones
// outlast the hit itself. In the body, position, size, colour and lifetime name the parameters,
// not the fields.
CRotateHit::CRotateHit(runtime_t& runtime, const float position[3], std::uint32_t colour,
                       double lifetime, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      colour(colour),
      lifetime(lifetime) {
    const call_scope_t reported(runtime, this, "CRotateHit", position, colour, lifetime, size);
    for (int i = 0; i < 2; ++i) {
        const EffectModelParam param = cone_record(position, {0.0f, 0.15f * size, 0.0f}, 0.0f,
                                                   colour, {0.0f, 0.01f, 6.0f, 1.0f});
        CEffectModel* const cone = make_cone(runtime, param, 0.6, 32, 1.2f, 0.65f, u"effect01");
        // A cone that could not be made is skipped, and the loop still goes on to the next.
        if (cone == nullptr)
            continue;
        // Only the width grows: for size 9 it goes from 0 to 12.6, while the height starts and
        // ends at 1.35.
        set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveLinear),
                     {1.4f * size, 0.15f * size, 1.4f * size});
        // Opposite signs turn the cones against each other, about 0.57 rad each over their 0.6 s.
        set_track<1>(cone->angle_track, TrackRateScalar, curve_t(CurveLinear),
                     {i == 0 ? kConeSpin : -kConeSpin});
        set_envelope(cone->alpha_track, 0.0f, 0.35f);
        set_alphas(*cone, 255, 50);
    }
}

// Sends out the rings due in this step, so a long frame can make several at once, each with its
// own draws. The hit ends when time reaches lifetime; rings already made keep their own lives.
bool CRotateHit::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t k = EmissionCount(time, dt, kWindRingPeriod);
    for (std::uint32_t j = 0; j < k; ++j) {
        const float rotation = kTwoPi * draw_w(rt);
        // The remainder is 0 to 49, so alpha lies between 100 and 149.
        const std::uint32_t alpha = 100u + XorShift128Next(rt.random) % 50u;
        const double life = 0.35 + 0.15 * draw_U(rt);
        const float point[3] = {position[0], position[1] + 1.0f, position[2]};
        // A draw of 0.5 at size 9 gives 1.25 × 9 = 11.25 as the ring's final size; the starting
        // size is 1 whatever the hit's size.
        const float grown = (0.8f + 0.9f * draw_u(rt)) * size;
        SpawnWindRing(rt, rotation, with_alpha(0x00FFFFFFu, alpha), kUpAxis, life, point, 1.0f,
                      grown);
    }
    return lifetime > time;
}

// Takes no wave settings; InitWaveImpactRing supplies them afterwards.
CWaveImpact::CWaveImpact(runtime_t& runtime) : CEffect(runtime, 16, 1, 1, 0.0, 5) {
    const call_scope_t reported(runtime, this, "CWaveImpact");
}

CWaveImpact::~CWaveImpact() {
    ReleaseHolder(resources);
}

bool CWaveImpact::Update(double dt) {
    // A wave with a zero period stays alive but idle, and EmissionCount is not asked to count
    // steps of no length.
    if (period == 0.0)
        return true;
    const std::uint32_t k = EmissionCount(time, dt, period);
    for (std::uint32_t j = 0; j < k; ++j) {
        SpawnCylinderModelFade(runtime(), position, inner, radius, outer, 1.0f, ringLifetime);
        // Counted inside the loop so that a long frame cannot overshoot: with ringCount 3, two
        // rings made and four due, one more is made and the wave ends.
        ++ringsMade;
        // Mended: the end was tested for equality, so a wave whose first
        // ring already reached its count (a count of 1) never ended.
        if (ringsMade >= ringCount)
            return false;
    }
    return true;
}

}  // namespace efEffect

// Copies the position, so the caller's array need not outlive the call, and sets ringsMade back to
// zero so that the count starts afresh. The wave's own time is left as it was.
void InitWaveImpactRing(efEffect::CWaveImpact& wave, double ringLifetime, double period,
                        const float position[3], float radius, std::uint32_t inner,
                        std::uint32_t outer, std::int32_t ringCount) {
    wave.ringLifetime = ringLifetime;
    wave.period = period;
    for (int i = 0; i < 3; ++i)
        wave.position[i] = position[i];
    wave.radius = radius;
    wave.inner = inner;
    wave.outer = outer;
    wave.ringCount = ringCount;
    wave.ringsMade = 0;
}

CPrimitive* SpawnWindRing(runtime_t& runtime, float rotation, std::uint32_t colour,
                          const float* axis, double lifetime, const float position[3], float h0,
                          float h1) {
    const call_scope_t reported(runtime, "SpawnWindRing", rotation, colour, axis, lifetime,
                                position, h0, h1);
    // Without an axis the ring takes mode 0, and kUpAxis is passed so that the constructor still
    // gets a valid pointer.
    const std::uint8_t mode = axis != nullptr ? 1 : 0;
    CPrimitive* const ring = register_with(
        u"wind_00", new CPrimitive(runtime, record(position, h0, h0, colour, rotation), 5, mode,
                                   axis != nullptr ? axis : kUpAxis, lifetime));
    if (ring == nullptr)
        return nullptr;
    // Both sides went in as h0 and both end at h1, so they stay equal while the ring grows.
    set_track<2>(ring->size_track, TrackLerp2, curve_t(CurvePow2), {h1, h1});
    set_envelope(ring->alpha_track, 0.3f, 0.7f);
    ring->depth_test = 1;
    return ring;
}

efEffect::CRotateHit* SpawnRotateHit(runtime_t& runtime, const float position[3]) {
    const call_scope_t reported(runtime, "SpawnRotateHit", position);
    PlaySE(runtime, u"ef073", 100, 0.0);
    PlaySE(runtime, u"ef810", 100, 0.0);
    return new efEffect::CRotateHit(runtime, position, 0xC8C83232u, 0.3, 9.0f);
}

efEffect::CRotateHit* SpawnRotateHitBurst(runtime_t& runtime, const float position[3],
                                          std::uint8_t flag) {
    const call_scope_t reported(runtime, "SpawnRotateHitBurst", position, flag);
    for (int i = 0; i < 16; ++i) {
        // Two rounds of the eight neighbours: i = 0 and i = 8 share a spot, but their start times
        // are 0.16 s apart. The second value of a pair is an offset in z, not in height.
        const float* const offset = kNeighbours[i % 8];
        const float point[3] = {position[0] + offset[0], position[1], position[2] + offset[1]};
        SpawnFlameColumn(runtime, point, 0, 3.0f, 6.0f, flag, 0.3, -0.02 * i);
    }
    for (const char16_t* key : {u"ef060", u"ef061", u"ef073", u"ef810"})
        PlaySE(runtime, key, 100, 0.0);
    return new efEffect::CRotateHit(runtime, position, flag != 0 ? 0xC8C86432u : 0xC86464C8u, 0.3,
                                    12.0f);
}

void SpawnDashCones(runtime_t& runtime, const float point[3], const float direction[3],
                    double delay) {
    const call_scope_t reported(runtime, "SpawnDashCones", point, direction, delay);
    // Mended: a zero direction normalised into NaN; it stays zero, and the
    // cones keep their own axis at the point.
    float d[3] = {0.0f, 0.0f, 0.0f};
    if (has_direction(direction)) {
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
        // Components around 1e20 overflow when squared and make length infinite; d then stays
        // zero, and from and to both fall on the point.
        if (length > 0.0f && std::isfinite(length)) {
            for (int i = 0; i < 3; ++i)
                d[i] = direction[i] / length;
        }
    }
    // A direction of {0, 0, 2} becomes {0, 0, 1}, so the cones travel from 7.5 to 30 units ahead
    // in z.
    const float from[3] = {point[0] + 7.5f * d[0], point[1] + 7.5f * d[1], point[2] + 7.5f * d[2]};
    const float to[3] = {point[0] + 30.0f * d[0], point[1] + 30.0f * d[1], point[2] + 30.0f * d[2]};
    // With a delay of 0.2 the two cones start at -0.2 and -0.3.
    for (int i = 0; i < 2; ++i)
        dash_cone(runtime, from, to, d, 0.25, -0.1 * i - delay);
    PlaySE(runtime, u"ef044", 100, delay);
}

efEffect::CRotateHit* SpawnRotateDash(runtime_t& runtime, const float position[3], float angle) {
    const call_scope_t reported(runtime, "SpawnRotateDash", position, angle);
    for (const char16_t* key : {u"ef073", u"ef810", u"ef703"})
        PlaySE(runtime, key, 100, 0.0);
    // Already of unit length, since cos² + sin² = 1, so it can go to dash_cone as it is. An angle
    // of 0 points along +x.
    const float along[3] = {std::cos(angle), 0.0f, std::sin(angle)};
    const float to[3] = {position[0] + 18.0f * along[0], position[1] + 18.0f * along[1],
                         position[2] + 18.0f * along[2]};
    // Starts of 0, -0.08, -0.16 and -0.24 against a life of 0.3 s make the four cones overlap.
    for (int i = 0; i < 4; ++i)
        dash_cone(runtime, position, to, along, 0.3, -0.08 * i);
    PlaySE(runtime, u"ef044", 100, 0.0);
    return new efEffect::CRotateHit(runtime, position, 0xC8C83232u, 0.3, 12.0f);
}

}  // namespace tavrin::effect
