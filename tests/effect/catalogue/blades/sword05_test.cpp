// The sword spiral and the sword bursts: the spiral's pairs spread by their
// count, its end, the bursts' pieces and the numbers built from them.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/blades/blades_fixture.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/thunder_ball.h"

using namespace tavrin::effect;

namespace sword05_test {

class effect_sword05 : public blades_testing::blades_test {};

// 200 pairs per second: a 0.1 s step makes 20 pairs, the k-th pair at the
// spiral's fraction k × 0.005 (by the count, not the time), its two puffs
// on opposite arms.
TEST_F(effect_sword05, TenthOfASecondMakesTwentyPairsSpreadByCount) {
    const float p[3] = {1.0f, 0.0f, 2.0f};
    auto* const spiral = new efEffect::CSwordSkill05(runtime, p, 10.0f);
    step(0.0);
    EXPECT_TRUE(fresh("smoke_00").empty());
    step(0.1);
    const auto puffs = fresh("smoke_00");
    ASSERT_EQ(puffs.size(), 40u);
    EXPECT_EQ(spiral->puffCount, 20);
    // A puff starts at the emission point plus its own sideways throw, so
    // the arms are told apart by their base positions about P: the pair's
    // mid point is P and the offset lies on the spiral.
    for (int k = 0; k < 20; ++k) {
        const float f = static_cast<float>(k * 0.005);
        const float d = (0.5f + 0.5f * f) * 10.0f;
        const float b = 2.0f * 6.2831855f * f;
        const CBillboard& out = *puffs[2 * k];
        const CBillboard& in = *puffs[2 * k + 1];
        EXPECT_NEAR(out.base.position[1] + in.base.position[1], 0.0f, 1e-4f) << k;
        EXPECT_NEAR(out.base.position[0] - in.base.position[0], 2.0f * std::sin(b) * d, 3.0f) << k;
        EXPECT_NEAR(out.base.position[2] - in.base.position[2], 2.0f * std::cos(b) * d, 3.0f) << k;
        EXPECT_EQ(out.base.colour & 0x00FFFFFFu, 0xC85032u) << k;
        EXPECT_EQ(out.lifetime, 0.5) << k;
        EXPECT_EQ(out.depth_test, 0) << k;
    }
}

// Alive while the time is below 1.0; the update that reaches 1.0 ends it.
TEST_F(effect_sword05, EndsOnceTheTimeReachesOneSecond) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    auto* const spiral = new efEffect::CSwordSkill05(runtime, p, 1.0f);
    step(0.0);
    step(0.5);
    step(0.4375);
    EXPECT_TRUE(alive(spiral));
    step(0.0625);
    EXPECT_FALSE(alive(spiral));
}

}  // namespace sword05_test
