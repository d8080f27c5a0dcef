// The smoke ring and the smoke ball, and the two smoke-ring builders.

#include <algorithm>
#include <cmath>

#include "base/math/random.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

namespace {

// The smoke ring emits for this long.
constexpr double kSmokeSpan = 0.6;

}  // namespace

CSmoke::CSmoke(runtime_t& runtime, const float position[3], float spread, float startRadius,
               float endRadius, std::uint32_t colour, const float* drift, double period)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      spread(spread),
      period(period),
      startRadius(startRadius),
      endRadius(endRadius),
      colour(colour),
      alpha(colour >> 24),
      hasDrift(drift != nullptr ? 1 : 0) {
    const call_scope_t reported(runtime, this, "CSmoke", position, spread, startRadius, endRadius,
                                colour, drift, period);
    // The three values are copied, so the caller's array need not outlive the call. Update adds
    // the member to each puff's velocity without consulting hasDrift.
    if (drift != nullptr) {
        for (int i = 0; i < 3; ++i)
            this->drift[i] = drift[i];
    }
    // The texture is held for as long as the effect lives; the destructor gives it back.
    hold_texture(runtime, resources, u"smoke");
}

CSmoke::~CSmoke() {
    ReleaseHolder(resources);
}

// Emits puffs on a ring that widens from startRadius to endRadius over the span. The puffs are
// separate billboards with lives of their own, so they go on after this effect returns false.
bool CSmoke::Update(double dt) {
    const std::uint32_t n = EmissionCount(time, dt, period);
    // A step without puffs must still report whether the span is over.
    if (n == 0)
        return time < kSmokeSpan;
    runtime_t& rt = runtime();
    // Capping the time keeps p at or below 1. Without the cap, a step past the span would take the
    // root of a negative number in the speed below.
    const auto p = static_cast<float>(std::min(time, kSmokeSpan) / kSmokeSpan);
    const float q = startRadius + (endRadius - startRadius) * p;
    // The outward speed falls from endRadius at the start to 0.3 of it at the end, so late puffs
    // leave the ring more slowly.
    const float r = (0.3f + 0.7f * std::sqrt(1.0f - p * p)) * endRadius;
    // The inward pull grows with p: at p = 0.5 it is about 0.088 of endRadius, and at p = 1 it is
    // 0.25.
    const float h = 0.25f * endRadius * std::pow(p, 1.5f);
    const float up = 0.25f * endRadius * (p * p * p * p);
    const std::array<float, 4> base = colour_floats(colour);
    for (std::uint32_t k = 0; k < n; ++k) {
        const float a = kTwoPi * draw_u(rt);
        const float c = std::cos(a);
        const float s_a = std::sin(a);
        const float point[3] = {position[0] + q * c, position[1], position[2] + q * s_a};
        const float velocity[3] = {r * c + drift[0], drift[1], r * s_a + drift[2]};
        // Larger rings get larger puffs. With spread and endRadius 1 and the ring fully open, this
        // gives 0.87 to 1.45, and the next line cuts it to between 0.17 and 0.44.
        float s = (1.2f * endRadius + q / 4.0f) * (0.6f + 0.4f * draw_u(rt)) * spread;
        s = (0.2f + 0.1f * draw_u(rt)) * s;
        const float scaled = static_cast<float>(alpha) * (0.8f + 0.4f * draw_u(rt));
        // The random factor reaches 1.2, so an alpha of 255 could come to 306; the cap keeps it
        // within a byte.
        const auto puff_alpha = std::min(static_cast<std::uint32_t>(scaled), 255u);
        const double life = 0.7f + 0.2f * draw_u(rt);
        CBillboard* const b = register_with(
            u"smoke",
            new CBillboard(rt, record(point, s, s, with_alpha(colour, puff_alpha)), 2, life));
        if (b == nullptr)
            continue;
        // The second vector points back towards the centre, against the outward velocity, and
        // slightly up.
        set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                     {velocity[0], velocity[1], velocity[2]}, {-h * c, up, -h * s_a});
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {2.0f * s, 2.0f * s});
        set_envelope(b->alpha_track, 0.15f, 0.7f);
        // The puff darkens to between 0.5 and 0.8 of its RGB while the colour's alpha component is
        // kept. The draw comes after registration, so a puff that fails does not take it.
        const float dark = 0.5f + 0.3f * draw_u(rt);
        set_track<4>(b->colour_track, TrackLerpColor, curve_t(CurvePow2),
                     {dark * base[0], dark * base[1], dark * base[2], base[3]});
    }
    return time < kSmokeSpan;
}

CSmokeBall::CSmokeBall(runtime_t& runtime, const float position[3], double rate)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      rate(rate) {
    const call_scope_t reported(runtime, this, "CSmokeBall", position, rate);
    hold_texture(runtime, resources, u"smoke_00");
    // Played from the constructor, so it sounds once per ball and not per puff.
    PlaySE(runtime, u"ef072", 100, 0.0);
}

CSmokeBall::~CSmokeBall() {
    ReleaseHolder(resources);
}

bool CSmokeBall::Update(double dt) {
    // Mended: a rate of 0 (or below, or NaN) gave an end time that never
    // came, so the ball lived on for ever emitting nothing; it ends at once.
    if (!(rate > 0.0))
        return false;
    runtime_t& rt = runtime();
    // The period and the end time below both divide by the rate, so a ball makes about 50
    // emissions at any rate: at rate 2 they come every 0.01 s for 0.5 s.
    const std::uint32_t n = EmissionCount(time, dt, 0.02 / rate);
    for (std::uint32_t k = 0; k < n; ++k) {
        float d[3];
        RandomDirection(d, rt.random);
        // Puffs start between 1 and 4 units from the centre, whatever the rate.
        const float reach = 4.0f - 3.0f * draw_u(rt);
        const float offset[3] = {d[0] * reach, d[1] * reach, d[2] * reach};
        const float s = 1.5f + 1.5f * draw_u(rt);
        const std::uint32_t x = XorShift128Next(rt.random);
        // The alpha is 70 to 139. The toggle is a member, so light and dark go on alternating from
        // one Update to the next.
        const std::uint32_t grey = with_alpha(toggle != 0 ? kLight : kDark, 70u + x % 70u);
        // Sideways each puff heads back to the centre at half its offset, so one that starts 4 out
        // on x moves at -2. The vertical part is 3 to 5 upwards and ignores the offset.
        const float velocity[3] = {-offset[0] / 2.0f, 3.0f + 2.0f * draw_u(rt), -offset[2] / 2.0f};
        const float point[3] = {position[0] + offset[0], position[1] + offset[1],
                                position[2] + offset[2]};
        SpawnSmokePuffTrio(rt, point, grey, s, velocity, 0.0, rate);
        toggle = toggle != 0 ? 0 : 1;
    }
    return time < 1.0 / rate;
}

}  // namespace efEffect

efEffect::CSmoke* SpawnSmokeRingQuick(runtime_t& runtime, const float position[3],
                                      std::uint32_t colour, float size) {
    const call_scope_t reported(runtime, "SpawnSmokeRingQuick", position, colour, size);
    auto* const smoke =
        new efEffect::CSmoke(runtime, position, 1.0f, 0.0f, size, colour, nullptr, 0.012);
    // Skips the first third of the emission span, so the ring opens at about a third of its size
    // instead of at a point.
    smoke->time = 0.2;
    return smoke;
}

bool SpawnSmokeRingRaised(runtime_t& runtime, const float position[3], std::uint32_t colour,
                          float size, const float* drift, double startTime) {
    const call_scope_t reported(runtime, "SpawnSmokeRingRaised", position, colour, size, drift,
                                startTime);
    const float raised[3] = {position[0], position[1] + size / 4.0f, position[2]};
    // The raised point and the drift may be temporaries, since CSmoke copies both in its
    // constructor.
    auto* const smoke =
        new efEffect::CSmoke(runtime, raised, 1.0f, 0.0f, size, colour, drift, 0.015);
    smoke->time = startTime;
    // True regardless of what the smoke goes on to do.
    return true;
}

}  // namespace tavrin::effect
