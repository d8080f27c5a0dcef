// The frying pan: it falls 40 units onto its target in 0.5 s, bursts as it
// lands and again 0.12 s later, then ends; one long step plays it all.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/volley/volley.h"
#include "effect/catalogue/volley/volley_fixture.h"
#include "effect/runtime/tracks.h"

namespace effect_morning_test {

using tavrin::effect::CBillboard;
using tavrin::effect::efEffect::CMorningShot;

class EffectMorning : public volley_testing::volley_test {
protected:
    static constexpr float kP[3] = {1.0f, 2.0f, 3.0f};

    const std::vector<std::u16string> kImpactSounds{u"sb005", u"sb001", u"sb000", u"sb006",
                                                    u"ef909", u"ef044", u"ef703"};
};

TEST_F(EffectMorning, ThePanFallsFortyUnitsOntoTheTargetInHalfASecond) {
    new CMorningShot(runtime, kP, 2.0f);
    const std::vector<CBillboard*> pans = keyed("frypan");
    ASSERT_EQ(pans.size(), 1u);
    CBillboard& pan = *pans[0];
    EXPECT_EQ(pan.category, 0);
    EXPECT_DOUBLE_EQ(pan.lifetime, 0.5);
    EXPECT_FLOAT_EQ(pan.base.position[1], 42.0f);
    EXPECT_FLOAT_EQ(pan.base.size[0], 2.0f);
    EXPECT_FLOAT_EQ(pan.base.size[1], 2.0f);
    EXPECT_EQ(pan.base.colour, 0xFFFFFFFFu);
    EXPECT_EQ(pan.position_track.function, tavrin::effect::TrackLerp3);
    at(pan, 0.25);
    EXPECT_FLOAT_EQ(pan.current.position[0], 1.0f);
    EXPECT_FLOAT_EQ(pan.current.position[1], 22.0f);
    at(pan, 0.4999999);
    EXPECT_NEAR(pan.current.position[1], 2.0f, 1e-4f);
}

TEST_F(EffectMorning, TheImpactPlaysInTheStepThatReachesHalfASecondAndTheEndAfterTheSecondBurst) {
    auto* const pan = new CMorningShot(runtime, kP, 1.0f);
    step(0.0);
    double t = 0.0;
    while (t + 0.1 < 0.5) {
        step(0.1);
        t += 0.1;
    }
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(keyed("circle_30").empty());
    step(0.1);  // over 0.5
    EXPECT_EQ(sounds, kImpactSounds);
    // Rings of 2.2 e and 2.6 e (e = 5 size), 0.05 s and 0.08 s apart.
    std::vector<CBillboard*> rings;
    for (CBillboard* b : keyed("circle_11")) {
        if (b->base.colour == 0x50644BC8u)
            rings.push_back(b);
    }
    ASSERT_EQ(rings.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rings[i]->time - rings[0]->time, -0.05 * i, 1e-12) << i;
    EXPECT_EQ(rings[0]->size_track.first[0], 11.0f);
    std::vector<CBillboard*> white;
    for (CBillboard* b : keyed("circle_04")) {
        if (b->base.colour == 0x50FFFFFFu)
            white.push_back(b);
    }
    ASSERT_EQ(white.size(), 2u);
    EXPECT_NEAR(white[1]->time - white[0]->time, -0.08, 1e-12);
    EXPECT_EQ(white[0]->size_track.first[0], 13.0f);
    // One burst: two "circle_30" rings of its impact rings.
    EXPECT_EQ(keyed("circle_30").size(), 2u);
    EXPECT_TRUE(alive(pan));
    step(0.1);
    EXPECT_EQ(keyed("circle_30").size(), 2u);
    EXPECT_TRUE(alive(pan));
    step(0.1);  // over 0.62: the burst again, and the end
    EXPECT_EQ(keyed("circle_30").size(), 4u);
    EXPECT_FALSE(alive(pan));
    EXPECT_EQ(sounds, kImpactSounds);
}

TEST_F(EffectMorning, OneStepOverBothMarksPlaysTheImpactAndBothBurstsAndEnds) {
    auto* const pan = new CMorningShot(runtime, kP, 1.0f);
    step(0.0);
    step(0.7);
    EXPECT_FALSE(alive(pan));
    EXPECT_EQ(sounds, kImpactSounds);
    // Each burst's first "circle_30" ring starts at once (its later ones
    // may already have lived out inside the long step).
    EXPECT_EQ(keyed_late("circle_30", 0.0).size(), 2u);
}

TEST_F(EffectMorning, NumberNinetyFiveDropsAPanOfSizeThreeOnThePosition) {
    spawn(request_of(95, 7.0f));
    const auto made = effects_of<CMorningShot>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FLOAT_EQ(made[0]->size, 3.0f);
    EXPECT_FLOAT_EQ(made[0]->position[0], 4.0f);
    EXPECT_FLOAT_EQ(made[0]->position[2], 6.0f);
    EXPECT_DOUBLE_EQ(made[0]->impactTime, 0.5);
    ASSERT_EQ(keyed("frypan").size(), 1u);
    EXPECT_FLOAT_EQ(keyed("frypan")[0]->base.size[0], 3.0f);
}

}  // namespace effect_morning_test
