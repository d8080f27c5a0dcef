// The sword thrust: pulses, shards, the lightning arcs and the end; the
// mirrored sizes of a short reach.

#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/pillar/pillar_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace sword_skill_test {

class SwordSkill : public pillar_testing::pillar_test {};

// 194 never draws lightning and ends at 0.6.
TEST_F(SwordSkill, Number194NeverDrawsLightning) {
    auto request = request_of(194, 5.0f);
    request.rotation[0] = 0.5f;
    spawn(request);
    const auto swords = effects_of<efEffect::CSwordSkill>();
    ASSERT_EQ(swords.size(), 1u);
    EXPECT_FALSE(swords[0]->lightning);
    EXPECT_FLOAT_EQ(swords[0]->secondSize, 7.5f);
    EXPECT_EQ(heard(u"ef908"), 1);
    step(0.0);
    double t = 0.0;
    while (alive(swords[0])) {
        step(0.02);
        t += 0.02;
        EXPECT_TRUE(bolts().empty()) << t;
    }
    EXPECT_NEAR(t, 0.6, 0.021);
}

// 195: three volts at 0.1 s with their sounds; pulses at 0.1, 0.2 and 0.3.
TEST_F(SwordSkill, Number195VoltsAndPulses) {
    spawn(request_of(195, 4.0f));
    const auto swords = effects_of<efEffect::CSwordSkill>();
    ASSERT_EQ(swords.size(), 1u);
    EXPECT_FLOAT_EQ(swords[0]->secondSize, 10.0f);
    step(0.0);
    step(0.09);
    EXPECT_TRUE(bolts().empty());
    EXPECT_EQ(models_of("effect09").size(), 0u);
    step(0.02);
    const auto volts = bolts();
    ASSERT_EQ(volts.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(volts[k]->width, 0.4f);
        EXPECT_EQ(volts[k]->pointed_ends, 1);
        EXPECT_FLOAT_EQ(volts[k]->bend[1], 2.0f + 0.3f * static_cast<float>(k + 1) * 10.0f);
    }
    EXPECT_EQ(heard(u"ef153"), 1);
    EXPECT_EQ(heard(u"ef931"), 1);
    EXPECT_EQ(models_of("effect09").size(), 1u);
    step(0.1);
    EXPECT_EQ(models_of("effect09").size(), 2u);
    step(0.1);
    EXPECT_EQ(models_of("effect09").size(), 3u);
    EXPECT_EQ(swords[0]->pulseCount, 3);
    step(0.1);
    EXPECT_EQ(swords[0]->pulseCount, 3);
    EXPECT_EQ(bolts().size(), 3u);
}

// s = 1 keeps the negative sizes along the thrust.
TEST_F(SwordSkill, ShortReachKeepsNegativeSizes) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    new efEffect::CSwordSkill(runtime, p, 0.0f, false, 1.0f, 1.5f);
    step(0.0);
    step(0.1);
    const auto flats = keyed("ball_02");
    ASSERT_EQ(flats.size(), 1u);
    EXPECT_FLOAT_EQ(flats[0]->base.size[1], -1.5f);
    const auto discs = keyed("circle_11");
    ASSERT_EQ(discs.size(), 1u);
    EXPECT_FLOAT_EQ(discs[0]->size_track.first[1], -1.2f);
    const auto pulses = models_of("effect09");
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_FLOAT_EQ(pulses[0]->base.scale[2], -1.0f);
    // Shards from 0.1 s, one per 0.02 s, each a camera-facing streak.
    const auto shards = keyed("effect06");
    EXPECT_FALSE(shards.empty());
    for (CBillboard* b : shards)
        EXPECT_EQ(static_cast<CPrimitive*>(b)->face_camera, 1);
}

// Mended: at size 0 a shard's flight has no length and no way to point;
// the streak stands upright instead of taking a NaN axis.
TEST_F(SwordSkill, ShardOfNoFlightStandsUpright) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    new efEffect::CSwordSkill(runtime, p, 0.0f, false, 0.0f, 0.0f);
    step(0.0);
    step(0.12);
    const auto shards = keyed("effect06");
    ASSERT_FALSE(shards.empty());
    for (CBillboard* b : shards) {
        const auto* shard = static_cast<CPrimitive*>(b);
        EXPECT_EQ(shard->axis[0], 0.0f);
        EXPECT_EQ(shard->axis[1], 1.0f);
        EXPECT_EQ(shard->axis[2], 0.0f);
    }
}

}  // namespace sword_skill_test
