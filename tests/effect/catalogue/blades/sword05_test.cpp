// The sword spiral and the sword bursts: the spiral's pairs spread by their
// count, its end, the bursts' pieces and the numbers built from them.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/recording.h"
#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/blades/blades_fixture.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/thunder_ball.h"

using namespace tavrin::effect;

namespace sword05_test {

class effect_sword05 : public blades_testing::blades_test {};

// 200 pairs per second: a 0.1 s step makes 20 pairs, the k-th pair at the
// spiral's fraction k × 0.005 (by the count, not the time), its two puffs
// on opposite arms.
TEST_F(effect_sword05, TenthOfASecondMakesTwentyPairsSpreadByCount) {
    const float p[3] = {1.0f, 0.0f, 2.0f};
    auto* const spiral = new efEffect::CSwordSkill05(runtime, p, 10.0f);
    step(0.0);
    EXPECT_TRUE(fresh("smoke_00").empty());
    step(0.1);
    const auto puffs = fresh("smoke_00");
    ASSERT_EQ(puffs.size(), 40u);
    EXPECT_EQ(spiral->puffCount, 20);
    // The puffs start on the spiral (their sideways throw is in their
    // tracks): the outer arm at P + O, the inner at P - O.
    for (int k = 0; k < 20; ++k) {
        const float f = static_cast<float>(k * 0.005);
        const float d = (0.5f + 0.5f * f) * 10.0f;
        const float b = 2.0f * 6.2831855f * f;
        const CBillboard& out = *puffs[2 * k];
        const CBillboard& in = *puffs[2 * k + 1];
        EXPECT_NEAR(out.base.position[0], 1.0f + std::sin(b) * d, 1e-5f) << k;
        EXPECT_NEAR(out.base.position[2], 2.0f + std::cos(b) * d, 1e-5f) << k;
        EXPECT_NEAR(in.base.position[0], 1.0f - std::sin(b) * d, 1e-5f) << k;
        EXPECT_NEAR(in.base.position[2], 2.0f - std::cos(b) * d, 1e-5f) << k;
        EXPECT_EQ(out.base.position[1], 0.0f) << k;
        EXPECT_EQ(out.base.colour & 0x00FFFFFFu, 0xC85032u) << k;
        EXPECT_EQ(out.lifetime, 0.5) << k;
        EXPECT_EQ(out.depth_test, 0) << k;
    }
}

// Alive while the time is below 1.0; the update that reaches 1.0 ends it.
TEST_F(effect_sword05, EndsOnceTheTimeReachesOneSecond) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    auto* const spiral = new efEffect::CSwordSkill05(runtime, p, 1.0f);
    step(0.0);
    step(0.5);
    step(0.4375);
    EXPECT_TRUE(alive(spiral));
    step(0.0625);
    EXPECT_FALSE(alive(spiral));
}

// Glows, the orange whirl of 1.3 s, the spiral, six ground rings 0.2 s
// apart and the sounds.
TEST_F(effect_sword05, SpawnMakesWhirlSpiralAndRings) {
    const float p[3] = {1.0f, 0.0f, 2.0f};
    SpawnSwordSkill05(runtime, p, 6.0f);
    const auto whirls = effects_of<efEffect::CRotateAttack>();
    ASSERT_EQ(whirls.size(), 1u);
    EXPECT_EQ(whirls[0]->duration, 1.3);
    EXPECT_EQ(whirls[0]->size, 2.0f);
    EXPECT_EQ(whirls[0]->sparkColour, 0xC8C83232u);
    const auto spirals = effects_of<efEffect::CSwordSkill05>();
    ASSERT_EQ(spirals.size(), 1u);
    EXPECT_EQ(spirals[0]->radius, 6.0f);
    EXPECT_FLOAT_EQ(spirals[0]->puffSize, 1.2f);
    EXPECT_EQ(spirals[0]->category, 16);
    std::vector<double> rings;
    for (CEffectModel* m : models()) {
        if (m->lifetime == 0.5)
            rings.push_back(m->time);
    }
    EXPECT_EQ(rings, (std::vector<double>{-0.0, -0.2, -0.4, -0.6000000000000001, -0.8, -1.0}));
    EXPECT_EQ(keyed("circle_11").size(), 2u);
    EXPECT_EQ(keyed("circle_04").size(), 1u);
    for (const char16_t* key :
         {u"ef060", u"ef073", u"ef704", u"ef810", u"ef933", u"ef063", u"ef064", u"ef072"})
        EXPECT_EQ(heard(key), 1) << static_cast<int>(key[3]);
    // "ef810" again 0.3 s and 0.6 s later.
    std::vector<double> later;
    for (const CSoundEffect* sound : effects_of<CSoundEffect>()) {
        EXPECT_EQ(sound->key(), u"ef810");
        later.push_back(sound->time);
    }
    EXPECT_EQ(later, (std::vector<double>{-0.3, -0.6}));
}

// The streaks start between S / 2 and S from the point, the flame tongues
// between 0.7 S and 1.4 S; forty of each.
TEST_F(effect_sword05, RotateBlowBurstStreaksAndTonguesStartInTheirRings) {
    mix_seed();
    const float p[3] = {1.0f, 2.0f, 3.0f};
    const float S = 4.0f;
    SpawnRotateBlowBurst(runtime, p, S);
    ASSERT_EQ(effects_of<efEffect::CRotateBlow>().size(), 1u);
    EXPECT_FALSE(effects_of<efEffect::CRotateBlow>()[0]->blue);
    std::size_t streaks = 0;
    std::size_t tongues = 0;
    for (CPrimitive* piece : primitives_of("ball_03")) {
        if (piece->base.colour != 0xC8C83232u)
            continue;
        ++streaks;
        const float dx = piece->base.position[0] - p[0];
        const float dz = piece->base.position[2] - p[2];
        const float d = std::sqrt(dx * dx + dz * dz);
        EXPECT_GT(d, S / 2.0f - 1e-5f);
        EXPECT_LE(d, S + 1e-5f);
        EXPECT_EQ(piece->mode, 1);
        EXPECT_EQ(piece->face_camera, 1);
        EXPECT_EQ(piece->position_track.first[1], p[1] + 6.0f * S);
        EXPECT_LE(piece->time, 0.0);
        EXPECT_GT(piece->time, -0.8);
    }
    for (CPrimitive* piece : primitives_of("effect06")) {
        ++tongues;
        const float dx = piece->base.position[0] - p[0];
        const float dz = piece->base.position[2] - p[2];
        const float d = std::sqrt(dx * dx + dz * dz);
        EXPECT_GT(d, 0.7f * S - 1e-5f);
        EXPECT_LE(d, 1.4f * S + 1e-5f);
        const std::uint32_t alpha = piece->base.colour >> 24;
        EXPECT_GE(alpha, 153u);
        EXPECT_LE(alpha, 255u);
        EXPECT_EQ(piece->base.colour & 0x00FFFFFFu, 0xC85032u);
        EXPECT_GE(piece->lifetime, 0.3);
        EXPECT_LE(piece->lifetime, 0.45);
    }
    EXPECT_EQ(streaks, 40u);
    EXPECT_EQ(tongues, 40u);
    EXPECT_EQ(heard(u"ef077"), 1);
}

// Thirty bolts of "thunder_00", 20 segments, a window of 0.4, no depth
// test, each up to 0.8 s late; a thunder ball of 0.9 size for 1.5 s.
TEST_F(effect_sword05, ThunderBurstMakesThirtyRunningBolts) {
    const float p[3] = {1.0f, 2.0f, 3.0f};
    SpawnThunderSwordBurst(runtime, p, 9.0f);
    const auto bolts = effects_of<CLightningRun>();
    ASSERT_EQ(bolts.size(), 30u);
    for (const CLightningRun* bolt : bolts) {
        EXPECT_EQ(bolt->segments, 20);
        EXPECT_FLOAT_EQ(bolt->run_length, 0.4f);
        EXPECT_EQ(bolt->depth_test, 0);
        EXPECT_EQ(bolt->pointed_ends, 1);
        EXPECT_GE(bolt->lifetime, 0.2);
        EXPECT_LE(bolt->lifetime, 0.35);
        EXPECT_GE(bolt->width, 0.2699f);
        EXPECT_LE(bolt->width, 0.54f);
        EXPECT_GE(bolt->jitter, 0.8999f);
        EXPECT_LE(bolt->jitter, 1.8f);
        EXPECT_LE(bolt->time, 0.0);
        EXPECT_GT(bolt->time, -0.8);
        EXPECT_EQ(texture_key(bolt->texture.get()), "thunder_00");
    }
    const auto balls = effects_of<CThunderBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->lifetime, 1.5);
    EXPECT_FLOAT_EQ(balls[0]->size, 8.1f);
    EXPECT_EQ(effects_of<efEffect::CRotateAttack>()[0]->sparkColour, 0xC83232C8u);
    EXPECT_EQ(heard(u"ef930b"), 1);
}

// Size 0: no width, no jitter, every point at P; nothing is NaN and the
// bolts draw nothing.
TEST_F(effect_sword05, ThunderBurstOfSizeZeroHasNoNaN) {
    const float p[3] = {1.0f, 2.0f, 3.0f};
    SpawnThunderSwordBurst(runtime, p, 0.0f);
    const auto bolts = effects_of<CLightningRun>();
    ASSERT_EQ(bolts.size(), 30u);
    for (CLightningRun* bolt : bolts) {
        EXPECT_EQ(bolt->width, 0.0f);
        EXPECT_EQ(bolt->jitter, 0.0f);
        for (const auto& point : bolt->drawn) {
            for (float v : point)
                EXPECT_TRUE(std::isfinite(v));
        }
    }
    step(0.0);
    for (int i = 0; i < 60; ++i)
        step(1.0 / 60.0);
    recorder_.ClearCalls();
    for (CLightningRun* bolt : effects_of<CLightningRun>()) {
        bolt->time = 0.1;
        bolt->Update(0.0);
        bolt->Draw();
    }
    for (const gfx::RecordedCall& call : recorder_.Calls("DrawPrimitiveUP")) {
        for (std::uint32_t k = 0; k < call.VertexCount(); ++k) {
            const gfx::VertexFields v = call.Vertex(k);
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        }
    }
}

// Fragments thrown forward along (sin a, 0, cos a) and fanned in the x-y
// plane; the glows lie across that direction; a thrust hit of 0.5 size
// with flag 0; nine sounds.
TEST_F(effect_sword05, StoneBreakThrowsForwardAndFansOut) {
    mix_seed();
    const float p[3] = {1.0f, 2.0f, 3.0f};
    const float a = 0.6f;
    const float S = 10.0f;
    SpawnStoneBreak(runtime, p, S, a);
    const float D[3] = {std::sin(a), 0.0f, std::cos(a)};
    const auto stones = keyed("stone_01");
    ASSERT_EQ(stones.size(), 24u);
    for (std::size_t i = 0; i < 12; ++i) {
        const CBillboard& s = *stones[i];
        // The start lies on a ring of 0.6 S across D; the flight along D.
        const float v[3] = {s.base.position[0] - p[0], s.base.position[1] - p[1],
                            s.base.position[2] - p[2]};
        EXPECT_NEAR(v[0] * D[0] + v[1] * D[1] + v[2] * D[2], 0.0f, 1e-4f) << i;
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.6f * S, 1e-4f) << i;
        const float f[3] = {s.position_track.first[0] - s.base.position[0],
                            s.position_track.first[1] - s.base.position[1],
                            s.position_track.first[2] - s.base.position[2]};
        const float reach = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        EXPECT_NEAR(f[0], reach * D[0], 1e-4f) << i;
        EXPECT_NEAR(f[2], reach * D[2], 1e-4f) << i;
        EXPECT_GE(reach, 1.2f * S - 1e-4f) << i;
        EXPECT_LE(reach, 2.4f * S + 1e-4f) << i;
        EXPECT_EQ(s.depth_test, 0) << i;
        EXPECT_EQ(s.base.colour, 0xC8F08C46u) << i;
    }
    for (std::size_t i = 12; i < 24; ++i) {
        const CBillboard& s = *stones[i];
        EXPECT_EQ(s.base.position[0], p[0]) << i;
        EXPECT_EQ(s.position_track.first[2], p[2]) << i;
        const float dx = s.position_track.first[0] - p[0];
        const float dy = s.position_track.first[1] - p[1];
        const float reach = std::sqrt(dx * dx + dy * dy);
        EXPECT_GE(reach, 0.8f * S - 1e-4f) << i;
        EXPECT_LE(reach, 1.2f * S + 1e-4f) << i;
    }
    for (CPrimitive* glow : primitives_of("circle_11")) {
        EXPECT_EQ(glow->mode, 1);
        EXPECT_FLOAT_EQ(glow->axis[0], D[0]);
        EXPECT_FLOAT_EQ(glow->axis[2], D[2]);
    }
    const auto thrusts = effects_of<efEffect::CHitThrust2>();
    ASSERT_EQ(thrusts.size(), 1u);
    EXPECT_EQ(thrusts[0]->blue, 0);
    EXPECT_EQ(thrusts[0]->size, 5.0f);
    EXPECT_FLOAT_EQ(thrusts[0]->direction[0], D[0]);
    for (const char16_t* key : {u"ef703", u"ef095", u"ef806", u"ef073", u"ef803"})
        EXPECT_GE(heard(key), 1);
}

TEST_F(effect_sword05, NumbersAreWired) {
    const struct {
        std::int32_t number;
        int spirals;
        int bolts;
        int blows;
        int thrusts;
    } cases[] = {{198, 1, 0, 0, 0},  {253, 1, 0, 0, 0}, {254, 1, 0, 0, 0},
                 {202, 0, 30, 0, 0}, {188, 0, 0, 1, 0}, {258, 0, 0, 1, 0},
                 {62, 0, 0, 0, 1},   {192, 0, 0, 0, 1}, {255, 1, 0, 0, 0}};
    for (const auto& c : cases) {
        ClearAllEffects(runtime);
        sounds.clear();
        EXPECT_TRUE(HasEffectCase(c.number)) << c.number;
        spawn(request_of(c.number, 2.0f));
        EXPECT_EQ(effects_of<efEffect::CSwordSkill05>().size(), std::size_t(c.spirals)) << c.number;
        EXPECT_EQ(effects_of<CLightningRun>().size(), std::size_t(c.bolts)) << c.number;
        EXPECT_EQ(effects_of<efEffect::CRotateBlow>().size(), std::size_t(c.blows)) << c.number;
        EXPECT_EQ(effects_of<efEffect::CHitThrust2>().size(), std::size_t(c.thrusts)) << c.number;
        if (c.number == 198 || c.number == 255) {
            EXPECT_EQ(heard(u"ef077"), 1);
        }
        if (c.thrusts != 0) {
            EXPECT_EQ(effects_of<efEffect::CHitThrust2>()[0]->size, c.number == 62 ? 7.5f : 1.0f)
                << c.number;
        }
    }
}

// 255: a disc of a hundred rising puffs 0.01 s apart within 0.4 s of the
// point (radius at most 0.5 × 0.8 size), then spark streaks and the spiral.
TEST_F(effect_sword05, NumberTwoFiftyFiveRaisesADiscOfSmokeFirst) {
    spawn(request_of(255, 2.0f));
    const auto puffs = keyed("smoke_00");
    ASSERT_EQ(puffs.size(), 100u);
    for (std::size_t i = 0; i < puffs.size(); ++i) {
        const CBillboard& puff = *puffs[i];
        EXPECT_DOUBLE_EQ(puff.time, -0.01 * static_cast<double>(i)) << i;
        EXPECT_EQ(puff.lifetime, 0.4) << i;
        EXPECT_EQ(puff.base.colour, 0x64C83232u) << i;
        const float dx = puff.base.position[0] - 4.0f;
        const float dz = puff.base.position[2] - 6.0f;
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 0.8f + 1e-5f) << i;
        EXPECT_EQ(puff.base.position[1], 2.0f) << i;
        EXPECT_FLOAT_EQ(puff.position_track.first[1], 2.0f + 8.0f) << i;
    }
    EXPECT_EQ(keyed("spark_ball").size(), 24u);
    EXPECT_EQ(effects_of<efEffect::CSwordSkill05>().size(), 1u);
}

}  // namespace sword05_test
