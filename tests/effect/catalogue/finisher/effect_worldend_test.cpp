// The world end on its doubled clock: motes and streaks while the previous
// clock is below 3, the orbs at 0.5 and stage 1 at 1.0, the contracting
// rings at 3.8, 4.0 and 4.2, the burst at 4.5, the screen fade at 5.5 and
// the end at 6.5 (3.25 s); every mark a long step passes fires in it.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "effect/catalogue/finisher/finisher_fixture.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using finisher_testing::kAt;

namespace effect_worldend_test {

class EffectWorldEnd : public finisher_testing::finisher_test {
protected:
    efEffect::CWorldEnd* make(std::uint32_t glow = 0xA0D2F0u, std::uint32_t fade = 0xFFFFFFu) {
        auto* const end = new efEffect::CWorldEnd(runtime, kAt, glow, fade, 1.5f);
        step(0.0);
        fresh_of("ball_02");
        fresh_of("ball_03");
        fresh_of("ring00");
        fresh_of("circle_17");
        fresh_sounds();
        return end;
    }

    std::size_t rings() const {
        std::size_t n = 0;
        for (CEffectModel* m : models())
            n += texture_key(m->texture.get()) == "effect06" ? 1 : 0;
        return n;
    }
};

}  // namespace effect_worldend_test

using namespace effect_worldend_test;

TEST_F(EffectWorldEnd, TheConstructorPlaysTwoSounds) {
    new efEffect::CWorldEnd(runtime, kAt, 0xA0D2F0u, 0xFFFFFFu, 1.5f);
    EXPECT_EQ(fresh_sounds(), (std::vector<std::u16string>{u"ef075", u"ef104"}));
}

// At 60 steps a second the clock reaches 6.5 after 3.25 s.
TEST_F(EffectWorldEnd, EndsAtSixAndAHalfOnItsOwnClock) {
    auto* const end = make();
    const double seconds = run_out(end, 1.0 / 60.0);
    EXPECT_NEAR(seconds, 3.25, 1.0 / 60.0 + 1e-9);
    EXPECT_FALSE(alive(end));
}

TEST_F(EffectWorldEnd, NoMotesOrStreaksOnceThePreviousClockReachesThree) {
    auto* const end = make();
    // Up to T 1.2: motes and, from stage 1, streaks.
    for (int i = 0; i < 36; ++i)
        step(1.0 / 60.0);
    EXPECT_EQ(end->stage, 1);
    EXPECT_FALSE(fresh_of("ball_02").empty());
    // From T' = 3 on to just before the burst: nothing new of "ball_02".
    end->time = 3.0;
    for (int i = 0; i < 35; ++i) {
        step(1.0 / 60.0);
        ASSERT_TRUE(fresh_of("ball_02").empty()) << end->time;
    }
    EXPECT_LT(end->time, 4.5);
}

TEST_F(EffectWorldEnd, TheOrbsAndTheStageComeAtTheirMarks) {
    auto* const end = make();
    step_from(end, 0.3, 0.15);  // (0.3, 0.6]
    EXPECT_EQ(fresh_of("ball_03").size(), 2u);
    EXPECT_EQ(end->stage, 0);
    step_from(end, 0.5, 0.25);  // (0.5, 1.0]: stage 1 and its streaks at once
    EXPECT_EQ(end->stage, 1);
    EXPECT_EQ(fresh_sounds(), (std::vector<std::u16string>{u"ef104"}));
    // The 0.3 emissions of (0.5, 1.0]: 0.6 and 0.9, two streaks each; plus
    // the motes.
    std::size_t streaks = 0;
    for (CBillboard* b : fresh_of("ball_02"))
        streaks += b->base.pivot[1] == -1.0f ? 1 : 0;
    EXPECT_EQ(streaks, 4u);
}

// At 60 steps a second the clock is 0.49999999999999994 after sixteen
// steps; the seventeenth passes 0.5 and makes the orbs.
TEST_F(EffectWorldEnd, TheOrbsComeAtSixtyStepsASecond) {
    auto* const end = make();
    std::size_t orbs = 0;
    while (end->time < 0.7) {
        step(1.0 / 60.0);
        orbs += fresh_of("ball_03").size();
    }
    EXPECT_EQ(orbs, 2u);
}

TEST_F(EffectWorldEnd, StreaksTurnOppositeWaysAndGrowFromTheirFoot) {
    auto* const end = make();
    end->stage = 1;
    step_from(end, 1.0, 0.15);  // (1.0, 1.3]: one period, two streaks
    std::vector<CBillboard*> streaks;
    for (CBillboard* b : fresh_of("ball_02")) {
        if (b->base.pivot[1] == -1.0f)
            streaks.push_back(b);
    }
    ASSERT_EQ(streaks.size(), 2u);
    EXPECT_FLOAT_EQ(streaks[0]->rotation_track.first[0], -3.1415927f);
    EXPECT_FLOAT_EQ(streaks[1]->rotation_track.first[0], 3.1415927f);
    const auto k = static_cast<float>(((end->time - 1.0) / 6.0 + 1.5) * 2.5);
    for (CBillboard* b : streaks) {
        EXPECT_FLOAT_EQ(b->base.position[1], kAt[1] - 3.0f);
        const float w = b->base.size[0] / 0.5f;
        EXPECT_GE(w, 0.9f * k - 1e-4f);
        EXPECT_LE(w, 1.1f * k + 1e-4f);
        EXPECT_FLOAT_EQ(b->size_track.first[1], 5.0f * w);
        EXPECT_EQ(b->depth_test, 0);
        EXPECT_EQ(b->category, 2);
    }
}

// The marks of the second phase: each mark a step passes fires in it, in
// order, even in a step that still began in the gathering.
TEST_F(EffectWorldEnd, EveryMarkPassedFiresOnceInOrder) {
    struct row_t {
        double from, to;  // the doubled clock's (T', T]
        std::size_t rings;
        bool burst, fade;
        std::vector<std::u16string> sounds;
    };
    const row_t rows[] = {
        {3.7, 3.9, 1, false, false, {u"ef082"}},
        {4.1, 4.6, 1, true, false, {u"ef082"}},
        {2.9, 3.9, 1, false, false, {u"ef082"}},
        // The repeat guard lets one "ef082" of the step be heard.
        {3.0, 6.0, 3, true, true, {u"ef082"}},
        {4.6, 5.4, 0, false, false, {}},
        {5.4, 5.6, 0, false, true, {}},
    };
    for (const row_t& r : rows) {
        ClearAllEffects(runtime);
        auto* const end = make();
        const std::size_t before = rings();
        step_from(end, r.from, (r.to - r.from) / 2.0);
        EXPECT_EQ(rings() - before, r.rings) << r.from;
        EXPECT_EQ(!fresh_of("circle_17").empty(), r.burst) << r.from;
        EXPECT_EQ(!effects_of<efEffect::CScreenFade>().empty(), r.fade) << r.from;
        EXPECT_EQ(fresh_sounds(), r.sounds) << r.from;
        // A mark fired keeps the effect alive for one more step at least.
        EXPECT_TRUE(alive(end)) << r.from;
    }
}

// The contracting ring: a 32-segment band from 0.3 to 1.0 in the glow,
// scaled to (40 s, 0, 40 s) and shrinking to nothing.
TEST_F(EffectWorldEnd, TheRingContractsInTheGlow) {
    auto* const end = make(0x141450u, 0u);
    step_from(end, 3.7, 0.1);
    const auto bands = models();
    ASSERT_EQ(bands.size(), 1u);
    const CEffectModel& band = *bands[0];
    EXPECT_EQ(band.base.first_colour, 0xFF141450u);
    EXPECT_EQ(band.base.last_colour, 0x00141450u);
    EXPECT_FLOAT_EQ(band.base.scale[0], 60.0f);
    EXPECT_EQ(band.base.scale[1], 0.0f);
    EXPECT_EQ(band.lifetime, 0.5);
    EXPECT_EQ(band.category, 2);
    EXPECT_EQ(band.face_camera, 1);
    EXPECT_EQ(band.depth_test, 0);
    EXPECT_EQ(band.scale_track.function, &TrackLerp3);
    EXPECT_EQ(band.scale_track.first, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

// With the fade colour 0 the fade is opaque black and the flash ring
// (0x64, black).
TEST_F(EffectWorldEnd, AFadeColourOfZeroIsOpaqueBlack) {
    auto* const end = make(0x141450u, 0u);
    step_from(end, 4.4, 0.6);  // passes 4.5 and 5.5
    const auto rings00 = fresh_of("ring00");
    ASSERT_EQ(rings00.size(), 1u);
    EXPECT_EQ(rings00[0]->base.colour, 0x64000000u);
    const auto fades = effects_of<efEffect::CScreenFade>();
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0]->colour, 0xFF000000u);
    EXPECT_EQ(fades[0]->duration, 1.5);
}

// The burst: two flat flashes and two orbs a second late, a growing orb
// 0.1 s late, the circle and ring flashes and "ef933" 0.1 s late.
TEST_F(EffectWorldEnd, TheBurstIsLateByItsDelays) {
    auto* const end = make();
    step_from(end, 4.4, 0.06);
    const auto flashes = fresh_of("ball_02");
    ASSERT_EQ(flashes.size(), 2u);
    for (CBillboard* b : flashes) {
        EXPECT_EQ(b->time, -1.0);
        EXPECT_FLOAT_EQ(b->base.size[0], 180.0f);
        EXPECT_EQ(b->base.colour, 0xFFA0D2F0u);
    }
    EXPECT_FLOAT_EQ(flashes[0]->base.size[1], 1.5f);
    EXPECT_FLOAT_EQ(flashes[1]->base.size[1], 6.0f);
    const auto orbs = fresh_of("ball_03");
    ASSERT_EQ(orbs.size(), 3u);
    EXPECT_EQ(orbs[0]->time, -1.0);
    EXPECT_EQ(orbs[1]->time, -1.0);
    EXPECT_EQ(orbs[2]->time, -0.1);
    EXPECT_FLOAT_EQ(orbs[2]->size_track.first[0], 45.0f);
    EXPECT_EQ(fresh_of("circle_17").size(), 1u);
    EXPECT_EQ(fresh_of("ring00")[0]->base.colour, 0x64FFFFFFu);
    EXPECT_TRUE(fresh_sounds().empty());
    EXPECT_EQ(delayed(u"ef933"), (std::vector<double>{-0.1}));
}

// 419 and 420 in their colours at size 1.5.
TEST_F(EffectWorldEnd, NumbersPassTheirColours) {
    struct row_t {
        std::int32_t number;
        std::uint32_t glow, fade;
    };
    for (const row_t& r : {row_t{419, 0xA0D2F0u, 0xFFFFFFu}, row_t{420, 0x141450u, 0u}}) {
        ClearAllEffects(runtime);
        spawn(request_of(r.number, 3.0f));
        const auto made = effects_of<efEffect::CWorldEnd>();
        ASSERT_EQ(made.size(), 1u) << r.number;
        EXPECT_EQ(made[0]->glow, r.glow);
        EXPECT_EQ(made[0]->fade, r.fade);
        EXPECT_EQ(made[0]->size, 1.5f);
        EXPECT_EQ(made[0]->centre[2], kAt[2]);
    }
}

TEST_F(EffectWorldEnd, NoPieceTakesANaN) {
    auto* const end = make();
    for (int i = 0; i < 120 && alive(end); ++i) {
        step(1.0 / 60.0);
        for (CBillboard* b : all_billboards())
            ASSERT_TRUE(finite(b->current)) << end->time;
    }
}
