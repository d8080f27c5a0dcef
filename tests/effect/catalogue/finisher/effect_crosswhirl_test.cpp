// The wind column with crosses: 100 levels of two swirls, 30 streams of 50
// crosses sinking and flickering on one side of the column or the other at
// 1.5 times real speed, two cure fountains and six sounds.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/finisher/finisher_fixture.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using finisher_testing::kAt;

namespace effect_crosswhirl_test {

class EffectCrossWhirl : public finisher_testing::finisher_test {};

}  // namespace effect_crosswhirl_test

using namespace effect_crosswhirl_test;

TEST_F(EffectCrossWhirl, TheColumnHasTwoSwirlsPerLevel) {
    SpawnCrossWhirlwind(runtime, kAt, 2.0f);
    const auto swirls = keyed("wind_00");
    ASSERT_EQ(swirls.size(), 200u);
    for (std::size_t n = 0; n < swirls.size(); ++n) {
        auto* const q = dynamic_cast<CPrimitive*>(swirls[n]);
        ASSERT_NE(q, nullptr);
        const float f = static_cast<float>(n / 2) / 100.0f;
        const int j = static_cast<int>(n % 2);
        EXPECT_EQ(q->mode, 1);
        EXPECT_FLOAT_EQ(q->base.position[1], kAt[1] + 12.0f * f);
        EXPECT_DOUBLE_EQ(q->time, -(static_cast<double>(f) + 0.3 * j));
        EXPECT_EQ(q->base.colour, 0x3CFFFFFFu);
        // One R per level, both swirls of it alike: 4 to 6 times the scale.
        const float R = q->base.size[0];
        EXPECT_GE(R, 8.0f);
        EXPECT_LE(R, 12.0f);
        EXPECT_EQ(R, swirls[n - n % 2]->base.size[0]);
        EXPECT_FLOAT_EQ(q->size_track.first[0], 4.0f * R);
        const float rate = std::fabs(q->rotation_track.first[0]);
        EXPECT_GE(rate, 0.5f);
        EXPECT_LE(rate, 1.0f);
        EXPECT_EQ(q->rotation_track.function, &TrackRateScalar);
    }
}

// Cross m of stream k: 0.05 k + 0.007 m s late, (τ / 1.7) × 12 up, on the
// stream's circle of 8.8 to 13.2 round the column, sinking 1 to 2 units,
// flickering toward a dimmer alpha at 1.5 times real speed.
TEST_F(EffectCrossWhirl, CrossesRiseOnEitherSideOfTheColumn) {
    SpawnCrossWhirlwind(runtime, kAt, 1.0f);
    const auto crosses = keyed("cross_00");
    ASSERT_EQ(crosses.size(), 1500u);
    int near = 0;
    for (std::size_t n = 0; n < crosses.size(); ++n) {
        const CBillboard& b = *crosses[n];
        const int k = static_cast<int>(n / 50);
        const int m = static_cast<int>(n % 50);
        const double tau = 0.05 * k + 0.007 * m;
        EXPECT_EQ(b.time, -tau);
        EXPECT_EQ(b.speed, 1.5);
        EXPECT_FLOAT_EQ(b.base.position[1], kAt[1] + static_cast<float>((tau / 1.7) * 12.0));
        const float dx = b.base.position[0] - kAt[0];
        const float dz = b.base.position[2] - kAt[2];
        const float rho = std::hypot(dx, dz);
        EXPECT_GE(rho, 8.8f - 1e-3f);
        EXPECT_LE(rho, 13.2f + 1e-3f);
        // The stream's angle at m, on this side or the opposite one.
        const CBillboard& head = *crosses[n - static_cast<std::size_t>(m)];
        const float headAngle =
            std::atan2(head.base.position[2] - kAt[2], head.base.position[0] - kAt[0]);
        const float turn = (0.003f * static_cast<float>(m) / 1.7f) * 9.424778f;
        const float angle = std::atan2(dz, dx);
        const float same = std::remainder(angle - headAngle - turn, 3.1415927f);
        EXPECT_NEAR(same, 0.0f, 1e-3f) << n;
        near += std::fabs(std::remainder(angle - headAngle - turn, 6.2831855f)) < 1e-3f ? 1 : 0;
        const float sink = b.base.position[1] - b.position_track.first[1];
        EXPECT_GE(sink, 1.0f);
        EXPECT_LE(sink, 2.0f);
        EXPECT_EQ(b.base.colour, 0xC86464C8u);
        EXPECT_EQ(std::get<curve_t>(b.alpha_track.argument).plain(), &CurveAbsSin1800);
        const float dim = b.alpha_track.first[0] * 255.0f;
        EXPECT_GE(dim, 100.0f - 1e-3f);
        EXPECT_LE(dim, 199.0f + 1e-3f);
        EXPECT_GE(b.lifetime, 1.0);
        EXPECT_LE(b.lifetime, 1.6 + 1e-6);
    }
    // Both sides are taken.
    EXPECT_GT(near, 100);
    EXPECT_LT(near, 1400);
}

TEST_F(EffectCrossWhirl, TwoCureFountainsAndSixSounds) {
    SpawnCrossWhirlwind(runtime, kAt, 2.0f);
    const auto cures = effects_of<efEffect::CCureBadStatus>();
    ASSERT_EQ(cures.size(), 2u);
    EXPECT_EQ(cures[0]->time, 0.0);
    EXPECT_EQ(cures[1]->time, -0.5);
    EXPECT_FLOAT_EQ(cures[1]->position[1], kAt[1] + 3.6f);
    EXPECT_EQ(cures[0]->radius, 32.0f);
    EXPECT_EQ(cures[0]->colour, 0x78FFFFFFu);
    // The fountains' own "ef109" plays once (the repeat guard).
    EXPECT_EQ(fresh_sounds(),
              (std::vector<std::u16string>{u"ef109", u"ef048", u"ef071", u"ef075", u"ef121"}));
    EXPECT_EQ(delayed(u"ef108"), (std::vector<double>{-0.3}));
    EXPECT_EQ(delayed(u"ef112"), (std::vector<double>{-0.3}));
}

TEST_F(EffectCrossWhirl, NumberFourTwentyOneUsesTheScale) {
    spawn(request_of(421, 2.0f));
    EXPECT_EQ(effects_of<efEffect::CCureBadStatus>().size(), 2u);
    EXPECT_EQ(keyed("wind_00").size(), 200u);
}
