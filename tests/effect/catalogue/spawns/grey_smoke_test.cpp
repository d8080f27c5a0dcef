// The grey smoke puff and cloud, called directly, by number and by name as
// the puppets' events and the actors call them.

#include <gtest/gtest.h>

#include "device/effect_runtime_port.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/spawns/spawns_fixture.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_spawner.h"
#include "support/log_capture.h"

using namespace tavrin::effect;

namespace grey_smoke_test {

class GreySmoke : public spawns_testing::spawns_test {};

}  // namespace grey_smoke_test

using namespace grey_smoke_test;

// The puff: two pale grey "smoke" puffs, the first size / 4 above the
// point, starting at once; the cloud: a CSmoke size / 4 above the point,
// 0.4 s into its life, puffing every 0.015 s from radius 0 to the size.
TEST_F(GreySmoke, PuffAndCloudArePaleGreySmokeAboveThePoint) {
    const float p[3] = {1.0f, 2.0f, 3.0f};
    SpawnGreySmokePuff(runtime, p, 2.0f);
    const auto puffs = keyed("smoke");
    ASSERT_EQ(puffs.size(), 2u);
    EXPECT_EQ(puffs[0]->base.position[1], 2.5f);
    for (const CBillboard* b : puffs) {
        EXPECT_EQ(b->base.colour, 0xA0F0F0F0u);
        EXPECT_EQ(b->time, 0.0);
    }

    SpawnGreySmokeBurst(runtime, p, 2.0f);
    const auto clouds = effects_of<efEffect::CSmoke>();
    ASSERT_EQ(clouds.size(), 1u);
    const efEffect::CSmoke& cloud = *clouds[0];
    EXPECT_EQ(cloud.position[0], 1.0f);
    EXPECT_EQ(cloud.position[1], 2.5f);
    EXPECT_EQ(cloud.colour, 0xA0F0F0F0u);
    EXPECT_EQ(cloud.time, 0.4);
    EXPECT_EQ(cloud.period, 0.015);
    EXPECT_EQ(cloud.spread, 1.0f);
    EXPECT_EQ(cloud.startRadius, 0.0f);
    EXPECT_EQ(cloud.endRadius, 2.0f);
    EXPECT_EQ(cloud.hasDrift, 0);
}

// Numbers 2 and 3, and the names the puppets' events and actors spawn by:
// the real puff and cloud, no stand-in's mark and no note.
TEST_F(GreySmoke, NumbersAndNamesReachTheRealSmoke) {
    testing_support::log_capture log;
    EXPECT_TRUE(HasEffectCase(2));
    EXPECT_TRUE(HasEffectCase(3));
    EXPECT_FALSE(SpawnEffect(runtime, request_of(2, 2.0f)));
    EXPECT_EQ(keyed("smoke").size(), 2u);
    EXPECT_FALSE(SpawnEffect(runtime, request_of(3, 2.0f)));
    EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), 1u);

    factory_spawner_t spawner{runtime};
    named_spawn_t args;
    args.position[1] = 1.0f;
    args.size = 1.5f;
    ClearAllEffects(runtime);
    // The puff's draws as SpawnSmokePuff makes them: the first puff's size
    // first.
    mix_seed();
    spawns_testing::replay_t r{runtime.random};
    const float first = 1.5f * (0.4f + 0.2f * r.u());
    EXPECT_TRUE(spawner.spawn_named("SpawnGreySmokePuff", args));
    const auto puffs = keyed("smoke");
    ASSERT_EQ(puffs.size(), 2u);
    EXPECT_EQ(puffs[0]->base.size[0], first);
    EXPECT_EQ(puffs[0]->base.position[1], 1.0f + 1.5f / 4.0f);
    EXPECT_TRUE(spawner.spawn_named("SpawnGreySmokeBurst", args));
    EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), 1u);
    EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
    EXPECT_EQ(log.text().find("pending: "), std::string::npos);
}
