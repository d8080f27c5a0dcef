/*
 * Throws lightning bolts, optionally with sparks, outwards from a fixed centre. Update turns the
 * elapsed time into a number of emissions and calls emit for each one, which creates a
 * CLightningVolt and, if sparks is set, two billboards. The running count in emitted ends the
 * ball, not the clock directly. The variant chooses the bolt texture and the spark colour.
 */
#include "effect/runtime/thunder_ball.h"

#include <cmath>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {
namespace {

constexpr double kBallPeriod = 0.015;
// 0.7 s as the double the float 0.7 widens to.
constexpr double kVoltLifetime = 0.699999988079071;

}  // namespace

// The unit is the scale that emit applies to its widths and distances; a size of 18 gives 1.
CThunderBall::CThunderBall(runtime_t& runtime, const float position_[3], std::uint8_t variant_,
                           double lifetime_, float size_, float width_factor_)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime_),
      position{position_[0], position_[1], position_[2]},
      size(size_),
      width_factor(width_factor_),
      unit(size_ / 18.0f),
      variant(variant_) {
    const call_scope_t reported(runtime, this, "CThunderBall", position_, variant_, lifetime_,
                                size_, width_factor_);
}

bool CThunderBall::Update(double dt) {
    // Counts the 0.015 s periods that end within this frame, so the rate does not depend on the
    // frame length: time 0.04 and dt 0.033 give 2 - 0 = 2.
    const double count = std::floor(time / kBallPeriod) - std::floor((time - dt) / kBallPeriod);
    const std::int32_t emissions = SaturateToInt32(count);
    // Mended: the end was tested for equality with the target, so a
    // lifetime of 0 (target 0) never ended; the ball ends once its count
    // reaches the target, and a frame that spans many periods stops there.
    const std::int32_t target = SaturateToInt32(lifetime * 35.0);
    // A lifetime of 2 has a target of 70 emissions, reached after about 70 × 0.015 = 1.05 s, so
    // the ball stops emitting shortly after half its lifetime.
    for (std::int32_t k = 0; k < emissions; ++k) {
        emit(k, dt);
        ++emitted;
        // Tested after the emission, so even a lifetime of 0 produces one bolt before the ball
        // ends.
        if (emitted >= target)
            return false;
    }
    return true;
}

void CThunderBall::emit(std::int32_t k, double dt) {
    runtime_t& rt = runtime();
    RandomState128& random = rt.random;
    const float bolt_width =
        (RandomFloatRange(g_randomZeroToOneRange, random) * 0.39999998f + 0.6f) * unit *
        width_factor;
    const float bolt_jitter =
        (RandomFloatRange(g_randomZeroToOneRange, random) * 0.40000009f + 1.8f) * unit;
    // The remainder of a non-negative number gives 0 to 3, hence 5 to 8 segments.
    const std::int32_t bolt_segments = 5 + RandomRange(RandomRangePair{0, 2147483647}, random) % 4;

    // Reaches 1 at half the lifetime. Emissions within one frame are spread by adding 0.03 s for
    // each k, so they do not share one reach.
    const double progress = (k * 0.03 + time - dt) / (lifetime * 0.5);
    // The fourth root makes the ball grow quickly at first: a progress of 1/16 already gives half
    // the reach.
    const auto reach = static_cast<float>(std::sqrt(std::sqrt(progress)));
    float direction[3];
    RandomDirection(direction, random);
    float end[3];
    float bend[3];
    for (int i = 0; i < 3; ++i) {
        // Since unit is size / 18, the length grows with the square of the size: 18 at size 18,
        // but 72 at size 36.
        end[i] = position[static_cast<std::size_t>(i)] + direction[i] * size * unit * reach;
        // The bend is the midpoint, so the three points given to the bolt lie on a straight line.
        bend[i] = (position[static_cast<std::size_t>(i)] + end[i]) * 0.5f;
    }
    auto* const volt = new CLightningVolt(rt, position.data(), bend, end, bolt_width, bolt_jitter,
                                          bolt_segments, kVoltLifetime);
    volt->pointed_ends = 1;
    volt->depth_test = 0;
    // Other variants keep whatever texture the bolt set up for itself.
    if (variant == 0)
        LoadEffectTexture(rt, volt->texture, u"thunder_04");

    if (sparks == 0)
        return;
    for (int i = 0; i < 2; ++i) {
        // Sparks last 0.5 to 0.8 s.
        const double life = RandomUnit(random) * 0.3 + 0.5;
        const float half =
            (RandomFloatRange(g_randomZeroToOneRange, random) * 1.6000001f + 0.8f) * unit;
        BillboardParam param;
        const float halves[2] = {half, half};
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        InitBillboardParam(&param, position.data(), halves,
                           variant == 0 ? 0xFFC86432u : 0xFF6464C8u, uv, 0.0f);
        auto* const spark = new CBillboard(rt, param, 5, life);
        spark->depth_test = 0;
        float toward[3];
        RandomDirection(toward, random);
        // Each spark travels 1 to 17 units from the centre, independently of how far the bolts
        // reach by now.
        const float reach_out =
            (RandomFloatRange(g_randomZeroToOneRange, random) * 16.0f + 1.0f) * unit;
        spark->position_track.function = TrackLerp3;
        spark->position_track.argument = curve_t(CurveRoot2);
        for (std::size_t c = 0; c < 3; ++c)
            spark->position_track.first[c] = position[c] + toward[c] * reach_out;
        spark->alpha_track.function = TrackFadeInHoldOut;
        spark->alpha_track.argument = curve_t(CurveFlicker, random);
        spark->alpha_track.first[0] = 0.0f;
        spark->alpha_track.second[0] = 1.0f;
        // Unlike the scene's particles, which their own pool keeps, the spark is handed over here
        // and the ball holds no pointer to it.
        RegisterBillboardWithTexture(u"ball_02", spark);
    }
}

CThunderBall* SpawnThunderBall(runtime_t& runtime, const float position[3], std::uint8_t variant,
                               double lifetime, float size, float width_factor) {
    const call_scope_t reported(runtime, "SpawnThunderBall", position, variant, lifetime, size,
                                width_factor);
    return new CThunderBall(runtime, position, variant, lifetime, size, width_factor);
}

}  // namespace tavrin::effect
