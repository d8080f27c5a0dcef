// The curse rain: 350 drops per second ending with the 700th, whatever the
// steps or the scale; its drops land at the end of their lives and splash
// then.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/flight/flight_fixture.h"
#include "effect/catalogue/flight/rain.h"

using namespace tavrin::effect;

namespace effect_curserain_test {

class CurseRain : public flight_testing::flight_test {
protected:
    // A rain the registry only unregisters at its end, so its count can be
    // read afterwards.
    efEffect::CCurseRain* make(float scale) {
        const float p[3] = {1.0f, 0.0f, -2.0f};
        auto* const rain = new efEffect::CCurseRain(runtime, p, scale);
        rain->flags |= CEffect::kKeep;
        return rain;
    }
};

// At 1/60 s steps the rain is alive until its time reaches 2 s, and ends in
// that step with the 700th drop; the scale changes nothing of the timing.
TEST_F(CurseRain, EndsWithTheSevenHundredthDropAtTwoSeconds) {
    for (const float scale : {1.0f, 0.0f}) {
        efEffect::CCurseRain* const rain = make(scale);
        step(0.0);
        int steps = 0;
        double before = 0.0;
        while (alive(rain) && steps < 1000) {
            before = rain->time;
            step(1.0 / 60.0);
            ++steps;
        }
        EXPECT_EQ(rain->dropCount, 700) << scale;
        EXPECT_LT(before, 2.0) << scale;
        // 120 steps of 1/60 s fall a hair short of 2 s; the 121st ends it.
        EXPECT_EQ(steps, 121) << scale;
        EXPECT_NEAR(rain->time, 2.0, 1.0 / 60.0 + 1e-9) << scale;
        delete rain;
        ClearAllEffects(runtime);
    }
}

// One step of 2.5 s makes the 700 drops and ends the rain at once; the
// rest of the step's drops are not made.
TEST_F(CurseRain, OneLongStepMakesSevenHundredDropsAndEnds) {
    efEffect::CCurseRain* const rain = make(1.0f);
    step(0.0);
    EXPECT_TRUE(rain->Update(0.0));
    rain->time = 2.5;
    EXPECT_FALSE(rain->Update(2.5));
    EXPECT_EQ(rain->dropCount, 700);
    EXPECT_EQ(primitives("hit2").size(), 700u);
    delete rain;
}

// Scale 0: every drop, ripple and droplet is of size 0 and nothing is NaN.
TEST_F(CurseRain, ScaleZeroGivesZeroSizedFiniteDrops) {
    efEffect::CCurseRain* const rain = make(0.0f);
    step(0.0);
    rain->time = 0.1;
    EXPECT_TRUE(rain->Update(0.1));
    EXPECT_EQ(rain->dropCount, 35);
    for (const char* key : {"hit2", "wind_00", "ball_03"}) {
        const auto made = keyed(key);
        EXPECT_FALSE(made.empty()) << key;
        for (CBillboard* b : made) {
            EXPECT_TRUE(finite(b->base)) << key;
            EXPECT_EQ(b->base.size[0], 0.0f) << key;
            EXPECT_EQ(b->base.size[1], 0.0f) << key;
        }
    }
    delete rain;
}

// A drop's streak falls 30 units along the tilt onto its landing point,
// reaching it at the end of its life; the splash starts then.
TEST_F(CurseRain, ADropReachesItsLandingPointAtItsLifesEnd) {
    const float q[3] = {3.0f, 0.5f, -1.0f};
    SpawnCurseDrop(runtime, q, 30.0f, 10.0f, 4.3982297f, 0.75, 0.25);
    const auto streaks = primitives("hit2");
    ASSERT_EQ(streaks.size(), 1u);
    CPrimitive* const streak = streaks[0];
    EXPECT_EQ(streak->category, 2);
    EXPECT_EQ(streak->time, -0.25);
    EXPECT_EQ(streak->mode, 1);
    EXPECT_EQ(streak->face_camera, 1);
    EXPECT_NEAR(streak->axis[0], -std::cos(4.3982297f), 1e-6f);
    EXPECT_NEAR(streak->axis[1], -std::sin(4.3982297f), 1e-6f);
    // The start lies up the slope (the tilt's sine is negative).
    EXPECT_GT(streak->base.position[1], q[1] + 20.0f);
    float landed[3];
    EvaluateTrack(landed, streak->base.position, 0.75, streak->position_track, 0.75);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(landed[i], q[i], 1e-5f) << i;
    EXPECT_EQ(keyed("wind_00").size(), 6u);
    EXPECT_EQ(keyed("ball_03").size(), 4u);
    for (const char* key : {"wind_00", "ball_03"}) {
        for (CBillboard* b : keyed(key))
            EXPECT_EQ(b->time, -(0.75 + 0.25)) << key;
    }
    const auto pillars = models();
    ASSERT_EQ(pillars.size(), 4u);
    for (CEffectModel* m : pillars)
        EXPECT_NEAR(m->time, -1.0, 1e-12);
}

// The rain's sounds: one at once and the rest delayed; the rain itself is
// made first.
TEST_F(CurseRain, SpawnMakesTheRainAndPlaysItsFirstSound) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    efEffect::CCurseRain* const rain = SpawnCurseRain(runtime, p, 2.0f);
    ASSERT_NE(rain, nullptr);
    EXPECT_TRUE(alive(rain));
    EXPECT_EQ(rain->scale, 2.0f);
    EXPECT_EQ(rain->dropCount, 0);
    EXPECT_EQ(heard(u"ef940"), 1);
    EXPECT_EQ(heard(u"ef077"), 1);
    EXPECT_EQ(heard(u"ef703"), 0);
}

}  // namespace effect_curserain_test
