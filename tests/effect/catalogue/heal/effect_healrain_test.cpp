// The healing rain: forty falling light drops and forty sparkling crosses,
// each 0.02 s after the one before, over the disc of 1.3 × scale, and the
// purple healing 0.3 s late; its number 390.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random_range.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_healrain_test {

// Spawns the healing rain and inspects the pieces as they stand right after the spawn, without
// stepping the runtime. Pieces are picked out by texture key, drops by "ball_02" and crosses by
// "cross_01", and their index in the returned list stands for their place in the spawn order. The
// expected ranges are built from the three shared constants. One test replays the random draws of
// the first drop, and the last goes through the factory by number.
constexpr float kBase[3] = {1.0f, 2.0f, 3.0f};
constexpr float kScale = 2.0f;
constexpr float kHeight = 3.0f;

class EffectHealRain : public heal_testing::heal_test {};

// Leaves out the y axis, because the disc bounds only the horizontal spread and the height has its
// own range.
float ground_distance(const CBillboard& b) {
    const float dx = b.base.position[0] - kBase[0];
    const float dz = b.base.position[2] - kBase[2];
    return std::sqrt(dx * dx + dz * dz);
}

TEST_F(EffectHealRain, DropsFallToTheGroundOneAfterAnother) {
    SpawnHealingRain(runtime, kBase, kScale, kHeight);
    const std::vector<CBillboard*> drops = keyed("ball_02");
    ASSERT_EQ(drops.size(), 40u);
    for (std::size_t i = 0; i < drops.size(); ++i) {
        // The cast tells the two kinds of piece apart: drops are CPrimitive objects, while the
        // crosses must fail the same cast.
        auto* const drop = dynamic_cast<CPrimitive*>(drops[i]);
        ASSERT_NE(drop, nullptr);
        EXPECT_EQ(drop->mode, 1);
        EXPECT_EQ(drop->face_camera, 1);
        EXPECT_EQ(drop->axis[1], 1.0f);
        EXPECT_EQ(drop->category, 5);
        EXPECT_DOUBLE_EQ(drop->lifetime, 1.6);
        EXPECT_EQ(drop->base.colour, 0xC8FFFFFFu);
        // A negative time is the wait before the start, so drop 39 begins at -0.78 s.
        EXPECT_DOUBLE_EQ(drop->time, -(0.02 * static_cast<double>(i)));
        EXPECT_LE(ground_distance(*drop), 1.3f * kScale + 1e-5f);
        // From 1.4 to 1.75 heights down to the ground below.
        const float drop_height = drop->base.position[1] - kBase[1];
        EXPECT_GE(drop_height, 1.4f * kHeight - 1e-5f);
        EXPECT_LE(drop_height, 1.75f * kHeight + 1e-5f);
        // The track's target shares x and z with the drop and differs only in y, so the fall is
        // vertical and ends at the base height.
        EXPECT_EQ(drop->position_track.first[0], drop->base.position[0]);
        EXPECT_EQ(drop->position_track.first[1], kBase[1]);
        EXPECT_EQ(drop->position_track.first[2], drop->base.position[2]);
        EXPECT_GE(drop->base.size[0], 0.02f * kScale * 3.0f - 1e-6f);
        EXPECT_LT(drop->base.size[0], 0.04f * kScale * 3.0f);
    }
}

// The first drop's draws replayed: angle, radius, height, size.
TEST_F(EffectHealRain, FirstDropFollowsItsDraws) {
    // The generator must be copied after seeding and before the spawn, since the spawn advances
    // runtime.random.
    mix_seed();
    RandomState128 replay = runtime.random;
    SpawnHealingRain(runtime, kBase, kScale, kHeight);
    // Each call advances the replay, so the four statements below must keep the order in which the
    // rain draws.
    const auto u = [&replay] { return RandomFloatRange(std::pair{0.0f, 1.0f}, replay); };
    const float theta = 6.2831855f * u();
    // The square root spreads drops evenly over the area: a draw of 0.25 gives half the full
    // radius, 1.3 of 2.6.
    const float r = static_cast<float>(std::sqrt(static_cast<double>(u()))) * kScale * 1.3f;
    const float d = (1.4f + 0.35000002f * u()) * kHeight;
    // The size is later compared exactly, so the order of the float multiplications matters here.
    const float z = (0.02f + 0.02f * u()) * kScale * 3.0f;
    const std::vector<CBillboard*> drops = keyed("ball_02");
    ASSERT_EQ(drops.size(), 40u);
    const CBillboard& first = *drops[0];
    EXPECT_FLOAT_EQ(first.base.position[0],
                    kBase[0] + r * static_cast<float>(std::cos(static_cast<double>(theta))));
    EXPECT_FLOAT_EQ(first.base.position[1], kBase[1] + d);
    EXPECT_FLOAT_EQ(first.base.position[2],
                    kBase[2] + r * static_cast<float>(std::sin(static_cast<double>(theta))));
    EXPECT_EQ(first.base.size[0], z);
}

TEST_F(EffectHealRain, CrossesSparkleLowerAndLowerOverTheDisc) {
    SpawnHealingRain(runtime, kBase, kScale, kHeight);
    const std::vector<CBillboard*> crosses = keyed("cross_01");
    ASSERT_EQ(crosses.size(), 40u);
    for (std::size_t i = 0; i < crosses.size(); ++i) {
        const CBillboard& c = *crosses[i];
        EXPECT_EQ(dynamic_cast<const CPrimitive*>(&c), nullptr);
        EXPECT_DOUBLE_EQ(c.lifetime, 0.3);
        EXPECT_EQ(c.base.colour, 0xFFFFFFFFu);
        EXPECT_EQ(c.base.rotation, 0.7853982f);
        EXPECT_EQ(c.depth_test, 0);
        EXPECT_DOUBLE_EQ(c.time, -(0.02 * static_cast<double>(i)));
        EXPECT_LE(ground_distance(c), 1.3f * kScale + 1e-5f);
        // ((1 - 0.6 f) + e) k h with e in -0.2..0.2 and k in 1.4..1.75.
        const float f = static_cast<float>(i) / 40.0f;
        const float rise = c.base.position[1] - kBase[1];
        // For cross 20, f is 0.5 and the rise lies between 0.5 × 1.4 × 3 = 2.1 and 0.9 × 1.75 × 3
        // = 4.725. The lower factor is still 0.215 at cross 39, so pairing it with the smallest k
        // gives the true minimum.
        EXPECT_GE(rise, (1.0f - 0.6f * f - 0.2f) * 1.4f * kHeight - 1e-4f);
        EXPECT_LE(rise, (1.0f - 0.6f * f + 0.2f) * 1.75f * kHeight + 1e-4f);
        EXPECT_GE(c.base.size[0], 0.15f * kScale - 1e-6f);
        EXPECT_LT(c.base.size[0], 0.3f * kScale);
    }
}

// The purple healing without bursts, 0.3 s late; 390 makes the same rain.
TEST_F(EffectHealRain, PurpleHealingStartsLate) {
    EffectRequest request;
    request.number = 390;
    for (int i = 0; i < 3; ++i)
        request.position[i] = kBase[i];
    request.scale[0] = kScale;
    // The height travels in param1 and the disc's scale in scale[0].
    request.set_param1(kHeight);
    // The handle comes back empty although the pieces were made, so they have to be found through
    // the runtime.
    EXPECT_FALSE(SpawnEffect(runtime, request));
    EXPECT_EQ(keyed("ball_02").size(), 40u);
    EXPECT_EQ(keyed("cross_01").size(), 40u);
    const auto healings = effects_of<efEffect::CHealing>();
    ASSERT_EQ(healings.size(), 1u);
    EXPECT_DOUBLE_EQ(healings[0]->time, -0.3);
    EXPECT_EQ(healings[0]->colourRGB, 0xA050F0u);
    EXPECT_EQ(healings[0]->alpha, 0xC8);
    EXPECT_EQ(healings[0]->flashSteps, 0);
    EXPECT_EQ(healings[0]->spread, kScale);
    EXPECT_EQ(healings[0]->height, kHeight);
    EXPECT_EQ(healings[0]->crossSize, 0.9f);
}

}  // namespace effect_healrain_test
