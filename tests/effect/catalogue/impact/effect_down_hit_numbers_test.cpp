// The impact numbers through the factory: 553 the blow along the angle at
// size 15 whatever the scale, 555 the ground spark burst, 610 the hit
// flash with a small downward blow that ends at once, 635 the ring burst;
// none hands back an effect.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/impact/impact_fixture.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"

using namespace tavrin::effect;

namespace effect_down_hit_numbers_test {

class EffectDownHitNumbers : public impact_testing::impact_test {
protected:
    static EffectRequest request_of(std::int32_t number, float scale) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 1.0f;
        request.position[1] = 0.5f;
        request.position[2] = -2.0f;
        request.rotation[0] = 0.6f;
        request.scale[0] = scale;
        return request;
    }
};

}  // namespace effect_down_hit_numbers_test

using namespace effect_down_hit_numbers_test;

TEST_F(EffectDownHitNumbers, NoneHandsBackAnEffect) {
    for (const std::int32_t number : {553, 555, 610, 635}) {
        EXPECT_TRUE(HasEffectCase(number)) << number;
        EXPECT_FALSE(ReturnsEffect(number)) << number;
        EffectHandle handle = SpawnEffect(runtime, request_of(number, 2.0f));
        EXPECT_FALSE(handle) << number;
        ClearAllEffects(runtime);
    }
}

TEST_F(EffectDownHitNumbers, FiveFiftyThreeBlowsAlongTheAngleAtSizeFifteen) {
    EffectHandle handle = SpawnEffect(runtime, request_of(553, 3.0f));
    const std::vector<efEffect::CDirImpact*> blows = effects_of<efEffect::CDirImpact>();
    ASSERT_EQ(blows.size(), 1u);
    EXPECT_EQ(blows[0]->size, 15.0f);
    EXPECT_FLOAT_EQ(blows[0]->direction[0], std::sin(0.6f));
    EXPECT_EQ(blows[0]->direction[1], 0.0f);
    EXPECT_FLOAT_EQ(blows[0]->direction[2], std::cos(0.6f));
    EXPECT_EQ(blows[0]->position[2], -2.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef044"}));
}

TEST_F(EffectDownHitNumbers, FiveFiftyFiveThrowsSparksOffTheGround) {
    EffectHandle handle = SpawnEffect(runtime, request_of(555, 2.0f));
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef061", u"sb006", u"sb023"}));
    EXPECT_EQ(keyed("hit1").size(), 2u);
    EXPECT_EQ(keyed("ball_02").size(), 32u);
}

// Scale 4: a blow of size 2 with three sounds, gone after its first
// update.
TEST_F(EffectDownHitNumbers, SixTenMakesASmallBlowThatEndsAtOnce) {
    EffectHandle handle = SpawnEffect(runtime, request_of(610, 4.0f));
    const std::vector<efEffect::CDownHitEx*> blows = effects_of<efEffect::CDownHitEx>();
    ASSERT_EQ(blows.size(), 1u);
    EXPECT_EQ(blows[0]->size, 2.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef060", u"ef061"}));
    const efEffect::CDownHitEx* const blow = blows[0];
    step(0.0);
    EXPECT_FALSE(alive(blow));
}

// Scale 0 works as 6: a central blow of size 3 that makes streaks.
TEST_F(EffectDownHitNumbers, SixThirtyFiveAtScaleZeroIsTheRingBurstOfSizeSix) {
    EffectHandle handle = SpawnEffect(runtime, request_of(635, 0.0f));
    const std::vector<efEffect::CDownHitEx*> blows = effects_of<efEffect::CDownHitEx>();
    ASSERT_EQ(blows.size(), 1u);
    EXPECT_EQ(blows[0]->size, 3.0f);
    EXPECT_EQ(keyed("circle_11").size(), 50u);
    step(0.0);
    step(1.0 / 64.0);
    EXPECT_TRUE(alive(blows[0]));
    EXPECT_FALSE(billboards(2).empty());
}
