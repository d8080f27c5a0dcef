// The wind column: sixty pairs of wisps over the height, their sizes,
// radii, lifetimes and delays; one wisp's mirrored texture, orbit and
// invisible start.

#include <cmath>

#include <gtest/gtest.h>

#include "effect/catalogue/poison/poison_fixture.h"
#include "effect/catalogue/poison/wind_column.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_sound.h"

using namespace tavrin::effect;

namespace effect_windcolumn_test {

class EffectWindColumn : public poison_testing::poison_test {};

// Scale 0: every wisp has size and radius 0, all 120 are made, the three
// sounds play; pair 0 sits at the base and the top.
TEST_F(EffectWindColumn, ScaleZeroStillMakesEveryWispAndSound) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    SpawnWindColumn(runtime, at, 0.0f, 5.0f, 0.0);
    const auto wisps = keyed("wind_00");
    ASSERT_EQ(wisps.size(), 120u);
    for (const CBillboard* w : wisps) {
        EXPECT_EQ(w->base.size[0], 0.0f);
        EXPECT_EQ(w->size_track.first[0], 0.0f);
        EXPECT_EQ(w->position_track.first[2], 0.0f);
        EXPECT_EQ(w->category, 5);
    }
    EXPECT_EQ(wisps[0]->base.position[1], 2.0f);
    EXPECT_EQ(wisps[1]->base.position[1], 7.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef810", u"ef098"}));
}

// The pair of index i: heights f H and (1 - f) H, the same size, radius
// sin(π f) a / 5, start angle 4π f, lifetime 1.2 + 0.29999995 u drawn after
// the size, and a full orbit of 8π T.
TEST_F(EffectWindColumn, EachPairFollowsItsDraws) {
    mix_seed();
    const float at[3] = {0.0f, 1.0f, 0.0f};
    const RandomState128 before = runtime.random;
    SpawnWindColumn(runtime, at, 3.0f, 6.0f, 0.5);
    const auto wisps = keyed("wind_00");
    ASSERT_EQ(wisps.size(), 120u);
    RandomState128 replay = before;
    for (int i = 0; i < 60; ++i) {
        const float f = static_cast<float>(i) / 60.0f;
        const float s = (1.1f + 0.29999995f * RandomFloatRange({0.0f, 1.0f}, replay)) * 3.0f * f;
        const double t =
            1.2 + static_cast<double>(0.29999995f * RandomFloatRange({0.0f, 1.0f}, replay));
        replay = advanced(replay, 6);  // two wisps: a rotation and two bits each
        const float r =
            static_cast<float>(std::sin(static_cast<double>(3.1415927f * f))) * 3.0f / 5.0f;
        for (int k = 0; k < 2; ++k) {
            const CBillboard& w = *wisps[static_cast<std::size_t>(2 * i + k)];
            EXPECT_EQ(w.base.size[0], s) << i;
            EXPECT_EQ(w.size_track.first[0], s) << i;
            EXPECT_EQ(w.lifetime, t) << i;
            EXPECT_EQ(w.position_track.first[2], r) << i;
            EXPECT_EQ(w.position_track.first[0], 12.566371f * f) << i;
            EXPECT_EQ(w.position_track.second[0],
                      12.566371f * f + 25.132742f * static_cast<float>(t))
                << i;
            EXPECT_DOUBLE_EQ(w.time, -0.5);
        }
        EXPECT_EQ(wisps[static_cast<std::size_t>(2 * i)]->base.position[1], 1.0f + f * 6.0f);
        EXPECT_EQ(wisps[static_cast<std::size_t>(2 * i + 1)]->base.position[1],
                  1.0f + (1.0f - f) * 6.0f);
    }
    EXPECT_EQ(runtime.random, replay);
    // The sounds wait out the delay.
    EXPECT_TRUE(sounds.empty());
    std::size_t waiting = 0;
    for (const CSoundEffect* se : effects_of<CSoundEffect>()) {
        EXPECT_DOUBLE_EQ(se->time, -0.5);
        ++waiting;
    }
    EXPECT_EQ(waiting, 3u);
}

// A wisp's texture is mirrored by the parity of two raw steps; it is
// invisible until its first update.
TEST_F(EffectWindColumn, AWispMirrorsByTwoParitiesAndStartsInvisible) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    RandomState128 replay = runtime.random;
    ASSERT_TRUE(SpawnWindWisp(runtime, at, 1.0f, 2.0f, 0.5f, 0.25f, 1.0, 0.0));
    RandomFloatRange({0.0f, 1.0f}, replay);
    const float b1 = (XorShift128Next(replay) & 1u) == 0 ? 1.0f : 0.0f;
    const float b2 = (XorShift128Next(replay) & 1u) == 0 ? 1.0f : 0.0f;
    const auto wisps = keyed("wind_00");
    ASSERT_EQ(wisps.size(), 1u);
    const auto* p = dynamic_cast<const CPrimitive*>(wisps[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->base.uv[0], 1.0f - b1);
    EXPECT_EQ(p->base.uv[1], 1.0f - b2);
    EXPECT_EQ(p->base.uv[2], b1);
    EXPECT_EQ(p->base.uv[3], b2);
    EXPECT_EQ(p->base.colour, 0x50C86432u);
    EXPECT_EQ(p->current.colour, 0x00C86432u);
    EXPECT_EQ(p->mode, 0);
    EXPECT_EQ(p->face_camera, 0);
    EXPECT_EQ(runtime.random, replay);
}

// Effect number 35: height 1.1 s + 3.3, no delay.
TEST_F(EffectWindColumn, ItsNumberStacksOverOnePointOneScalePlusThreePointThree) {
    spawn(request_of(35, 2.0f));
    const auto wisps = keyed("wind_00");
    ASSERT_EQ(wisps.size(), 120u);
    EXPECT_EQ(wisps[1]->base.position[1], 2.0f + (2.0f * 1.1f + 3.3f));
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef810", u"ef098"}));
}

}  // namespace effect_windcolumn_test
