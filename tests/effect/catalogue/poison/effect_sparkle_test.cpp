// The rising sparkles: thirty of them, their colour at 0.6 of the alpha
// rising to the colour, their draws, rise and delays; the numbers that
// called the stand-in now make real sparkles.

#include <string>

#include <gtest/gtest.h>

#include "effect/catalogue/poison/poison_fixture.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "support/log_capture.h"

using namespace tavrin::effect;

namespace effect_sparkle_test {

class EffectSparkle : public poison_testing::poison_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
};

struct alpha_case_t {
    std::uint32_t colour;
    std::uint32_t start;
};

// alpha trunc(0.6 A): 0xC8 gives 120, 0 gives invisible sparkles; RGB kept.
TEST_F(EffectSparkle, StartsAtSixTenthsOfTheAlphaAndRisesToTheColour) {
    const alpha_case_t cases[] = {
        {0xC8C83232u, 0x78C83232u},
        {0x00C83232u, 0x00C83232u},
        {0xFF102030u, 0x99102030u},
        {0x7832C832u, 0x4832C832u},
    };
    for (const alpha_case_t& c : cases) {
        ClearAllEffects(runtime);
        SpawnBallSparkle(runtime, kAt, 2.0f, c.colour, 5, 0.0);
        const auto sparkles = keyed("ball_02");
        ASSERT_EQ(sparkles.size(), 30u) << std::hex << c.colour;
        for (const CBillboard* b : sparkles) {
            EXPECT_EQ(b->base.colour, c.start) << std::hex << c.colour;
            EXPECT_EQ(b->colour_track.first[3],
                      static_cast<float>(c.colour >> 24) * 0.003921568859368563f);
            EXPECT_EQ(b->colour_track.first[0],
                      static_cast<float>(c.colour >> 16 & 0xFFu) * 0.003921568859368563f);
        }
    }
}

// The draws of one sparkle in order (θ, ρ, z, then h for a registered one),
// its disc, size, rise of (2 + 0.5 h) × 3 size, growth and delay.
TEST_F(EffectSparkle, EachSparkleFollowsItsDraws) {
    mix_seed();
    RandomState128 replay = runtime.random;
    SpawnBallSparkle(runtime, kAt, 2.0f, 0xC86464C8u, 2, 0.3);
    const auto sparkles = billboards(2);
    ASSERT_EQ(sparkles.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const float theta = 6.2831855f * RandomFloatRange({0.0f, 1.0f}, replay);
        const float rho = RandomFloatRange({0.0f, 1.0f}, replay) * 2.0f;
        const float z = (0.2f + 0.2f * RandomFloatRange({0.0f, 1.0f}, replay)) * 2.0f;
        const float h = RandomFloatRange({0.0f, 1.0f}, replay);
        const CBillboard& b = *sparkles[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.base.position[0],
                  1.0f + rho * static_cast<float>(std::cos(static_cast<double>(theta))));
        EXPECT_EQ(b.base.position[1], 2.0f);
        EXPECT_EQ(b.base.size[0], z);
        EXPECT_EQ(b.base.size[1], 2.0f * z);
        EXPECT_EQ(b.position_track.first[1], 2.0f + (2.0f + 0.5f * h) * 2.0f * 3.0f);
        EXPECT_EQ(b.size_track.first[1], 6.0f * z);
        EXPECT_DOUBLE_EQ(b.time, -(0.01 * i) - 0.3);
        EXPECT_DOUBLE_EQ(b.lifetime, 0.7);
        EXPECT_EQ(b.depth_test, 1);
    }
    EXPECT_EQ(runtime.random, replay);
}

// The numbers that called the stand-in: thirty real sparkles per call, no
// smoke mark, no "pending:" note.
TEST_F(EffectSparkle, TheNumbersThatCallItMakeRealSparkles) {
    struct row_t {
        std::int32_t number;
        std::size_t sparkles;
    };
    const row_t rows[] = {{7, 30}, {8, 30}, {9, 90}, {10, 30}, {722, 30}};
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        testing_support::log_capture log;
        spawn(request_of(row.number, 2.0f));
        std::size_t made = 0;
        for (const CBillboard* b : all_billboards())
            made += texture_key(*b) == "ball_02" && b->lifetime == 0.7 ? 1 : 0;
        EXPECT_EQ(made, row.sparkles) << row.number;
        EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty()) << row.number;
        EXPECT_EQ(log.text().find("pending:"), std::string::npos) << row.number;
    }
}

}  // namespace effect_sparkle_test
