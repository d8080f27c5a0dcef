// The spark mote: its draws in order, its texture by a raw bit, and its
// colour hidden until its first update.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/pillar/pillar_fixture.h"
#include "effect/runtime/effect_random.h"

using namespace tavrin::effect;

namespace skill_hit_mote_test {

class SkillHitMote : public pillar_testing::pillar_test {};

// A copy of the generator predicts each random value, so the expected numbers must be drawn in the
// same order as the spawn draws them; swapping two draws here breaks the exact comparisons.
TEST_F(SkillHitMote, DrawsAlphaTextureAndFlightInOrder) {
    for (int seed = 0; seed < 6; ++seed) {
        ClearAllEffects(runtime);
        runtime.random = RandomState128{0x1234u + static_cast<std::uint32_t>(seed), 0x9E3779B9u,
                                        0x7F4A7C15u, 0x85EBCA6Bu};
        // Copied before the spawn, which advances runtime.random itself.
        RandomState128 replay = runtime.random;
        const float q[3] = {1.0f, 2.0f, 3.0f};
        SpawnSkillHitMote(runtime, q, 0x11C86432u, 0.3, 4.0f, 0.5f, seed % 2 == 0);

        // The remainder is 0 to 126, so alpha runs from 128 to 254.
        const std::uint32_t alpha = 128u + XorShift128Next(replay) % 127u;
        const bool second = (XorShift128Next(replay) & 1u) != 0;
        const float e = RandomFloatRange(std::pair{0.0f, 1.0f}, replay) * 6.2831855f;
        const float a = RandomFloatRange(std::pair{0.0f, 1.0f}, replay) * 6.2831855f;
        float d[3];
        DirectionFromAngles(e, a, d);
        // The flight length is 4 scaled by 0.8 to 1.2, so 3.2 to 4.8 units from q.
        const float far = 4.0f * (0.8f + 0.4f * RandomFloatRange(std::pair{0.0f, 1.0f}, replay));

        const auto all = all_billboards();
        ASSERT_EQ(all.size(), 1u);
        CBillboard* const mote = all[0];
        EXPECT_EQ(texture_key(*mote), second ? "ball_05" : "ball_03");
        // The drawn alpha replaces the 0x11 passed in the top byte; the lower three bytes stay.
        EXPECT_EQ(mote->base.colour, (alpha << 24) | 0xC86432u);
        EXPECT_EQ(mote->current.colour, 0x00C86432u);
        EXPECT_EQ(mote->depth_test, seed % 2 == 0 ? 1 : 0);
        EXPECT_EQ(mote->base.size[0], 0.5f);
        EXPECT_EQ(mote->lifetime, 0.3);
        EXPECT_EQ(mote->position_track.first[0], 1.0f + d[0] * far);
        EXPECT_EQ(mote->position_track.first[1], 2.0f + d[1] * far);
        EXPECT_EQ(mote->position_track.first[2], 3.0f + d[2] * far);
        // Equal states show that the spawn took exactly these draws, with none extra or missing.
        EXPECT_EQ(runtime.random, replay);
    }
}

}  // namespace skill_hit_mote_test
