// The blinding bursts: one at the first update, then one per step that
// passes a 0.1 s boundary however long the step, ten in all.

#include <gtest/gtest.h>

#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/poison/poison_fixture.h"
#include "effect/catalogue/shared/emitters.h"

using namespace tavrin::effect;

namespace effect_batblind_test {

class EffectBatBlind : public poison_testing::poison_test {};

// Each burst is a fountain of no bubbles: four smoke clouds.
TEST_F(EffectBatBlind, LongStepsMakeOneBurstEachAndTheTenthEndsIt) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    auto* const blind = new efEffect::CBatBlind(runtime, at, 2.0f, 0xA0C86432u);
    for (int update = 1; update <= 10; ++update) {
        ASSERT_TRUE(alive(blind)) << update;
        step(update == 1 ? 0.0 : 0.15);
        EXPECT_EQ(effects_of<efEffect::CSmoke>().size() % 4u, 0u);
        if (update < 10) {
            EXPECT_EQ(blind->bursts, update);
        }
    }
    EXPECT_FALSE(alive(blind));
}

// Short steps burst only when they pass a boundary.
TEST_F(EffectBatBlind, ShortStepsBurstAtTheBoundariesOnly) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    auto* const blind = new efEffect::CBatBlind(runtime, at, 2.0f, 0xA0C86432u);
    step(0.0);
    EXPECT_EQ(blind->bursts, 1);
    step(0.05);
    EXPECT_EQ(blind->bursts, 1);
    step(0.06);
    EXPECT_EQ(blind->bursts, 2);
    EXPECT_NEAR(run_out(blind, 0.05), 0.8, 0.051);
}

// 365 builds it in place with the scale, its colour and four sounds.
TEST_F(EffectBatBlind, ItsNumberBuildsItWithFourSounds) {
    spawn(request_of(365, 3.0f));
    const auto blinds = effects_of<efEffect::CBatBlind>();
    ASSERT_EQ(blinds.size(), 1u);
    EXPECT_EQ(blinds[0]->size, 3.0f);
    EXPECT_EQ(blinds[0]->colour, 0xA0C86432u);
    EXPECT_EQ(blinds[0]->category, 16);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef072", u"ef103", u"ef098", u"ef077b"}));
}

}  // namespace effect_batblind_test
