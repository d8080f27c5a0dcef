// The downer: streaks per 0.015 s, several in a long step, exactly sixty,
// false in the step of the sixtieth; its streaks' fall and stretch; a new
// position for later streaks only; its numbers and the falling crosses.

#include <cmath>

#include <gtest/gtest.h>

#include "effect/catalogue/poison/downer.h"
#include "effect/catalogue/poison/poison_fixture.h"
#include "effect/runtime/billboard_kinds.h"

using namespace tavrin::effect;

namespace effect_downer_test {

class EffectDowner : public poison_testing::poison_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    std::size_t streaks() const { return billboards(2).size(); }
};

TEST_F(EffectDowner, TenthSecondStepsMakeSixOrSevenAndSixtyInAll) {
    auto* const downer = new efEffect::CDowner(runtime, kAt, 3.0f, 2.0f, 0xC8969632u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef064", u"ef098"}));
    step(0.0);
    EXPECT_EQ(streaks(), 0u);
    std::size_t before = 0;
    int steps = 0;
    while (alive(downer)) {
        step(0.1);
        ++steps;
        const std::size_t made = streaks() - before;
        before = streaks();
        if (alive(downer)) {
            EXPECT_TRUE(made == 6u || made == 7u) << made;
        } else {
            EXPECT_LE(made, 7u);
        }
        ASSERT_LT(steps, 20);
    }
    EXPECT_EQ(before, 60u);
    EXPECT_GE(steps, 9);
    EXPECT_LE(steps, 10);
}

// At 1/60 s per step the sixtieth streak falls due in step 54 (60 × 0.015 =
// 0.9 s = 54 steps).
TEST_F(EffectDowner, AtOneSixtiethTheSixtiethFallsInStepFiftyFour) {
    auto* const downer = new efEffect::CDowner(runtime, kAt, 3.0f, 2.0f, 0xC8969632u);
    step(0.0);
    int steps = 0;
    std::size_t made = 0;  // the first streaks have gone by the end
    while (alive(downer) && steps < 100) {
        step(1.0 / 60.0);
        ++steps;
        made += fresh("ball_02").size();
    }
    EXPECT_EQ(steps, 54);
    EXPECT_EQ(made, 60u);
}

// A streak: size (0.4 s, 2 s) with s = (0.4 + 0.4 u) B, from (3 + 0.5 u) A
// above to (1 + 0.5 u) A below, narrowing to three quarters of its radius,
// stretched along its fall and turned to the camera.
TEST_F(EffectDowner, AStreakFallsAlongItsAxis) {
    mix_seed();
    auto* const downer = new efEffect::CDowner(runtime, kAt, 3.0f, 2.0f, 0xC8643296u);
    downer->time = 0.01;
    RandomState128 replay = runtime.random;
    downer->Update(0.0);
    downer->time = 0.015;
    downer->Update(0.005);
    const float s = (0.4f + 0.4f * RandomFloatRange({0.0f, 1.0f}, replay)) * 2.0f;
    const float g = 0.3f + 0.7f * RandomFloatRange({0.0f, 1.0f}, replay);
    const float theta = 6.2831855f * RandomFloatRange({0.0f, 1.0f}, replay);
    const float c = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float y0 = 2.0f + (3.0f + 0.5f * RandomFloatRange({0.0f, 1.0f}, replay)) * 3.0f;
    const float y1 = 2.0f - (1.0f + 0.5f * RandomFloatRange({0.0f, 1.0f}, replay)) * 3.0f;
    const auto made = billboards(2);
    ASSERT_EQ(made.size(), 1u);
    const auto* p = dynamic_cast<const CPrimitive*>(made[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->base.size[0], 0.4f * s);
    EXPECT_EQ(p->base.size[1], 2.0f * s);
    EXPECT_EQ(p->base.position[0], 1.0f + g * 2.0f * c);
    EXPECT_EQ(p->base.position[1], y0);
    EXPECT_EQ(p->position_track.first[0], 1.0f + 0.75f * g * 2.0f * c);
    EXPECT_EQ(p->position_track.first[1], y1);
    EXPECT_EQ(p->mode, 1);
    EXPECT_EQ(p->face_camera, 1);
    EXPECT_NEAR(
        std::sqrt(p->axis[0] * p->axis[0] + p->axis[1] * p->axis[1] + p->axis[2] * p->axis[2]),
        1.0f, 1e-6f);
    EXPECT_LT(p->axis[1], 0.0f);
    EXPECT_DOUBLE_EQ(p->lifetime, 0.8);
    EXPECT_EQ(runtime.random, replay);
}

// SetPosition: streaks already falling keep their paths, later ones pour
// onto the new point.
TEST_F(EffectDowner, ANewPositionMovesOnlyLaterStreaks) {
    auto* const downer = new efEffect::CDowner(runtime, kAt, 3.0f, 0.0f, 0xC8969632u);
    step(0.0);
    step(0.03);
    const auto first = billboards(2);
    ASSERT_EQ(first.size(), 2u);
    const float moved[3] = {50.0f, 2.0f, 3.0f};
    downer->SetPosition(moved);
    step(0.03);
    const auto all = billboards(2);
    ASSERT_EQ(all.size(), 4u);
    for (const CBillboard* b : all) {
        const bool old = b == first[0] || b == first[1];
        EXPECT_EQ(b->base.position[0], old ? 1.0f : 50.0f);
        EXPECT_EQ(b->position_track.first[0], old ? 1.0f : 50.0f);
    }
}

// The numbers: height factor 3 and spread s + 1 in their colours.
TEST_F(EffectDowner, ItsNumbersPourInTheirColours) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colour;
    };
    const row_t rows[] = {{38, 0xC8969632u},  {357, 0xC8643296u}, {39, 0xC8C83232u},
                          {355, 0xC8C83232u}, {40, 0xC8C86432u},  {356, 0xC8C86432u}};
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        spawn(request_of(row.number, 2.0f));
        const auto downers = effects_of<efEffect::CDowner>();
        ASSERT_EQ(downers.size(), 1u) << row.number;
        EXPECT_EQ(downers[0]->colour, row.colour) << row.number;
        EXPECT_EQ(downers[0]->heightFactor, 3.0f);
        EXPECT_EQ(downers[0]->spread, 3.0f);
    }
}

// Forty crosses 0.02 s apart running down, and a blue downer made at once.
TEST_F(EffectDowner, TheCrossDownerRunsCrossesDownAndPoursAtOnce) {
    spawn(request_of(391, 2.0f));
    const auto crosses = keyed("cross_01");
    ASSERT_EQ(crosses.size(), 40u);
    for (std::size_t i = 0; i < crosses.size(); ++i) {
        EXPECT_DOUBLE_EQ(crosses[i]->time, -0.02 * static_cast<double>(i));
        EXPECT_EQ(crosses[i]->base.rotation, 0.7853982f);
        EXPECT_EQ(crosses[i]->base.colour, 0xB46464C8u);
        EXPECT_EQ(crosses[i]->depth_test, 0);
    }
    EXPECT_GT(crosses[0]->base.position[1], crosses[39]->base.position[1]);
    const auto downers = effects_of<efEffect::CDowner>();
    ASSERT_EQ(downers.size(), 1u);
    EXPECT_EQ(downers[0]->colour, 0xC86464C8u);
}

}  // namespace effect_downer_test
