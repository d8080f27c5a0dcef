// The wind pillar: its four ring pillars, the spark shower and the six
// wind puffs with their start delays; number 717 with its sound.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/spawns/spawns.h"
#include "effect/catalogue/spawns/spawns_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"

using namespace tavrin::effect;

namespace wind_pillar_test {

class WindPillar : public spawns_testing::spawns_test {};

}  // namespace wind_pillar_test

using namespace wind_pillar_test;

// Four pillars (tall and narrow, short and wide; sky blue in layer 2,
// faint white in 5), 12 "ball_03" sparks in layer 5 late by D, and six
// wind puffs 0.25 s after the pillars and 0.08 s apart, plus D, in turn
// white and sky blue, 0.5 m growing to 2 m.
TEST_F(WindPillar, PuffsStartAQuarterSecondAfterThePillarsAndEightHundredthsApart) {
    for (const float D : {0.0f, 0.5f}) {
        ClearAllEffects(runtime);
        const float p[3] = {1.0f, 2.0f, 3.0f};
        const float s = 2.0f;
        mix_seed();
        SpawnWindPillar(runtime, p, s, D);
        // In table order (slots freed by an earlier round come back in any
        // order): layer, then the tall one first.
        std::vector<CEffectModel*> pillars = models();
        ASSERT_EQ(pillars.size(), 4u);
        std::sort(pillars.begin(), pillars.end(), [](const CEffectModel* a, const CEffectModel* b) {
            if (a->category != b->category)
                return a->category < b->category;
            return a->scale_track.first[1] > b->scale_track.first[1];
        });
        const float radius[4] = {0.8f * s, s, 0.8f * s, s};
        const float height[4] = {8.0f * s, 4.0f * s, 8.0f * s, 4.0f * s};
        const std::uint32_t colour[4] = {0xFF5AC8FFu, 0xFF5AC8FFu, 0x40FFFFFFu, 0x40FFFFFFu};
        const std::int32_t layer[4] = {2, 2, 5, 5};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(pillars[i]->scale_track.first[0], radius[i]) << i;
            EXPECT_EQ(pillars[i]->scale_track.first[1], height[i]) << i;
            EXPECT_EQ(pillars[i]->base.last_colour, colour[i]) << i;
            EXPECT_EQ(pillars[i]->category, layer[i]) << i;
            EXPECT_EQ(pillars[i]->lifetime, 0.5) << i;
            EXPECT_EQ(pillars[i]->time, -static_cast<double>(D)) << i;
        }
        const auto sparks = keyed("ball_03");
        ASSERT_EQ(sparks.size(), 12u);
        for (const CBillboard* b : sparks) {
            EXPECT_EQ(b->category, 5);
            EXPECT_EQ(b->depth_test, 0);
        }
        // In the order made: the later the start, the later the puff.
        std::vector<CBillboard*> puffs = keyed("wind_00");
        ASSERT_EQ(puffs.size(), 6u);
        std::sort(puffs.begin(), puffs.end(),
                  [](const CBillboard* a, const CBillboard* b) { return a->time > b->time; });
        for (std::size_t i = 0; i < 6; ++i) {
            const CBillboard& b = *puffs[i];
            EXPECT_DOUBLE_EQ(b.time, -(0.25 + 0.08 * static_cast<double>(i) + D)) << i;
            EXPECT_EQ(b.base.colour, i % 2 != 0 ? 0xA087CDEBu : 0xA0FFFFFFu) << i;
            EXPECT_EQ(b.base.position[1], 2.1f) << i;
            EXPECT_EQ(b.lifetime, 0.6) << i;
            const float m = b.size_track.first[0] / 2.0f;
            EXPECT_GE(m, 0.8f * s - 1e-5f) << i;
            EXPECT_LE(m, 1.2f * s + 1e-5f) << i;
            EXPECT_NEAR(b.base.size[0], 0.5f * m, 1e-5f) << i;
        }
        // The puffs' gaps: 0.25 after the pillars, then 0.08 apart.
        EXPECT_NEAR(puffs[0]->time - pillars[0]->time, -0.25, 1e-9);
        for (std::size_t i = 1; i < 6; ++i)
            EXPECT_NEAR(puffs[i]->time - puffs[i - 1]->time, -0.08, 1e-9) << i;
    }
}

// 717: the pillar without delay and "ef105".
TEST_F(WindPillar, NumberMakesThePillarAndItsSound) {
    EXPECT_FALSE(SpawnEffect(runtime, request_of(717, 1.5f)));
    EXPECT_EQ(models().size(), 4u);
    EXPECT_EQ(keyed("wind_00").size(), 6u);
    EXPECT_EQ(models()[0]->time, 0.0);
    EXPECT_EQ(heard(u"ef105"), 1);
}
