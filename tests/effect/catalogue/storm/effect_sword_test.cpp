// The sword's beam pillar: its beam, rings and sounds, its tube shells and
// end, its smoke, size 0 without a beam; the skill hit with smoke; their
// numbers.

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/catalogue/storm/storm_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_sword_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

class SwordSkill : public storm_testing::storm_test {};

// The beam: a camera-facing "beam_02" quad standing on P, 40 high, growing
// to s / 4 wide along the rise-hold-fall curve, its texture 20 / s high and
// scrolling; three "ball_02" rings of s × 1.2^i; eight sounds; all 1 s.
TEST_F(SwordSkill, TheBeamRingsAndSoundsComeAtOnce) {
    const float s = 8.0f;
    new efEffect::CSwordSkill04(runtime, kAt, s);
    const std::vector<CBillboard*> beams = keyed("beam_02");
    ASSERT_EQ(beams.size(), 1u);
    auto* beam = static_cast<CPrimitive*>(beams[0]);
    EXPECT_EQ(beam->lifetime, 1.0);
    EXPECT_EQ(beam->base.size[1], 40.0f);
    EXPECT_EQ(beam->base.pivot[1], 1.0f);
    EXPECT_EQ(beam->base.colour, 0xA0FFFFFFu);
    EXPECT_EQ(beam->base.uv[0], 0.25f);
    EXPECT_EQ(beam->base.uv[2], 0.5f);
    EXPECT_EQ(beam->base.uv[3], 40.0f / (s * 0.5f) * 0.25f);
    EXPECT_EQ(beam->size_track.first, (std::array<float, 2>{2.0f, 40.0f}));
    EXPECT_EQ(std::get<curve_t>(beam->size_track.argument).plain(), &CurveRiseHoldFall_5_70);
    EXPECT_EQ(beam->uv_track.function, &TrackRate4);
    EXPECT_EQ(beam->uv_track.first, (std::array<float, 4>{0.0f, -5.0f, 0.0f, -5.0f}));
    EXPECT_EQ(beam->face_camera, 1);
    EXPECT_EQ(beam->mode, 0);

    const std::vector<CBillboard*> rings = keyed("ball_02");
    ASSERT_EQ(rings.size(), 3u);
    float w = s;
    for (CBillboard* ring : rings) {
        EXPECT_EQ(ring->size_track.first[0], w);
        EXPECT_EQ(ring->base.colour, 0xA0C85032u);
        EXPECT_EQ(ring->lifetime, 1.0);
        w *= 1.2f;
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef909", u"ef077", u"ef933", u"ef931", u"ef803",
                                                   u"ef063", u"ef064", u"ef072"}));
}

// A tube shell per 0.1 s: 0.4 s, flaring open and turning a tenth of π,
// clear at its top rim; false in the step that makes the sixth (0.6 s).
TEST_F(SwordSkill, EndsInTheStepOfItsSixthShell) {
    auto* sword = new efEffect::CSwordSkill04(runtime, kAt, 2.0f);
    step(0.0);
    double t = 0.0;
    std::int32_t before = 0;
    while (alive(sword) && t < 2.0) {
        before = sword->shellCount;
        step(0.05);
        t += 0.05;
    }
    EXPECT_EQ(before, 5);
    EXPECT_NEAR(t, 0.6, 0.05 + 1e-9);
    const std::vector<CEffectModel*> shells = models();
    ASSERT_GE(shells.size(), 3u);  // those younger than 0.4 s
    for (CEffectModel* m : shells) {
        EXPECT_EQ(m->base.scale[1], 2.4f);
        EXPECT_EQ(m->scale_track.first, (std::array<float, 3>{2.0f, 0.6f, 2.0f}));
        EXPECT_FLOAT_EQ(m->angle_track.first[0], m->base.angle + 0.31415927f);
        EXPECT_EQ(m->base.first_colour, 0x00C85032u);
        EXPECT_EQ(m->base.last_colour, 0x78C85032u);
        EXPECT_EQ(m->cull, 0);
        EXPECT_EQ(texture_key(m->texture.get()), "effect09");
    }
}

// The smoke per 0.01 s: red puffs of (0.4 + 0.1 u) × 0.8 s / 3 rising 4 s
// and stretching ten times.
TEST_F(SwordSkill, RedSmokeRisesFourTimesTheSize) {
    auto* sword = new efEffect::CSwordSkill04(runtime, kAt, 5.0f);
    step(0.0);
    sword->time = 0.01;  // one smoke mark, no shell mark
    mix_seed();
    RandomState128 replay = runtime.random;
    sword->Update(0.01);
    const std::vector<CBillboard*> puffs = keyed("smoke_00");
    ASSERT_EQ(puffs.size(), 1u);
    const auto u = [&] { return RandomFloatRange(std::pair{0.0f, 1.0f}, replay); };
    const float k = (0.4f + 0.099999994f * u()) * 0.8f * 5.0f;
    const float b = u() * 6.2831855f;
    const float d = k / 2.0f + u() * k / 2.0f;
    const float s = (0.4f + 0.2f * u()) * (k / 3.0f);
    EXPECT_EQ(puffs[0]->base.position[0], 1.0f + std::cos(b) * d);
    EXPECT_EQ(puffs[0]->base.position[2], 3.0f + std::sin(b) * d);
    EXPECT_EQ(puffs[0]->base.colour, 0x64C83232u);
    EXPECT_EQ(puffs[0]->position_track.first[1], 2.0f + 20.0f);
    EXPECT_EQ(puffs[0]->size_track.first[1], 2.4f * s * 10.0f);
    EXPECT_EQ(runtime.random, replay);
}

// Mended: at size 0 no beam is made (its texture would be 20 / 0 high);
// the rings, shells and 0.6 s stay.
TEST_F(SwordSkill, SizeZeroMakesNoBeamButRunsItsCourse) {
    auto* sword = new efEffect::CSwordSkill04(runtime, kAt, 0.0f);
    EXPECT_TRUE(keyed("beam_02").empty());
    EXPECT_EQ(keyed("ball_02").size(), 3u);
    std::int32_t before = 0;
    double t = 0.0;
    step(0.0);
    while (alive(sword) && t < 2.0) {
        before = sword->shellCount;
        step(0.1);
        t += 0.1;
    }
    EXPECT_NEAR(t, 0.6, 0.1 + 1e-9);
    EXPECT_EQ(before, 5);
    for (CBillboard* b : all_billboards())
        EXPECT_TRUE(finite(b->base));
}

// 197: two orange rings (the second 0.08 s late) and a white one of twice
// the size round the pillar.
TEST_F(SwordSkill, NumberOneNinetySevenRingsThePillar) {
    EffectHandle h = SpawnEffect(runtime, request_of(197, 3.0f));
    EXPECT_FALSE(h);
    ASSERT_EQ(effects_of<efEffect::CSwordSkill04>().size(), 1u);
    EXPECT_EQ(effects_of<efEffect::CSwordSkill04>()[0]->size, 3.0f);
    const std::vector<CBillboard*> orange = keyed("circle_11");
    ASSERT_EQ(orange.size(), 2u);
    EXPECT_EQ(orange[0]->size_track.first[0], 6.0f);
    EXPECT_EQ(orange[0]->base.colour, 0x64C85032u);
    EXPECT_NEAR(orange[1]->time, -0.08, 1e-12);
    ASSERT_EQ(keyed("circle_04").size(), 1u);
    EXPECT_EQ(keyed("circle_04")[0]->size_track.first[0], 12.0f);
}

// The skill hit with two grey clouds S / 8 above the point, each started
// 0.2 s into its life; 61 of size 15, 183 of the request's.
TEST_F(SwordSkill, SkillHitSmokeStartsItsCloudsPartWay) {
    struct row_t {
        std::int32_t number;
        float size;
    };
    for (const row_t& row : {row_t{61, 15.0f}, row_t{183, 4.0f}}) {
        ClearAllEffects(runtime);
        EffectHandle h = SpawnEffect(runtime, request_of(row.number, 4.0f));
        EXPECT_FALSE(h);
        EXPECT_EQ(effects_of<efEffect::CSkillHit10>().size(), 1u) << row.number;
        const auto clouds = effects_of<efEffect::CSmoke>();
        ASSERT_EQ(clouds.size(), 2u) << row.number;
        for (const efEffect::CSmoke* cloud : clouds) {
            EXPECT_EQ(cloud->time, 0.2);
            EXPECT_EQ(cloud->position[1], 2.0f + row.size / 8.0f);
            EXPECT_EQ(cloud->endRadius, row.size);
            EXPECT_EQ(cloud->colour, 0x50F0F0F0u);
            EXPECT_EQ(cloud->period, 0.012);
        }
    }
}

}  // namespace effect_sword_test
