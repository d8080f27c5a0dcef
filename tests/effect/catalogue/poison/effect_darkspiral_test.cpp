// The dark spiral in the screen plane: its arms from the full radius with
// no delay in to the point after the delay, the ground plane turned onto
// the viewing direction, the two late clouds; the ballistic puff; the
// spider-web burst and its sounds; the black and red poison.

#include <cmath>

#include <gtest/gtest.h>

#include "effect/catalogue/poison/downer.h"
#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/poison/poison_fixture.h"
#include "effect/runtime/effect_sound.h"

using namespace tavrin::effect;

namespace effect_darkspiral_test {

class EffectDarkSpiral : public poison_testing::poison_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    // The puff's offset from the spiral's point.
    static float distance(const CBillboard& b) {
        const float dx = b.base.position[0] - kAt[0];
        const float dy = b.base.position[1] - kAt[1];
        const float dz = b.base.position[2] - kAt[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

// Four puffs per step of the arms (black in 2, purple in 5, at P + L and P
// - L); puff 0 at radius R without delay, puff 199 near P 0.995 D late.
TEST_F(EffectDarkSpiral, ArmsStartAtTheRadiusAndReachThePointAfterTheDelay) {
    SpawnDarkSpiral(runtime, kAt, 3.0f, 12.0f, 6.2831855f, 0.9);
    const auto black = billboards(2);
    const auto purple = billboards(5);
    ASSERT_EQ(black.size(), 400u);
    ASSERT_EQ(purple.size(), 400u);
    for (const auto* arm : {&black, &purple}) {
        EXPECT_NEAR(distance(*(*arm)[0]), 12.0f, 1e-4f);
        EXPECT_NEAR(distance(*(*arm)[1]), 12.0f, 1e-4f);
        EXPECT_EQ((*arm)[0]->time, 0.0);
        EXPECT_NEAR((*arm)[398]->time, -0.995 * 0.9, 1e-7);
        EXPECT_NEAR(distance(*(*arm)[398]), 12.0f * 0.005f, 1e-4f);
    }
    EXPECT_EQ(black[0]->base.colour, 0xC8000000u);
    EXPECT_EQ(purple[0]->base.colour, 0x78643296u);
    // The arms lie in the plane facing the camera, which looks along +z.
    for (const CBillboard* b : black)
        EXPECT_NEAR(b->base.position[2], kAt[2], 1e-4f);
    const auto clouds = effects_of<efEffect::CBatPoison>();
    ASSERT_EQ(clouds.size(), 2u);
    EXPECT_DOUBLE_EQ(clouds[0]->time, -0.9);
    EXPECT_EQ(clouds[0]->bubbleLayer, 2);
    EXPECT_EQ(clouds[1]->smokeColour, 0xA0643296u);
    EXPECT_FLOAT_EQ(clouds[1]->size, 1.0f);
}

// A camera looking straight down turns the ground half a turn about x
// (axis (-1, 0, 0), angle π): x stays, z changes its sign.
TEST_F(EffectDarkSpiral, ACameraLookingStraightDownFlipsTheGroundPlane) {
    runtime.view.direction = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    SpawnDarkSpiral(runtime, kAt, 3.0f, 12.0f, 6.2831855f, 0.9);
    const auto black = billboards(2);
    ASSERT_EQ(black.size(), 400u);
    for (int i : {0, 25, 50, 120}) {
        const float f = static_cast<float>(i) / 200.0f;
        const float alpha = f * 6.2831855f;
        const float rho = 12.0f * (1.0f - f);
        const CBillboard& b = *black[static_cast<std::size_t>(2 * i)];
        EXPECT_NEAR(b.base.position[0] - kAt[0], rho * std::sin(alpha), 1e-4f) << i;
        EXPECT_NEAR(b.base.position[1] - kAt[1], 0.0f, 1e-4f) << i;
        EXPECT_NEAR(b.base.position[2] - kAt[2], -rho * std::cos(alpha), 1e-4f) << i;
    }
}

// Spread 0: no sideways speed or pull, only the rise.
TEST_F(EffectDarkSpiral, ABallisticPuffOfNoSpreadOnlyRises) {
    mix_seed();
    CBillboard* const puff =
        SpawnBallisticSmoke(runtime, kAt, 0xC8000000u, 2.0f, 0.0f, 2, 0.6, 0.1);
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->position_track.first[0], 0.0f);
    EXPECT_EQ(puff->position_track.first[2], 0.0f);
    EXPECT_EQ(puff->position_track.second[0], 0.0f);
    EXPECT_EQ(puff->position_track.second[2], 0.0f);
    EXPECT_EQ(puff->position_track.first[1], 2.0f * static_cast<float>(1.0 / 0.6));
    EXPECT_GE(puff->position_track.second[1], 5.0f * 2.0f * static_cast<float>(1.0 / 0.36));
    EXPECT_DOUBLE_EQ(puff->time, 0.1);
    EXPECT_EQ(puff->depth_test, 0);
    puff->time = 0.3;
    puff->Update(0.0);
    EXPECT_EQ(puff->current.position[0], kAt[0]);
    EXPECT_GT(puff->current.position[1], kAt[1]);
}

// A refused puff (a layer with no batch) is none after its two draws.
TEST_F(EffectDarkSpiral, ARefusedBallisticPuffIsNoneAfterTwoDraws) {
    const RandomState128 before = runtime.random;
    EXPECT_EQ(SpawnBallisticSmoke(runtime, kAt, 0xC8000000u, 2.0f, 5.0f, 16, 0.6, 0.0), nullptr);
    EXPECT_EQ(runtime.random, advanced(before, 2));
}

// "ef044" with the webs 0, 2 and 4 (0, 0.14, 0.28 s), then "ef048".
TEST_F(EffectDarkSpiral, TheWebBurstSoundsWithEachEvenWeb) {
    SpawnSpiderWebBurst(runtime, kAt, 2.0f);
    const auto webs = keyed("s_spiderweb");
    ASSERT_EQ(webs.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(webs[i]->time, -0.07 * static_cast<double>(i), 1e-12);
        EXPECT_EQ(webs[i]->base.size[0], 0.0f);
        EXPECT_EQ(webs[i]->base.colour, 0x64FFFFFFu);
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef044", u"ef048"}));
    std::vector<double> waiting;
    for (const CSoundEffect* se : effects_of<CSoundEffect>()) {
        EXPECT_EQ(se->key(), u"ef044");
        waiting.push_back(-se->time);
    }
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_NEAR(waiting[0], 0.14, 1e-12);
    EXPECT_NEAR(waiting[1], 0.28, 1e-12);
}

// 94: the spiral of radius 4 s, six sounds, five of them at the arrival.
TEST_F(EffectDarkSpiral, ItsNumberSoundsAtTheArrival) {
    spawn(request_of(94, 1.5f));
    EXPECT_EQ(billboards(2).size(), 400u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef077c"}));
    EXPECT_EQ(effects_of<CSoundEffect>().size(), 5u);
    EXPECT_EQ(effects_of<efEffect::CBatPoison>().size(), 2u);
}

// 728: a black and a red cloud, seven sounds.
TEST_F(EffectDarkSpiral, TheDarkRedPoisonNumber) {
    spawn(request_of(728, 3.0f));
    const auto clouds = effects_of<efEffect::CBatPoison>();
    ASSERT_EQ(clouds.size(), 2u);
    EXPECT_EQ(clouds[1]->smokeColour, 0xA0C83232u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef807z", u"ef063", u"ef064", u"ef098",
                                                   u"ef103", u"sb022", u"sb023"}));
}

}  // namespace effect_darkspiral_test
