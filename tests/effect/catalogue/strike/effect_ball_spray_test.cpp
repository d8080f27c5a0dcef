// The spark spray: 24 sparks of one size range whatever the radius, only
// their flight scaling with it; invisible until their first update.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/strike/strike.h"
#include "effect/catalogue/strike/strike_fixture.h"
#include "effect/runtime/effect_random.h"

using namespace tavrin::effect;

namespace effect_ball_spray_test {

// Replays the spray's random draws beside the real ones, so that each spark is checked against
// values worked out here. The test copies the generator before the spawn, then walks the sparks
// and the copy together, which needs the sparks listed in the order they were made. The radius
// enters only the flight, never the size.
class EffectBallSpray : public strike_testing::strike_test {};

TEST_F(EffectBallSpray, TwentyFourSparksOfOneSizeOnlyTheFlightScales) {
    const float point[3] = {1.0f, 2.0f, 3.0f};
    for (const float radius : {0.5f, 8.0f, 100.0f}) {
        mix_seed();
        RandomState128 replay = runtime.random;
        SpawnBallSpray(runtime, point, 0x12C86432u, radius);
        const auto sparks = keyed("ball_03");
        ASSERT_EQ(sparks.size(), 24u) << radius;
        for (CBillboard* b : sparks) {
            // Every draw of the spark, in order.
            const double life = 0.3 + 0.2 * static_cast<double>(draw_u(replay));
            const float size = (0.3f + 0.4f * draw_u(replay)) * 0.7f;
            // The remainder is 0 to 126, so alpha runs from 128 to 254.
            const std::uint32_t alpha = 128u + XorShift128Next(replay) % 127u;
            const float e = (0.6f + 0.6f * draw_u(replay)) * radius;
            const float elevation = draw_u(replay) * 6.2831855f;
            const float azimuth = draw_u(replay) * 6.2831855f;
            float d[3];
            DirectionFromAngles(elevation, azimuth, d);
            EXPECT_EQ(b->lifetime, life);
            EXPECT_EQ(b->base.size[0], size);
            EXPECT_EQ(b->base.size[1], size);
            EXPECT_GE(size, 0.21f - 1e-6f);
            EXPECT_LE(size, 0.49f + 1e-6f);
            // The 0x12 on top of the colour passed in gives way to the drawn alpha; only the low
            // 24 bits are kept.
            EXPECT_EQ(b->base.colour, alpha << 24 | 0xC86432u);
            EXPECT_EQ(b->current.colour, 0x00C86432u);  // unseen until updated
            EXPECT_EQ(b->category, 5);
            EXPECT_EQ(b->depth_test, 0);
            const float* to = b->position_track.first.data();
            const float flight = std::hypot(to[0] - point[0], to[1] - point[1], to[2] - point[2]);
            EXPECT_NEAR(flight, 1.5f * e, 1e-3f * radius);
            // e is 0.6 to 1.2 radii, so 1.5 e is 0.9 to 1.8 radii: 7.2 to 14.4 at radius 8.
            EXPECT_GE(flight, 0.9f * radius * (1.0f - 1e-5f));
            EXPECT_LE(flight, 1.8f * radius * (1.0f + 1e-5f));
            EXPECT_NEAR(to[0], point[0] + d[0] * 1.5f * e, 1e-4f * radius);
        }
        // Equal states show that the spray drew just these values, with no draw left over.
        EXPECT_EQ(runtime.random, replay);
        ClearAllEffects(runtime);
    }
}

}  // namespace effect_ball_spray_test
