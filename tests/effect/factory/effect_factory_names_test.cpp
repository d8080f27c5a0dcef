// The catalogue's names as other parts of the program call them: each call
// form is written with the arguments in the order of the effect's own
// declaration (matched by role from the caller's listing), so it compiles
// only against that declaration, and reaches the effect's real body.

#include <cfloat>
#include <cstdint>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/hit_bursts.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_fixture.h"
#include "support/log_capture.h"

using namespace tavrin::effect;

namespace effect_factory_names_test {

// The owners' declarations, argument by argument.
static_assert(std::is_same_v<decltype(&SpawnSparkBall),
                             void (*)(runtime_t&, const float*, float, float, float, bool, float,
                                      float, bool, std::int32_t, double)>);
// The sparkles' two orders of arguments: their own and the first
// catalogue's.
static_assert(
    std::is_same_v<decltype(static_cast<void (*)(runtime_t&, const float*, float, std::uint32_t,
                                                 std::int32_t, double)>(&SpawnBallSparkle)),
                   void (*)(runtime_t&, const float*, float, std::uint32_t, std::int32_t, double)>);
static_assert(
    std::is_same_v<decltype(static_cast<void (*)(runtime_t&, std::int32_t, double, const float*,
                                                 std::uint32_t, float)>(&SpawnBallSparkle)),
                   void (*)(runtime_t&, std::int32_t, double, const float*, std::uint32_t, float)>);
static_assert(std::is_same_v<decltype(&NewUpper),
                             efEffect::CUpper* (*)(runtime_t&, const float*, std::uint32_t, float,
                                                   bool, std::int32_t, float)>);
static_assert(std::is_constructible_v<efEffect::CProjectile, runtime_t&, std::int32_t, const float*,
                                      const float*, const float*, float, double>);
static_assert(
    std::is_same_v<decltype(&SpawnMapleLeafImpact), void (*)(runtime_t&, const float*, float)>);
// The ground flame takes the request, its colour and the strong flag; the
// bat's failed-item cloud its second colour too.
static_assert(std::is_constructible_v<efEffect::CGroundFlame, runtime_t&, const EffectRequest&,
                                      std::uint32_t, std::uint8_t>);
static_assert(std::is_constructible_v<efEffect::CBatFailItem, runtime_t&, const float*, float,
                                      float, std::uint32_t, std::uint32_t>);
static_assert(
    std::is_same_v<decltype(&SpawnEffectAt),
                   EffectHandle (*)(runtime_t&, std::int32_t, const float*, const float*, float)>);

class EffectFactoryNames : public factory_testing::factory_test {};

// An arrow's leaves (5 s) reach the maple hit: its spark flare, its impact
// ring and four falling leaf emitters, no stand-in's mark, no note.
TEST_F(EffectFactoryNames, TheArrowsLeavesReachTheMapleHit) {
    const float p[3] = {3.0f, 0.5f, -2.0f};
    testing_support::log_capture log;
    SpawnMapleLeafImpact(runtime, p, 5.0f);
    const auto leaves = effects_of<efEffect::CSakura>();
    ASSERT_EQ(leaves.size(), 4u);
    EXPECT_EQ(leaves[0]->position[0], 3.0f);
    EXPECT_EQ(leaves[0]->petal_size, 0.08f * 5.0f);
    EXPECT_EQ(keyed("circle_30").size(), 1u);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
    EXPECT_EQ(log.text().find("pending: "), std::string::npos);
}

// A strong ground flame's column in the first catalogue's order (colour
// 0xC8C85032, factor 1.0, sounds off, value 5, size 1.2 s) is a real
// pillar: height scale 1, draw layer 5, radius 1.2.
TEST_F(EffectFactoryNames, TheFirstCataloguesPillarFormMakesARisingPillar) {
    const float p[3] = {3.0f, 0.5f, -2.0f};
    efEffect::CUpper* const pillar = NewUpper(runtime, p, 0xC8C85032u, 1.0f, false, 5, 1.2f);
    ASSERT_NE(pillar, nullptr);
    EXPECT_TRUE(alive(pillar));
    EXPECT_EQ(pillar->colour, 0xC8C85032u);
    EXPECT_EQ(pillar->heightScale, 1.0f);
    EXPECT_EQ(pillar->drawLayer, 5);
    EXPECT_EQ(pillar->radius, 1.2f);
    EXPECT_EQ(pillar->position[2], -2.0f);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
}

// A glowing arrow in the bombs' form (kind, start, apex, end, size, flight
// time) is a real projectile: category 5, its glow, no stand-in's mark.
TEST_F(EffectFactoryNames, TheProjectileFormMakesARealProjectile) {
    const float p[3] = {3.0f, 0.5f, -2.0f};
    const float end[3] = {p[0] + 4.0f, p[1], p[2]};
    const float apex[3] = {p[0] + 2.0f, p[1] + 1.0f, p[2]};
    testing_support::log_capture log;
    auto* const arrow = new efEffect::CProjectile(runtime, 1, p, apex, end, 1.0f, 0.5);
    EXPECT_TRUE(alive(arrow));
    EXPECT_EQ(arrow->category, 5);
    EXPECT_NE(arrow->glow, nullptr);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
    EXPECT_EQ(log.text().find("pending: CProjectile"), std::string::npos);
}

// The grey smoke and the hit flashes reach their bodies: no stand-in's
// mark, no note; the puff's smoke, the cloud, the flashes' rings.
TEST_F(EffectFactoryNames, GreySmokeAndHitFlashesReachTheirBodies) {
    const float p[3] = {3.0f, 0.5f, -2.0f};
    testing_support::log_capture log;
    // Actors and puppets: a dust puff (position, size); puppets' grey smoke.
    SpawnGreySmokePuff(runtime, p, 1.5f);
    EXPECT_EQ(keyed("smoke").size(), 2u);
    SpawnGreySmoke(runtime, p, 2.0f);
    EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), 1u);
    SpawnOrangeHitFlash(runtime, p, 1.0f, 0.5f);
    SpawnBlueHitFlash(runtime, p, 1.0f, -0.5f);
    EXPECT_EQ(keyed("circle_30").size(), 2u);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
    EXPECT_EQ(log.text().find("pending: "), std::string::npos);
}

// A status cloud's sparkles in both orders of arguments reach their body:
// thirty "ball_02" sparkles each, the same ones, no stand-in, no note.
TEST_F(EffectFactoryNames, BothSparkleFormsReachTheRealSparkles) {
    const float p[3] = {3.0f, 0.5f, -2.0f};
    testing_support::log_capture log;
    const RandomState128 seed = runtime.random;
    SpawnBallSparkle(runtime, p, 1.8f, 0x78C86496u, 5, 0.3);
    const auto own = keyed("ball_02");
    ASSERT_EQ(own.size(), 30u);
    const float first_x = own[0]->base.position[0];
    const double first_time = own[0]->time;
    ClearAllEffects(runtime);
    runtime.random = seed;
    SpawnBallSparkle(runtime, 5, 0.3, p, 0x78C86496u, 1.8f);
    const auto aliased = keyed("ball_02");
    ASSERT_EQ(aliased.size(), 30u);
    EXPECT_EQ(aliased[0]->base.position[0], first_x);
    EXPECT_EQ(aliased[0]->time, first_time);
    EXPECT_EQ(aliased[0]->category, 5);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
    EXPECT_EQ(log.text().find("pending: "), std::string::npos);
}

// The evasion aura's ring (point, radius, spark size) reaches its body:
// ten translucent blue sparks, no stand-in, no note.
TEST_F(EffectFactoryNames, TheEvasionAurasRingReachesTheWhiteSparkleRing) {
    const float p[3] = {3.0f, 0.5f, -2.0f};
    testing_support::log_capture log;
    SpawnSparkleRingWhite(runtime, p, 1.2f, 0.6f);
    std::size_t sparks = 0;
    for (std::int32_t category = 0; category < 16; ++category) {
        for (CBillboard* b : billboards(category))
            sparks += b->base.colour == 0x500000FFu && b->category == 5 ? 1 : 0;
    }
    EXPECT_EQ(sparks, 10u);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
    EXPECT_EQ(log.text().find("pending: "), std::string::npos);
}

// The helpers' own names reach them unchanged.
TEST_F(EffectFactoryNames, HelperAliasesReachTheirHelpers) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    SpawnBallSparkRing(runtime, p, 1.0f, 0.5f);
    EXPECT_EQ(keyed("ball_02").size(), 20u);
    EffectHandle none = SpawnEffectAt(runtime, 0, p, nullptr, 2.0f);
    EXPECT_FALSE(none);
    EXPECT_EQ(effects_of<efEffect::CSmokeTest>().at(0)->scale, 2.0f);
}

}  // namespace effect_factory_names_test
