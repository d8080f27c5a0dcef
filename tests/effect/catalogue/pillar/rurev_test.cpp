// The small lightning pillar: its children with and without a delay, its
// shells counted after each, its colour variants and its beam at size 0.

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/pillar/pillar_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_sound.h"

using namespace tavrin::effect;

namespace rurev_test {

class Rurev : public pillar_testing::pillar_test {
protected:
    const float p_[3] = {1.0f, 0.0f, -1.0f};
};

// Delay 0: no glow, every child and sound at once.
TEST_F(Rurev, NoDelayNoGlowAllAtOnce) {
    new efEffect::CRurevSkill7(runtime, p_, 4.0f, true, 0.0);
    EXPECT_EQ(keyed("ball_02").size(), 3u);  // the ground discs only
    EXPECT_EQ(keyed("beam_00").size(), 1u);
    ASSERT_EQ(bolts().size(), 4u);
    for (CBillboard* b : all_billboards()) {
        EXPECT_EQ(b->time, 0.0);
        EXPECT_EQ(b->depth_test, 0);
    }
    for (CLightningVolt* bolt : bolts()) {
        EXPECT_EQ(bolt->time, 0.0);
        EXPECT_EQ(bolt->depth_test, 0);
        EXPECT_FLOAT_EQ(bolt->start[1] - bolt->end[1], 40.0f);
    }
    EXPECT_FLOAT_EQ(bolts()[0]->end[0], 2.0f);  // r = s / 4
    EXPECT_FLOAT_EQ(bolts()[3]->end[2], -2.0f);
    EXPECT_EQ(sounds.size(), 6u);
    EXPECT_TRUE(effects_of<CSoundEffect>().empty());
}

// A delay holds every child and sound back and shows the glow meanwhile.
TEST_F(Rurev, DelayHoldsChildrenAndShowsTheGlow) {
    new efEffect::CRurevSkill7(runtime, p_, 4.0f, false, 0.5);
    std::size_t glows = 0;
    for (CBillboard* b : keyed("ball_02")) {
        if (b->lifetime == 1.5) {
            ++glows;
            EXPECT_EQ(b->time, 0.0);
            EXPECT_FLOAT_EQ(b->alpha_track.first[0], 0.5f / 1.5f);
            EXPECT_FLOAT_EQ(b->alpha_track.second[0], 1.0f / 1.5f);
        } else {
            EXPECT_EQ(b->time, -0.5);
        }
    }
    EXPECT_EQ(glows, 1u);
    for (CLightningVolt* bolt : bolts())
        EXPECT_EQ(bolt->time, -0.5);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(effects_of<CSoundEffect>().size(), 6u);
}

// A step from 0 to 0.35 makes three shells; the ninth ends it, and no
// step makes a tenth.
TEST_F(Rurev, ShellsCountedAfterEach) {
    auto* const pillar = new efEffect::CRurevSkill7(runtime, p_, 2.0f, true, 0.0);
    step(0.0);
    step(0.35);
    EXPECT_EQ(models_of("effect09").size(), 3u);
    EXPECT_EQ(pillar->shellCount, 3u);
    step(5.0);
    EXPECT_FALSE(alive(pillar));
    EXPECT_EQ(models_of("effect09").size(), 9u);

    ClearAllEffects(runtime);
    auto* const second = new efEffect::CRurevSkill7(runtime, p_, 2.0f, true, 0.0);
    step(0.0);
    step(0.85);
    EXPECT_EQ(second->shellCount, 8u);
    step(0.05);
    EXPECT_FALSE(alive(second));  // the ninth at 0.9
}

// Variant false loads "thunder_04"; true keeps the bolt's own texture.
TEST_F(Rurev, VariantChoosesTheBoltTexture) {
    new efEffect::CRurevSkill7(runtime, p_, 2.0f, false, 0.0);
    for (CLightningVolt* bolt : bolts())
        EXPECT_EQ(bolt_key(*bolt), "thunder_04");
    EXPECT_EQ(keyed("beam_02").size(), 1u);
    ClearAllEffects(runtime);
    new efEffect::CRurevSkill7(runtime, p_, 2.0f, true, 0.0);
    for (CLightningVolt* bolt : bolts())
        EXPECT_EQ(bolt_key(*bolt), "none");
    step(0.0);
    for (CLightningVolt* bolt : bolts())
        EXPECT_EQ(bolt_key(*bolt), "thunder_00");
}

// Size 0: no beam of no width and infinite texture height.
TEST_F(Rurev, SizeZeroMakesNoBeam) {
    new efEffect::CRurevSkill7(runtime, p_, 0.0f, true, 0.0);
    EXPECT_TRUE(keyed("beam_00").empty());
    for (CBillboard* b : all_billboards()) {
        for (float v : b->base.uv)
            EXPECT_TRUE(std::isfinite(v));
    }
}

// 344: p1 late, its children with it; a NaN or infinite p1 reads as 0.
TEST_F(Rurev, Number344DelaysByP1AndReadsNaNAsNone) {
    struct row_t {
        float p1;
        double late;
    };
    const row_t rows[] = {{0.25f, 0.25},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0},
                          {std::numeric_limits<float>::infinity(), 0.0}};
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        auto request = request_of(344, 2.0f);
        request.set_param1(row.p1);
        spawn(request);
        const auto pillars = effects_of<efEffect::CRurevSkill7>();
        ASSERT_EQ(pillars.size(), 1u);
        EXPECT_EQ(pillars[0]->time, -row.late) << row.p1;
        EXPECT_FLOAT_EQ(pillars[0]->size, 3.5f);
        EXPECT_FALSE(pillars[0]->variant);
        for (CLightningVolt* bolt : bolts())
            EXPECT_EQ(bolt->time, -row.late) << row.p1;
    }
}

TEST_F(Rurev, NumbersAreWired) {
    struct row_t {
        std::int32_t number;
        std::size_t pillars;
    };
    for (const row_t row : {row_t{196, 1}, row_t{463, 8}, row_t{634, 6}}) {
        ClearAllEffects(runtime);
        spawn(request_of(row.number, 2.0f));
        EXPECT_EQ(effects_of<efEffect::CRurevSkill7>().size(), row.pillars) << row.number;
    }
    // 634 at scale 0 takes 6.
    ClearAllEffects(runtime);
    spawn(request_of(634, 0.0f));
    const auto pillars = effects_of<efEffect::CRurevSkill7>();
    ASSERT_EQ(pillars.size(), 6u);
    EXPECT_FLOAT_EQ(pillars[5]->size, 9.0f);
}

}  // namespace rurev_test
