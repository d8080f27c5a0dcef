// The whirling attack: its cones turning both ways, its ring, its sparks,
// its end, and the spawns and numbers built from it.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/pillar/pillar_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace rotate_attack_test {

class RotateAttack : public pillar_testing::pillar_test {};

// The cones turn +4π and -4π per second of the duration, one tall and
// narrow, one wide and low; the ring lives 0.3 s less.
TEST_F(RotateAttack, ConesTurnBothWaysAndTheRingEndsEarlier) {
    const float p[3] = {1.0f, 0.0f, 1.0f};
    SpawnRotateAttack(runtime, p, 3.0f);
    const auto cones = models_of("effect09");
    ASSERT_EQ(cones.size(), 2u);
    EXPECT_NEAR(cones[0]->angle_track.first[0] / 1.3, 4.0 * 3.14159265, 1e-4);
    EXPECT_NEAR(cones[1]->angle_track.first[0] / 1.3, -4.0 * 3.14159265, 1e-4);
    EXPECT_FLOAT_EQ(cones[0]->base.scale[0], 1.0f);
    EXPECT_FLOAT_EQ(cones[0]->base.scale[1], 1.5f);
    EXPECT_FLOAT_EQ(cones[1]->base.scale[0], 1.5f);
    EXPECT_FLOAT_EQ(cones[1]->base.scale[1], 1.0f);
    EXPECT_EQ(cones[0]->lifetime, 1.3);
    EXPECT_EQ(cones[0]->first_colour >> 24, 0u);
    const auto rings = effects_of<efEffect::CRotateHit>();
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(rings[0]->lifetime, 1.0, 1e-12);
    EXPECT_EQ(rings[0]->size, 3.0f);
    EXPECT_EQ(heard(u"ef810"), 1);
    EXPECT_EQ(heard(u"ef060"), 1);
}

// Twelve hit sparks per 0.1 s; false at duration - 0.3 (1.0 s).
TEST_F(RotateAttack, SparksEveryTenthAndEndsAtOneSecond) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    auto* const whirl = new efEffect::CRotateAttack(runtime, p, 0xC8C83232u, 0xC8C84132u,
                                                    0xC8C83232u, 1.3, 1.0f, 1.0f);
    step(0.0);
    fresh("hit2");
    step(0.1);
    EXPECT_EQ(fresh("hit2").size(), 12u);
    step(0.05);
    EXPECT_EQ(fresh("hit2").size(), 0u);
    EXPECT_TRUE(alive(whirl));
    step(0.80);
    EXPECT_TRUE(alive(whirl));  // 0.95
    step(0.06);
    EXPECT_FALSE(alive(whirl));  // 1.01
}

TEST_F(RotateAttack, DoubleMakesASecondSmallerWhirl) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    SpawnRotateAttackDouble(runtime, p, 3.0f);
    const auto whirls = effects_of<efEffect::CRotateAttack>();
    ASSERT_EQ(whirls.size(), 2u);
    EXPECT_FLOAT_EQ(whirls[1]->size, 2.1f);
    const auto rings = effects_of<efEffect::CRotateHit>();
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_FLOAT_EQ(rings[1]->size, 4.5f);
    EXPECT_EQ(heard(u"ef933"), 1);
    EXPECT_EQ(models_of("effect09").size(), 4u);
}

TEST_F(RotateAttack, NumbersAreWired) {
    for (const std::int32_t n : {182, 240, 241, 242}) {
        ClearAllEffects(runtime);
        EXPECT_TRUE(HasEffectCase(n)) << n;
        spawn(request_of(n, 2.0f));
        EXPECT_EQ(effects_of<efEffect::CRotateAttack>().size(), n >= 241 ? 2u : 1u) << n;
    }
}

}  // namespace rotate_attack_test
