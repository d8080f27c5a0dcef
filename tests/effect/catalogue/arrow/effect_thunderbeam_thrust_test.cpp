// The straight lightning thrust: at most 36 balls for any step, the wind
// streaks only along the path and only while it is being covered, the
// balls' and streaks' records and tracks, and number 604 through the
// factory with its arrow hit, spark burst, blow and sounds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/arrow/arrow.h"
#include "effect/catalogue/arrow/flash_fixture.h"
#include "effect/catalogue/arrow/shingaryusen.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"

using namespace tavrin::effect;

namespace effect_thunderbeam_thrust_test {

constexpr float kOriginPoint[3] = {1.0f, 2.0f, -1.0f};
constexpr float kAlong[3] = {0.6f, 0.0f, 0.8f};

class EffectLightningThrust : public flash_testing::flash_test {
protected:
    efEffect::CShingaryusen* make() {
        return new efEffect::CShingaryusen(runtime, kOriginPoint, kAlong, 6.0f, 0.15);
    }
};

}  // namespace effect_thunderbeam_thrust_test

using namespace effect_thunderbeam_thrust_test;

// However large the step, 36 balls in all; each from the origin to 30
// along the direction in 0.15 s.
TEST_F(EffectLightningThrust, AtMostThirtySixBallsForAnyStep) {
    for (const double dt : {0.001, 1.0 / 60.0, 0.05, 0.5, 10.0}) {
        auto* thrust = make();
        step(0.0);
        std::size_t most = 0;
        for (int i = 0; i < 20000 && alive(thrust); ++i) {
            step(dt);
            most = std::max(most, keyed("ball_02").size());
            if (alive(thrust)) {
                ASSERT_LE(thrust->ballsSpawned, 36) << dt;
            }
        }
        EXPECT_FALSE(alive(thrust)) << dt;
        EXPECT_LE(most, 36u) << dt;
        ClearAllEffects(runtime);
    }
    auto* thrust = make();
    thrust->time = 10.0;
    EXPECT_TRUE(thrust->Update(10.0));
    EXPECT_EQ(thrust->ballsSpawned, 36);
    const std::vector<CBillboard*> balls = keyed("ball_02");
    ASSERT_EQ(balls.size(), 36u);
    for (const CBillboard* ball : balls) {
        EXPECT_DOUBLE_EQ(ball->lifetime, 0.15);
        EXPECT_EQ(ball->base.colour, 0x646464C8u);
        EXPECT_EQ(ball->base.size[0], 6.0f);
        EXPECT_EQ(ball->base.position[0], kOriginPoint[0]);
        EXPECT_EQ(ball->position_track.first[0], kOriginPoint[0] + 30.0f * kAlong[0]);
        EXPECT_EQ(ball->position_track.first[2], kOriginPoint[2] + 30.0f * kAlong[2]);
        EXPECT_EQ(ball->alpha_track.first[0], 0.1f);
        EXPECT_EQ(ball->alpha_track.second[0], 0.7f);
        EXPECT_EQ(ball->depth_test, 0);
    }
    EXPECT_FALSE(thrust->Update(0.0)) << "balls made and the path covered";
}

// One long step covers the path at once: a streak per 0.01 s while the
// fraction is below 1 (15 of them), none afterwards; each on the path,
// larger near the origin, turned along the direction.
TEST_F(EffectLightningThrust, StreaksStopOnceThePathIsCovered) {
    mix_seed();
    auto* thrust = make();
    thrust->time = 0.5;
    EXPECT_TRUE(thrust->Update(0.5));
    const std::vector<CBillboard*> streaks = keyed("wind_00");
    ASSERT_EQ(streaks.size(), 15u);
    for (std::size_t j = 0; j < streaks.size(); ++j) {
        auto* streak = dynamic_cast<CPrimitive*>(streaks[j]);
        ASSERT_NE(streak, nullptr);
        const float f = static_cast<float>(0.01 * static_cast<double>(j) / 0.15);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(streak->base.position[i], kOriginPoint[i] + f * 30.0f * kAlong[i], 1e-4f);
        EXPECT_EQ(streak->mode, 1);
        EXPECT_EQ(streak->axis[0], kAlong[0]);
        EXPECT_EQ(streak->axis[2], kAlong[2]);
        EXPECT_EQ(streak->base.colour, 0x5087CDEBu);
        EXPECT_EQ(streak->base.size[0], 0.0f);
        EXPECT_DOUBLE_EQ(streak->lifetime, static_cast<double>(0.8f));
        const float reach = ((1.0f - f) * 0.7f + 0.3f) * 4.0f * 6.0f;
        EXPECT_GE(streak->size_track.first[0], 0.8f * reach * 0.9999f);
        EXPECT_LE(streak->size_track.first[0], 1.2f * reach * 1.0001f);
        EXPECT_NEAR(streak->rotation_track.first[0], streak->base.rotation, 0.8f + 1e-5f);
        EXPECT_EQ(streak->alpha_track.first[0], 0.1f);
        EXPECT_EQ(streak->alpha_track.second[0], 0.2f);
    }
    thrust->time = 1.0;
    EXPECT_FALSE(thrust->Update(0.5));
    EXPECT_EQ(keyed("wind_00").size(), 15u);
}

// At 60 steps a second the streaks come while the step starts before the
// duration, every one on the path short of its end.
TEST_F(EffectLightningThrust, StreaksOnlyWhileTheDurationRuns) {
    auto* thrust = make();
    step(0.0);
    for (int i = 0; i < 60 && alive(thrust); ++i)
        step(1.0 / 60.0);
    const std::vector<CBillboard*> streaks = keyed("wind_00");
    EXPECT_GE(streaks.size(), 14u);
    EXPECT_LE(streaks.size(), 15u);
    for (const CBillboard* streak : streaks) {
        float d = 0.0f;
        for (int i = 0; i < 3; ++i)
            d += (streak->base.position[i] - kOriginPoint[i]) * kAlong[i];
        EXPECT_GE(d, 0.0f);
        EXPECT_LT(d, 30.0f);
    }
}

// 604 along the angle 0.5: the energy arrow hit 24 ahead, the thrust with
// its unit direction, the white burst of 24 streaks, the blue blow and the
// sounds in order (the blow's two first, a key not started twice).
TEST_F(EffectLightningThrust, Number604ComposesTheThrust) {
    EffectRequest request;
    request.number = 604;
    request.position[0] = 1.0f;
    request.position[1] = 2.0f;
    request.position[2] = -1.0f;
    request.rotation[0] = 0.5f;
    request.scale[0] = 2.0f;
    EffectHandle handle = SpawnEffect(runtime, request);
    EXPECT_FALSE(handle);
    const std::vector<efEffect::CArrow*> arrows = effects_of<efEffect::CArrow>();
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0]->energy, 1);
    EXPECT_DOUBLE_EQ(arrows[0]->flightTime, 0.15);
    EXPECT_FLOAT_EQ(arrows[0]->end[0], 1.0f + 24.0f * std::sin(0.5f));
    EXPECT_FLOAT_EQ(arrows[0]->end[2], -1.0f + 24.0f * std::cos(0.5f));
    const std::vector<efEffect::CShingaryusen*> thrusts = effects_of<efEffect::CShingaryusen>();
    ASSERT_EQ(thrusts.size(), 1u);
    EXPECT_FLOAT_EQ(thrusts[0]->direction[0], std::sin(0.5f));
    EXPECT_EQ(thrusts[0]->direction[1], 0.0f);
    EXPECT_FLOAT_EQ(thrusts[0]->direction[2], std::cos(0.5f));
    EXPECT_EQ(thrusts[0]->scale, 6.0f);
    EXPECT_DOUBLE_EQ(thrusts[0]->duration, 0.15);
    EXPECT_EQ(thrusts[0]->category, 16);
    EXPECT_EQ(effects_of<efEffect::CHitThrust2>().size(), 1u);
    const std::vector<CBillboard*> sparks = keyed("spark_ball");
    ASSERT_EQ(sparks.size(), 24u);
    for (const CBillboard* spark : sparks) {
        EXPECT_EQ(spark->base.colour & 0x00FFFFFFu, 0x00FFFFFFu);
        EXPECT_GE(spark->base.colour >> 24, 160u);
        EXPECT_LE(spark->base.colour >> 24, 239u);
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef704", u"ef933", u"ef044", u"ef048", u"ef082",
                                                   u"ef703", u"ef931"}));
}

// A thrust of no duration makes no streak (its fractions are not below 1)
// but still its 36 balls.
TEST_F(EffectLightningThrust, NoDurationMakesNoStreak) {
    auto* thrust = new efEffect::CShingaryusen(runtime, kOriginPoint, kAlong, 6.0f, 0.0);
    thrust->time = 0.5;
    thrust->Update(0.5);
    EXPECT_TRUE(keyed("wind_00").empty());
    EXPECT_EQ(thrust->ballsSpawned, 36);
}
