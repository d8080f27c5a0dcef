// The straight lightning thrust and its spawn.

#include "effect/catalogue/arrow/shingaryusen.h"

#include <cmath>

#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Throws light balls and wind streaks along a straight line, and sets off the flashes, hit and
// sounds that go with them. SpawnShingaryusen turns an angle into a ground direction, hands
// CShingaryusen a unit vector and leaves the effect to the registry. From then on its Update emits
// on two schedules of one period: balls until their count is full, streaks until the duration has
// run. The pieces are registered on their own, so the effect keeps only its path and the ball
// count.
constexpr double kStepPeriod = 0.01;
constexpr std::int32_t kMostBalls = 36;
constexpr float kReach = 24.0f;

}  // namespace

namespace efEffect {

// Origin and direction are copied because the spawn passes a local array that is gone once it
// returns.
CShingaryusen::CShingaryusen(runtime_t& runtime, const float origin[3], const float direction[3],
                             float scale, double duration)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      duration(duration),
      origin{origin[0], origin[1], origin[2]},
      direction{direction[0], direction[1], direction[2]},
      scale(scale) {
    const call_scope_t reported(runtime, this, "CShingaryusen", origin, direction, scale, duration);
}

bool CShingaryusen::Update(double dt) {
    runtime_t& rt = runtime();
    const float length = 5.0f * scale;
    if (ballsSpawned < kMostBalls) {
        const std::uint32_t n = EmissionCount(time, dt, kStepPeriod);
        // Every ball gets this same end point; with the spawn's scale of 6 it lies 30 from the
        // origin.
        const float end[3] = {origin[0] + length * direction[0], origin[1] + length * direction[1],
                              origin[2] + length * direction[2]};
        for (std::uint32_t j = 0; j < n && ballsSpawned < kMostBalls; ++j) {
            if (CBillboard* const ball = register_with(
                    u"ball_02",
                    new CBillboard(rt, record(origin, scale, scale, 0x646464C8u), 5, duration))) {
                set_track<3>(ball->position_track, TrackLerp3, curve_t(CurveLinear),
                             {end[0], end[1], end[2]});
                set_envelope(ball->alpha_track, 0.1f, 0.7f);
                ball->depth_test = 0;
            }
            // Counted even when the ball was refused; otherwise the effect would never end while
            // its manager takes none.
            ++ballsSpawned;
        }
    }
    // Tests the start of the step, so a step that runs past the duration still emits the streaks
    // due before it.
    if (duration > time - dt) {
        const std::uint32_t n = EmissionCount(time, dt, kStepPeriod);
        for (std::uint32_t j = 0; j < n; ++j) {
            // Each streak is placed by its own due time: 0.07 s into a duration of 0.15 gives
            // 0.467, which is 14 along a length of 30.
            const float f = static_cast<float>((time - dt + kStepPeriod * j) / duration);
            // A duration of 0 gives no fraction below 1 (nor a NaN one).
            if (!(f < 1.0f))
                break;
            const float along = f * length;
            const float point[3] = {origin[0] + along * direction[0],
                                    origin[1] + along * direction[1],
                                    origin[2] + along * direction[2]};
            // Drawn before the streak is built; a refused streak skips the two later draws.
            const float r0 = kTwoPi * draw_u(rt);
            CPrimitive* const streak = register_with(
                u"wind_00", new CPrimitive(rt, record(point, 0.0f, 0.0f, 0x5087CDEBu, r0), 5, 1,
                                           direction, static_cast<double>(0.8f)));
            if (streak == nullptr)
                continue;
            // Streaks near the origin grow larger.
            const float grown =
                (0.8f + 0.4f * draw_u(rt)) * ((1.0f - f) * 0.7f + 0.3f) * 4.0f * scale;
            // At most 0.8 radians either way from the starting turn.
            const float turned = r0 + 1.6f * draw_u(rt) - 0.8f;
            set_track<2>(streak->size_track, TrackLerp2, curve_t(CurveRoot2), {grown, grown});
            set_track<1>(streak->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {turned});
            set_envelope(streak->alpha_track, 0.1f, 0.2f);
        }
    }
    return ballsSpawned < kMostBalls || duration > time - dt;
}

}  // namespace efEffect

void SpawnShingaryusen(runtime_t& runtime, const float position[3], float angle) {
    const call_scope_t reported(runtime, "SpawnShingaryusen", position, angle);
    const float d[3] = {std::sin(angle), 0.0f, std::cos(angle)};
    const float to[3] = {position[0] + kReach * d[0], position[1] + kReach * d[1],
                         position[2] + kReach * d[2]};
    SpawnArrowHit(runtime, true, 0.15, position, to, 3.0f);
    float unit[3] = {d[0], d[1], d[2]};
    // Guards the division; the vector is already of unit length but for rounding.
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f) {
        for (float& v : unit)
            v /= length;
    }
    new efEffect::CShingaryusen(runtime, position, unit, 6.0f, 0.15);
    SpawnSparkBallBurst(runtime, position, 0u, 9.0f);
    new efEffect::CHitThrust2(runtime, position, d, 1, 7.5f);
    for (const char16_t* key :
         {u"ef044", u"ef048", u"ef082", u"ef703", u"ef704", u"ef931", u"ef933"})
        PlaySE(runtime, key, 100, 0.0);
}

}  // namespace tavrin::effect
