// The rotating hits, wind rings, flame columns, dash cones and impact
// waves.

#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/blows/blows_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"

using namespace tavrin::effect;

namespace effect_rotate_test {

class EffectRotate : public blows_testing::blows_test {
protected:
    static constexpr float kAt[3] = {2.0f, 1.0f, -3.0f};

    static EffectRequest request_of(std::int32_t number, float scale) {
        EffectRequest request;
        request.number = number;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kAt[i];
        request.scale[0] = scale;
        return request;
    }
};

}  // namespace effect_rotate_test

using namespace effect_rotate_test;

// A rotating hit of 0.3 s makes a wind ring every 0.025 s (about twelve)
// one unit above the point; its two cones live 0.6 s and spin opposite ways.
TEST_F(EffectRotate, ARotatingHitSpinsTwoConesAndAddsWindRings) {
    auto* hit = SpawnRotateHit(runtime, kAt);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef810"}));
    const std::vector<CEffectModel*> cones = models_of("effect01");
    ASSERT_EQ(cones.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const CEffectModel& c = *cones[static_cast<std::size_t>(i)];
        EXPECT_EQ(c.lifetime, 0.6);
        EXPECT_EQ(c.angle_track.function, TrackRateScalar);
        EXPECT_FLOAT_EQ(c.angle_track.first[0], i == 0 ? 0.9424779f : -0.9424779f);
        EXPECT_EQ(c.base.first_colour, 0xFFC83232u);
        EXPECT_EQ(c.base.last_colour, 0x32C83232u);
        EXPECT_FLOAT_EQ(c.scale_track.first[0], 1.4f * 9.0f);
        EXPECT_EQ(c.model.segments, 32u);
    }
    const double end = run_out(hit, 1.0 / 120.0);
    EXPECT_NEAR(end, 0.3, 1.0 / 120.0 + 1e-9);
    const std::vector<CBillboard*> rings = keyed("wind_00");
    EXPECT_GE(rings.size(), 11u);
    EXPECT_LE(rings.size(), 12u);
    for (CBillboard* b : rings) {
        auto* ring = dynamic_cast<CPrimitive*>(b);
        ASSERT_NE(ring, nullptr);
        EXPECT_FLOAT_EQ(ring->base.position[1], kAt[1] + 1.0f);
        EXPECT_EQ(ring->base.colour & 0x00FFFFFFu, 0x00FFFFFFu);
        EXPECT_GE(ring->base.colour >> 24, 100u);
        EXPECT_LT(ring->base.colour >> 24, 150u);
        EXPECT_EQ(ring->mode, 1);
        EXPECT_GE(ring->size_track.first[0], 0.8f * 9.0f);
        EXPECT_LE(ring->size_track.first[0], 1.7f * 9.0f);
    }
    // The cones outlive the hit until 0.6 s.
    EXPECT_EQ(models_of("effect01").size(), 2u);
}

// A wind ring without an axis lies flat (mode 0, facing up); with one it
// stands along it (mode 1). Both are depth-tested and grow along CurvePow2.
TEST_F(EffectRotate, AWindRingWithoutAnAxisLiesFlat) {
    CPrimitive* flat = SpawnWindRing(runtime, 0.5f, 0x80FFFFFFu, nullptr, 0.4, kAt, 1.0f, 3.0f);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->mode, 0);
    EXPECT_FLOAT_EQ(flat->axis[1], 1.0f);
    EXPECT_EQ(flat->depth_test, 1);
    EXPECT_EQ(std::get<curve_t>(flat->size_track.argument).plain(), &CurvePow2);
    EXPECT_FLOAT_EQ(flat->base.size[0], 1.0f);
    EXPECT_FLOAT_EQ(flat->size_track.first[1], 3.0f);
    EXPECT_FLOAT_EQ(flat->alpha_track.first[0], 0.3f);
    const float axis[3] = {1.0f, 0.0f, 0.0f};
    CPrimitive* along = SpawnWindRing(runtime, 0.5f, 0x80FFFFFFu, axis, 0.4, kAt, 1.0f, 3.0f);
    ASSERT_NE(along, nullptr);
    EXPECT_EQ(along->mode, 1);
    EXPECT_FLOAT_EQ(along->axis[0], 1.0f);
}

// Number 552: rings at 0, 0.1 and 0.2 s; the update making the third ends
// the wave. A period of 0 makes no ring after the first and never ends.
TEST_F(EffectRotate, AWaveMakesItsRingsThenEnds) {
    EffectHandle none = SpawnEffect(runtime, request_of(552, 4.0f));
    EXPECT_FALSE(none);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073"}));
    const std::vector<efEffect::CWaveImpact*> waves = effects_of<efEffect::CWaveImpact>();
    ASSERT_EQ(waves.size(), 1u);
    efEffect::CWaveImpact* wave = waves[0];
    EXPECT_EQ(wave->ringsMade, 1);
    EXPECT_EQ(models_of("effect06").size(), 1u);
    const CEffectModel& first = *models_of("effect06")[0];
    EXPECT_EQ(first.base.first_colour, 0x4B6464C8u);
    EXPECT_EQ(first.base.last_colour, 0x5AC86432u);
    EXPECT_FLOAT_EQ(first.scale_track.first[0], 4.0f);
    EXPECT_EQ(first.face_camera, 0);
    step(0.0);
    double t = 0.0;
    std::vector<double> ringTimes;
    std::size_t rings = 1;
    while (alive(wave)) {
        step(0.01);
        t += 0.01;
        const std::size_t now = models_of("effect06").size();
        if (now > rings)
            ringTimes.push_back(t);
        rings = now;
    }
    ASSERT_EQ(ringTimes.size(), 2u);
    EXPECT_NEAR(ringTimes[0], 0.1, 0.011);
    EXPECT_NEAR(ringTimes[1], 0.2, 0.011);
    EXPECT_NEAR(t, 0.2, 0.011);

    ClearAllEffects(runtime);
    auto* still = new efEffect::CWaveImpact(runtime);
    InitWaveImpactRing(*still, 0.4, 0.0, kAt, 2.0f, 0x4B6464C8u, 0x5AC86432u, 3);
    still->ringsMade = 1;
    step(0.0);
    for (int i = 0; i < 200; ++i)
        step(0.05);
    EXPECT_TRUE(alive(still));
    EXPECT_TRUE(models_of("effect06").empty());
    EXPECT_EQ(still->ringsMade, 1);
}

// A wave whose count the first ring already reached ends at its next ring.
TEST_F(EffectRotate, AWaveOfOneRingEndsAtItsNextRing) {
    auto* wave = new efEffect::CWaveImpact(runtime);
    InitWaveImpactRing(*wave, 0.4, 0.1, kAt, 2.0f, 0x4B6464C8u, 0x5AC86432u, 1);
    wave->ringsMade = 1;
    step(0.0);
    step(0.05);
    EXPECT_TRUE(alive(wave));
    step(0.06);
    EXPECT_FALSE(alive(wave));
}

// A flame column: flag 0 orange, any other value red; every piece takes the
// depth flag and the start age.
TEST_F(EffectRotate, FlameColumnsTakeTheirColourSetDepthAndAge) {
    struct row_t {
        std::uint8_t red;
        std::uint32_t flame;
        std::uint32_t ring;
        std::uint32_t ember;
        std::uint32_t glow;
    };
    const row_t rows[] = {{0, 0x64C86432u, 0xFFC89664u, 0x00C86432u, 0x64C89664u},
                          {1, 0x64C83232u, 0xFFC85032u, 0x00C83232u, 0x64C85032u},
                          {2, 0x64C83232u, 0xFFC85032u, 0x00C83232u, 0x64C85032u}};
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        SpawnTileBurst(runtime, kAt, 0, 3.0f, 6.0f, row.red, 0.3, -0.02);
        const std::vector<CBillboard*> flames = keyed("ball_05");
        const std::vector<CBillboard*> rings = keyed("circle_02");
        const std::vector<CBillboard*> embers = keyed("ball_02");
        const std::vector<CBillboard*> glows = keyed("circle_04");
        ASSERT_EQ(flames.size(), 1u);
        ASSERT_EQ(rings.size(), 1u);
        ASSERT_EQ(embers.size(), 8u);
        ASSERT_EQ(glows.size(), 1u);
        EXPECT_EQ(flames[0]->base.colour, row.flame) << int(row.red);
        EXPECT_FLOAT_EQ(flames[0]->base.size[0], 6.0f);
        EXPECT_FLOAT_EQ(flames[0]->base.pivot[1], 1.0f);
        EXPECT_FLOAT_EQ(flames[0]->size_track.first[1], 6.0f);
        EXPECT_EQ(rings[0]->base.colour, row.ring) << int(row.red);
        EXPECT_NEAR(rings[0]->lifetime, 0.36, 1e-12);
        EXPECT_EQ(glows[0]->base.colour, row.glow) << int(row.red);
        EXPECT_NEAR(glows[0]->lifetime, 0.33, 1e-12);
        std::vector<CBillboard*> all{flames[0], rings[0], glows[0]};
        for (CBillboard* e : embers) {
            EXPECT_EQ(e->base.colour & 0x00FFFFFFu, row.ember);
            EXPECT_FLOAT_EQ(e->position_track.second[1], -10.0f);
            all.push_back(e);
        }
        for (CBillboard* b : all) {
            EXPECT_EQ(b->depth_test, 0);
            EXPECT_EQ(b->time, -0.02);
        }
    }
    // With the flag set the pieces are depth-tested.
    ClearAllEffects(runtime);
    SpawnFlameColumn(runtime, kAt, 1, 1.0f, 2.0f, 0, 0.3, 0.0);
    for (const char* key : {"ball_05", "circle_02", "ball_02", "circle_04"})
        for (CBillboard* b : keyed(key))
            EXPECT_EQ(b->depth_test, 1) << key;
}

// Sixteen flame columns round the eight neighbours twice, 0.02 s apart,
// four sounds and a rotating hit of size 12, orange with the flag.
TEST_F(EffectRotate, ARotatingBurstGoesRoundTwice) {
    for (const std::uint8_t flag : {std::uint8_t{0}, std::uint8_t{1}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        efEffect::CRotateHit* hit = SpawnRotateHitBurst(runtime, kAt, flag);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->colour, flag != 0 ? 0xC8C86432u : 0xC86464C8u);
        EXPECT_EQ(hit->size, 12.0f);
        EXPECT_EQ(hit->lifetime, 0.3);
        const std::vector<CBillboard*> flames = keyed("ball_05");
        ASSERT_EQ(flames.size(), 16u);
        const float offsets[8][2] = {{5, 0},  {5, -5}, {0, -5}, {-5, -5},
                                     {-5, 0}, {-5, 5}, {0, 5},  {5, 5}};
        std::vector<int> seen(16, 0);
        for (CBillboard* f : flames) {
            const int i = static_cast<int>(std::lround(-f->time / 0.02));
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 16);
            ++seen[static_cast<std::size_t>(i)];
            EXPECT_FLOAT_EQ(f->base.position[0], kAt[0] + offsets[i % 8][0]);
            EXPECT_FLOAT_EQ(f->base.position[2], kAt[2] + offsets[i % 8][1]);
            EXPECT_EQ(f->base.colour, flag != 0 ? 0x64C83232u : 0x64C86432u);
            EXPECT_EQ(f->depth_test, 0);
        }
        EXPECT_EQ(seen, std::vector<int>(16, 1));
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef060", u"ef061", u"ef073", u"ef810"}));
    }
}

// Dash cones: two cones along the normalised direction, 0.1 s apart after
// the delay, from 7.5 to 30 units out; a zero direction leaves them upright
// at the point.
TEST_F(EffectRotate, DashConesShootAlongTheNormalisedDirection) {
    const float direction[3] = {0.0f, 0.0f, 2.0f};
    SpawnDashCones(runtime, kAt, direction, 0.05);
    std::vector<CEffectModel*> cones = models_of("effect06");
    ASSERT_EQ(cones.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const CEffectModel& c = *cones[static_cast<std::size_t>(i)];
        EXPECT_NEAR(c.time, -0.1 * i - 0.05, 1e-12);
        EXPECT_FLOAT_EQ(c.base.position[2], kAt[2] + 7.5f);
        EXPECT_FLOAT_EQ(c.position_track.first[2], kAt[2] + 30.0f);
        EXPECT_FLOAT_EQ(c.axis[2], 1.0f);
        EXPECT_EQ(c.turn_to_axis, 1);
        EXPECT_EQ(c.base.first_colour, 0x00FF6446u);
        EXPECT_EQ(c.base.last_colour, 0x96FF6446u);
        EXPECT_EQ(c.lifetime, 0.25);
    }
    // The sound waits for the delay.
    EXPECT_TRUE(sounds.empty());
    step(0.0);
    step(0.06);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef044"}));

    ClearAllEffects(runtime);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    SpawnDashCones(runtime, kAt, zero, 0.0);
    cones = models_of("effect06");
    ASSERT_EQ(cones.size(), 2u);
    for (CEffectModel* c : cones) {
        EXPECT_EQ(c->turn_to_axis, 0);
        EXPECT_FLOAT_EQ(c->axis[1], 1.0f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(c->base.position[k], kAt[k]);
            EXPECT_FLOAT_EQ(c->position_track.first[k], kAt[k]);
        }
    }
}

// The rotating dash: four cones from the point to 18 units along (cos a,
// 0, sin a), 0.08 s apart, and a rotating hit of size 12 it hands back.
TEST_F(EffectRotate, TheRotatingDashSendsFourCones) {
    const float a = 0.5f;
    efEffect::CRotateHit* hit = SpawnRotateDash(runtime, kAt, a);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->size, 12.0f);
    const std::vector<CEffectModel*> cones = models_of("effect06");
    ASSERT_EQ(cones.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const CEffectModel& c = *cones[static_cast<std::size_t>(i)];
        EXPECT_NEAR(c.time, -0.08 * i, 1e-12);
        EXPECT_FLOAT_EQ(c.base.position[0], kAt[0]);
        EXPECT_NEAR(c.position_track.first[0], kAt[0] + 18.0f * std::cos(a), 1e-4);
        EXPECT_NEAR(c.position_track.first[2], kAt[2] + 18.0f * std::sin(a), 1e-4);
        EXPECT_EQ(c.lifetime, 0.3);
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef810", u"ef703", u"ef044"}));
}
