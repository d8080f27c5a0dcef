// The spark balls: the streak's direction, the delay after it, the colour
// sets, the extras, the forwarding table and the sounds.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/burst/burst_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_sound.h"

using namespace tavrin::effect;

namespace spark_ball_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
constexpr float kRadian = 0.017453292f;

class SparkBall : public burst_testing::burst_test {
protected:
    // The delayed sounds made so far, as (key, delay).
    std::vector<std::pair<std::u16string, double>> delayed() const {
        std::vector<std::pair<std::u16string, double>> out;
        for (CSoundEffect* e : effects_of<CSoundEffect>())
            out.emplace_back(e->key(), -e->time);
        return out;
    }
    // The colours of the billboards of `key`.
    std::vector<std::uint32_t> colours_of(const std::string& key) const {
        std::vector<std::uint32_t> out;
        for (CBillboard* b : keyed(key))
            out.push_back(b->base.colour);
        return out;
    }
};

// Below 0 the angle is brought up by 360 once, then mirrored: -30 is 330,
// a mirrored 30 is 330, a mirrored -30 is 30; 400 stays 400.
TEST_F(SparkBall, AngleIsBroughtUpOnceThenMirrored) {
    struct row_t {
        float degrees;
        float mirror;
        float expected;
    };
    for (const row_t& row : std::vector<row_t>{{-30.0f, 1.0f, 330.0f},
                                               {30.0f, -1.0f, 330.0f},
                                               {-30.0f, -1.0f, 30.0f},
                                               {400.0f, 0.0f, 400.0f},
                                               {0.0f, -1.0f, 360.0f}}) {
        EXPECT_EQ(SparkBallAngle(row.degrees, row.mirror), row.expected * kRadian)
            << row.degrees << " " << row.mirror;
    }
}

// The camera looks along +z with y up: the frame is the identity, and the
// streak runs through P along (sin A, cos A, 0) from P - 1.5 s a to
// P + 1.5 s a, three quads 0.05 s apart.
TEST_F(SparkBall, StreakShootsThroughThePointInTheScreenPlane) {
    const float s = 2.0f;
    const float a = 1.5f;
    SpawnSparkBall(runtime, kAt, s, 90.0f, 1.0f, false, a, 0.0f, false, 4, 0.25);
    const std::vector<CBillboard*> streak = keyed("spark_ball");
    ASSERT_EQ(streak.size(), 3u);
    const float A = 90.0f * kRadian;
    for (std::size_t i = 0; i < streak.size(); ++i) {
        const CBillboard& q = *streak[i];
        EXPECT_NEAR(q.base.position[0], kAt[0] - 3.0f * a, 1e-5f);
        EXPECT_NEAR(q.base.position[1], kAt[1], 1e-5f);
        EXPECT_NEAR(q.position_track.first[0], kAt[0] + 3.0f * a, 1e-5f);
        EXPECT_EQ(q.base.rotation, A);
        EXPECT_EQ(q.base.size[0], s * 0.3f * 0.2f);
        EXPECT_EQ(q.base.size[1], s * 0.3f * 0.2f * a);
        EXPECT_EQ(q.size_track.first[0], 0.4f * s);
        EXPECT_EQ(q.size_track.first[1], 2.0f * s * a);
        EXPECT_EQ(q.base.uv[0], 0.75f);
        EXPECT_EQ(q.base.colour, 0xC8A0A032u);
        EXPECT_EQ(q.lifetime, 0.2);
        EXPECT_EQ(q.depth_test, 0);
        EXPECT_DOUBLE_EQ(q.time, -(0.05 * static_cast<double>(i) + 0.25));
    }
}

// With no direction there is no streak, and everything after it still
// comes 0.1 s after the delay.
TEST_F(SparkBall, NoDirectionMakesNoStreakButKeepsTheTenthOfASecond) {
    SpawnSparkBall(runtime, kAt, 1.0f, kNoDirection, kNoDirection, true, 3.0f, 0.0f, true, 4, 0.2);
    EXPECT_TRUE(keyed("spark_ball").empty());
    const std::vector<CBillboard*> flashes = keyed("hit1");
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_DOUBLE_EQ(flashes[0]->time, -0.3);
    EXPECT_DOUBLE_EQ(flashes[1]->time, -0.35);
    const std::vector<CEffectModel*> rings = models_of("effect06");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_DOUBLE_EQ(rings[0]->time, -0.3);
    EXPECT_DOUBLE_EQ(rings[1]->time, -0.37);
    for (CBillboard* spark : keyed("hit2"))
        EXPECT_LE(spark->time, -0.3);
    const std::vector<CBillboard*> ground = keyed("circle_11");
    ASSERT_EQ(ground.size(), 2u);
    EXPECT_DOUBLE_EQ(ground[1]->time, -0.38);
    ASSERT_EQ(keyed("circle_04").size(), 1u);
    EXPECT_DOUBLE_EQ(keyed("circle_04")[0]->time, -0.3);
}

// Element 3 takes the green set, every other element the yellow one.
TEST_F(SparkBall, ElementThreeIsGreenOthersYellow) {
    struct row_t {
        std::int32_t element;
        std::uint32_t flash, ringSecond, sparks;
    };
    for (const row_t& row : std::vector<row_t>{{3, 0xC832D732u, 0x6432C832u, 0xC864FA14u},
                                               {4, 0xC8A0A032u, 0x64969632u, 0xC8FFD700u},
                                               {0, 0xC8A0A032u, 0x64969632u, 0xC8FFD700u},
                                               {-3, 0xC8A0A032u, 0x64969632u, 0xC8FFD700u}}) {
        ClearAllEffects(runtime);
        SpawnSparkBall(runtime, kAt, 1.0f, 45.0f, 1.0f, false, 1.0f, 0.0f, true, row.element, 0.0);
        EXPECT_EQ(colours_of("spark_ball"), std::vector<std::uint32_t>(3, row.flash));
        EXPECT_EQ(colours_of("hit1"), std::vector<std::uint32_t>(2, row.flash));
        EXPECT_EQ(colours_of("circle_11"), std::vector<std::uint32_t>(2, row.ringSecond));
        EXPECT_EQ(colours_of("hit2"), std::vector<std::uint32_t>(12, row.sparks));
        for (CEffectModel* m : models_of("effect06")) {
            EXPECT_EQ(m->base.first_colour, 0x506464C8u);
            EXPECT_EQ(m->base.last_colour, row.ringSecond);
        }
    }
}

// The lightning value only switches the burst on: thirty bolts sized by the
// ball, started within 0.3 s (the ball's delay equals the cut).
TEST_F(SparkBall, LightningAddsThirtyBoltsWithinAThirdOfASecond) {
    SpawnSparkBall(runtime, kAt, 2.0f, kNoDirection, kNoDirection, false, 1.0f, 0.001f, false, 4,
                   0.0);
    const std::vector<CLightningRun*> bolts = runs();
    ASSERT_EQ(bolts.size(), 30u);
    for (CLightningRun* bolt : bolts) {
        EXPECT_LE(bolt->time, 0.0);
        EXPECT_GE(bolt->time, -0.3);
        EXPECT_EQ(bolt->depth_test, 0);
        EXPECT_EQ(bolt->run_length, 0.5f);
        EXPECT_GE(bolt->lifetime, 0.15);
        EXPECT_LT(bolt->lifetime, 0.25);
    }
    ClearAllEffects(runtime);
    SpawnSparkBall(runtime, kAt, 2.0f, kNoDirection, kNoDirection, false, 1.0f, 0.0f, false, 4,
                   0.0);
    EXPECT_TRUE(runs().empty());
}

// A delay past the cut holds every bolt back by the difference.
TEST_F(SparkBall, LightningBurstHoldsBackByTheDelayPastTheCut) {
    struct row_t {
        double delay, cut, latest, earliest;
    };
    for (const row_t& row :
         std::vector<row_t>{{0.1, 0.1, 0.0, -0.3}, {0.6, 0.1, -0.5, -0.8}, {0.1, 0.5, 0.0, -0.3}}) {
        ClearAllEffects(runtime);
        SpawnLightningBurst(runtime, kAt, 1.0f, row.delay, row.cut);
        const std::vector<CLightningRun*> bolts = runs();
        ASSERT_EQ(bolts.size(), 30u);
        for (CLightningRun* bolt : bolts) {
            EXPECT_LE(bolt->time, row.latest + 1e-12) << row.delay;
            EXPECT_GE(bolt->time, row.earliest - 1e-12) << row.delay;
        }
    }
}

// Twelve blue shards fly out in the vertical x-y plane, 1.4 .. 2.1 sizes.
TEST_F(SparkBall, IceShardsFlyInTheVerticalPlane) {
    const float s = 2.0f;
    SpawnIceShardBurst(runtime, kAt, s, 0.1);
    const std::vector<CBillboard*> shards = keyed("ice_01");
    ASSERT_EQ(shards.size(), 12u);
    for (CBillboard* b : shards) {
        EXPECT_EQ(b->base.colour, 0xC86464C8u);
        EXPECT_EQ(b->position_track.first[2], kAt[2]);
        const float dx = b->position_track.first[0] - kAt[0];
        const float dy = b->position_track.first[1] - kAt[1];
        const float reach = std::sqrt(dx * dx + dy * dy);
        EXPECT_GE(reach, 1.4f * s - 1e-4f);
        EXPECT_LT(reach, 2.1f * s + 1e-4f);
        EXPECT_GE(b->base.size[0], 0.15f * s);
        EXPECT_LT(b->base.size[0], 0.3f * s);
        EXPECT_LE(b->time, -0.1);
        EXPECT_GT(b->time, -0.3);
        EXPECT_GE(b->lifetime, 0.4);
        EXPECT_LT(b->lifetime, 0.5);
    }
}

// The forwarding table: small, medium and large red balls.
TEST_F(SparkBall, SizedBallsForwardTheirTable) {
    struct row_t {
        void (*spawn)(runtime_t&, const float*, float, float, float);
        bool extraSounds;
        float trail;
        bool rings;
    };
    for (const row_t& row : std::vector<row_t>{{SpawnSparkBallSmall, false, 1.0f, false},
                                               {SpawnSparkBallMedium, true, 1.4f, false},
                                               {SpawnSparkBallLarge, true, 3.0f, true}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        row.spawn(runtime, kAt, 1.0f, 0.0f, 1.0f);
        const std::vector<CBillboard*> streak = keyed("spark_ball");
        ASSERT_EQ(streak.size(), 3u);
        EXPECT_EQ(streak[0]->base.colour, 0xC8DC4669u);
        EXPECT_EQ(streak[0]->base.size[1], 0.3f * 0.2f * row.trail);
        EXPECT_EQ(heard(u"ef933"), row.extraSounds ? 1 : 0);
        EXPECT_EQ(keyed("circle_11").size(), row.rings ? 2u : 0u);
        EXPECT_EQ(colours_of("hit2"), std::vector<std::uint32_t>(12, 0xC8C86432u));
    }
}

// The blue spiral ball's set; the spiral ball always has a streak.
TEST_F(SparkBall, SpiralBlueVariantAndAlwaysAStreak) {
    SpawnSparkBallSpiral(runtime, kAt, 1.0f, kNoDirection, 1.0f, false, 1.0f, 0.0f, true, true);
    EXPECT_EQ(colours_of("spark_ball"), std::vector<std::uint32_t>(3, 0xC86464C8u));
    EXPECT_EQ(colours_of("circle_11"), std::vector<std::uint32_t>(2, 0x643250C8u));
    EXPECT_EQ(colours_of("hit2"), std::vector<std::uint32_t>(12, 0xC83264C8u));
}

// The ice ball: its colours, sounds and shards.
TEST_F(SparkBall, IceBallColoursSoundsAndShards) {
    SpawnIceSparkBall(runtime, kAt, 1.0f, 10.0f, 1.0f, true, 1.0f, 0.5f, true);
    EXPECT_EQ(colours_of("spark_ball"), std::vector<std::uint32_t>(3, 0xC85046F0u));
    EXPECT_EQ(colours_of("circle_11"), std::vector<std::uint32_t>(2, 0x643232C8u));
    EXPECT_EQ(colours_of("hit2"), std::vector<std::uint32_t>(12, 0xC85A5AE6u));
    EXPECT_EQ(keyed("ice_01").size(), 12u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef909", u"ef376", u"ef933", u"ef082"}));
    const auto later = delayed();
    const std::vector<std::pair<std::u16string, double>> expected{
        {u"ef095", 0.1}, {u"ef703", 0.1}, {u"ef806", 0.1}};
    EXPECT_EQ(later, expected);
}

// The ball's sounds: three at once, the rest after the delay plus 0.1 s.
TEST_F(SparkBall, SoundsByGroup) {
    SpawnSparkBall(runtime, kAt, 1.0f, 0.0f, 1.0f, true, 1.0f, 0.0f, true, 4, 0.5);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef909", u"ef933", u"ef082"}));
    const auto later = delayed();
    ASSERT_EQ(later.size(), 6u);
    const std::vector<std::u16string> keys{u"ef060", u"ef061", u"ef063",
                                           u"ef064", u"ef703", u"ef704"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(later[i].first, keys[i]);
        EXPECT_DOUBLE_EQ(later[i].second, 0.6);
    }
}

// The blast: an undirected large ball with lightning, two blast hits and
// three sounds.
TEST_F(SparkBall, BlastIsAnUndirectedBallWithTwoHits) {
    SpawnSparkBallBlast(runtime, kAt, 1.0f);
    EXPECT_TRUE(keyed("spark_ball").empty());
    EXPECT_EQ(runs().size(), 30u);
    EXPECT_EQ(keyed("circle_04").size(), 1u);
    EXPECT_EQ(heard(u"sb005"), 1);
    EXPECT_EQ(heard(u"sb002"), 1);
    EXPECT_EQ(heard(u"sb006"), 1);
}

// Without a device owner the camera frame is the identity; an upside-down
// camera turns the screen's up downward.
TEST_F(SparkBall, CameraFrameFollowsTheDeviceCamera) {
    D3DXMATRIX frame = CameraFrame(runtime);
    const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &up, &frame);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    device.state.up = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    frame = CameraFrame(runtime);
    D3DXVec3TransformNormal(&turned, &up, &frame);
    EXPECT_NEAR(turned.y, -1.0f, 1e-6f);
    // The eye on the look-at point keeps the reference forward.
    device.state.up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    device.state.eye = device.state.look_at;
    frame = CameraFrame(runtime);
    D3DXVec3TransformNormal(&turned, &up, &frame);
    EXPECT_TRUE(std::isfinite(turned.x) && std::isfinite(turned.y) && std::isfinite(turned.z));
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    runtime_t bare{nullptr, sound_env_t{}, effect_testing::kTestSeed};
    frame = CameraFrame(bare);
    EXPECT_EQ(frame._11, 1.0f);
    EXPECT_EQ(frame._22, 1.0f);
    EXPECT_EQ(frame._33, 1.0f);
}

}  // namespace spark_ball_test
