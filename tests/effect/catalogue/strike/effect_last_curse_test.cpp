// The last curse on its doubled clock: motes only while the step starts
// before 3.0, the orbs at 0.5, "ef104" at 1.0 and 2.0, three contracting
// rings with "ef082", the burst at 4.5, the fade at 5.5 and the end at 6.5
// (3.25 s); a long step still makes every mark it crosses. Number 221.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/catalogue/strike/strike_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_fade.h"

using namespace tavrin::effect;

namespace effect_last_curse_test {

class EffectLastCurse : public strike_testing::strike_test {
protected:
    static constexpr float kCentre[3] = {1.0f, 2.0f, 3.0f};

    // The motes made since the last call: "ball_02" in layer 2 living 0.8
    // to 1.0 s with their foot at the centre.
    std::size_t new_motes() {
        std::size_t n = 0;
        for (CBillboard* b : new_of("ball_02"))
            n += b->lifetime < 1.0 + 1e-9 && b->base.pivot[1] == 0.0f && b->base.size[0] > 0.0f &&
                 b->base.size[0] == b->base.size[1];
        return n;
    }
};

TEST_F(EffectLastCurse, EachMarkOnceOnTheDoubledClock) {
    mix_seed();
    auto* curse = new efEffect::CLastCurse(runtime, kCentre, 1.0f);
    step(0.0);
    new_motes();
    // Game steps of 1/64 s: the curse's clock moves 1/32 per step.
    const double dt = 1.0 / 64.0;
    int steps = 0;
    std::size_t orbs = 0;
    int orbStep = 0;
    int fadeStep = 0;
    int burstStep = 0;
    std::vector<int> ringSteps;
    std::vector<int> ef104Steps;
    while (alive(curse) && steps < 1000) {
        const double before = 2.0 * dt * steps;
        const std::size_t ringsBefore = models_of(0.5).size();
        const std::size_t soundsBefore = sounds.size();
        // Each ring's "ef082" comes 0.05 s after the last: inside the
        // runtime's repeat guard, which is emptied to hear every request.
        runtime.se_repeat_guard.clear();
        step(dt);
        ++steps;
        const double t = before + 2.0 * dt;
        if (alive(curse)) {
            EXPECT_EQ(curse->time, t);
        }
        const std::size_t motes = new_motes();
        if (before >= 3.0) {
            EXPECT_EQ(motes, 0u) << t;
        } else {
            EXPECT_EQ(motes,
                      static_cast<std::size_t>(std::trunc(t / 0.03) - std::trunc(before / 0.03)))
                << t;
        }
        for (CBillboard* b : new_of("ball_03")) {
            if (b->lifetime == 4.2) {
                ++orbs;
                orbStep = steps;
            }
        }
        for (std::size_t i = soundsBefore; i < sounds.size(); ++i) {
            if (sounds[i] == u"ef104")
                ef104Steps.push_back(steps);
            if (sounds[i] == u"ef929")
                burstStep = steps;
        }
        if (models_of(0.5).size() > ringsBefore)
            ringSteps.push_back(steps);
        if (fadeStep == 0 && !effects_of<efEffect::CScreenFade>().empty())
            fadeStep = steps;
    }
    // T = steps / 32: orbs in the step reaching 0.5 (16), "ef104" at 1.0
    // (32) and 2.0 (64), rings at 3.8, 3.9, 4.0 (122, 125, 128), the burst
    // at 4.5 (144), the fade at 5.5 (176), the end at 6.5 (208 steps, 3.25 s).
    EXPECT_EQ(orbs, 2u);
    EXPECT_EQ(orbStep, 16);
    EXPECT_EQ(ef104Steps, (std::vector<int>{32, 64}));
    EXPECT_EQ(ringSteps, (std::vector<int>{122, 125, 128}));
    EXPECT_EQ(count_of(u"ef082"), 3);
    EXPECT_EQ(burstStep, 144);
    EXPECT_EQ(count_of(u"ef078"), 1);
    EXPECT_EQ(count_of(u"ef079"), 1);
    EXPECT_EQ(fadeStep, 176);
    EXPECT_EQ(steps, 208);
    EXPECT_EQ(steps * dt, 3.25);
}

// At 60 steps a second the clock is 0.49999999999999994 after sixteen
// steps; the seventeenth passes 0.5 and makes the orbs.
TEST_F(EffectLastCurse, TheOrbsComeAtSixtyStepsASecond) {
    auto* curse = new efEffect::CLastCurse(runtime, kCentre, 1.0f);
    step(0.0);
    std::size_t orbs = 0;
    while (curse->time < 0.7) {
        step(1.0 / 60.0);
        for (CBillboard* b : new_of("ball_03"))
            orbs += b->lifetime == 4.2 ? 1 : 0;
    }
    EXPECT_EQ(orbs, 2u);
}

TEST_F(EffectLastCurse, RingsBurstAndFadeCarryTheirValues) {
    mix_seed();
    new efEffect::CLastCurse(runtime, kCentre, 0.5f);
    step(0.0);
    step(1.45);  // T 2.9
    sounds.clear();
    step(1.85);  // T 6.6: every later mark in one step, in order
    // The three rings' "ef082" in one step: the repeat guard starts it once.
    const std::vector<std::u16string> expected{u"ef082", u"ef929", u"ef078", u"ef079"};
    EXPECT_EQ(sounds, expected);
    EXPECT_TRUE(effects_of<efEffect::CLastCurse>().empty());
    const auto rings = models_of(0.5);
    ASSERT_EQ(rings.size(), 3u);
    for (CEffectModel* ring : rings) {
        EXPECT_EQ(ring->base.scale[0], 20.0f);
        EXPECT_EQ(ring->base.scale[1], 0.0f);
        EXPECT_EQ(ring->base.first_colour, 0xFF141450u);
        EXPECT_EQ(ring->base.last_colour, 0x00141450u);
        EXPECT_EQ(ring->face_camera, 1);
        EXPECT_EQ(ring->depth_test, 0);
        EXPECT_EQ(texture_key(ring->texture.get()), "effect06");
    }
    const auto explodes = effects_of<efEffect::CExplode>();
    ASSERT_EQ(explodes.size(), 1u);
    EXPECT_EQ(explodes[0]->position[1], 2.0f + 2.5f);
    EXPECT_EQ(explodes[0]->puffSize, 5.0f);
    EXPECT_EQ(explodes[0]->endRadius, 20.0f);
    EXPECT_EQ(explodes[0]->lifetime, 3.0);
    const auto fades = effects_of<efEffect::CScreenFade>();
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(keyed("circle_17").size(), 1u);
    EXPECT_EQ(keyed("ring00").size(), 1u);
    std::size_t flats = 0;
    for (CBillboard* b : keyed("ball_02"))
        flats += b->lifetime == 2.0 && b->base.size[0] == 60.0f;
    EXPECT_EQ(flats, 2u);
}

// Streaks in stage 1: 2 n(0.3), growing upward from below the centre.
TEST_F(EffectLastCurse, StreaksRiseInPairsFromStageOne) {
    mix_seed();
    auto* curse = new efEffect::CLastCurse(runtime, kCentre, 1.0f);
    step(0.0);
    step(0.25);  // T 0.5: stage 0 still
    EXPECT_EQ(curse->stage, 0);
    new_of("ball_02");
    step(0.25);  // T 1.0: stage 1 in this step, streaks for 0.6 and 0.9
    EXPECT_EQ(curse->stage, 1);
    std::size_t streaks = 0;
    for (CBillboard* b : new_of("ball_02")) {
        if (b->base.pivot[1] != -1.0f)
            continue;
        ++streaks;
        EXPECT_EQ(b->base.position[1], 0.0f);
        EXPECT_GE(b->lifetime, 1.0);
        EXPECT_LE(b->lifetime, 1.3);
        EXPECT_EQ(std::fabs(b->rotation_track.first[0]), 3.1415927f);
    }
    EXPECT_EQ(streaks, 4u);
}

TEST_F(EffectLastCurse, Number221BuildsItInPlaceWithItsSounds) {
    EffectRequest request;
    request.number = 221;
    for (int i = 0; i < 3; ++i)
        request.position[i] = kCentre[i];
    request.scale[0] = 15.0f;
    EXPECT_FALSE(static_cast<bool>(SpawnEffect(runtime, request)));
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef075", u"ef104"}));
    const auto curses = effects_of<efEffect::CLastCurse>();
    ASSERT_EQ(curses.size(), 1u);
    EXPECT_EQ(curses[0]->size, 1.5f);
    EXPECT_EQ(curses[0]->stage, 0);
    EXPECT_EQ(curses[0]->centre[2], 3.0f);
}

}  // namespace effect_last_curse_test
