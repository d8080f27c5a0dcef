// The fire beam: the spawn's glows, 256 sparks and their ages, its smoke,
// size 0 as 6; the beam's graded shell, tongues, shell pairs and end, and a
// pair that cannot be built; its numbers.

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/catalogue/storm/storm_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"

using namespace tavrin::effect;

namespace effect_azusa_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

class AzusaSkill : public storm_testing::storm_test {};

// Size 0 is taken as 6: the beam of 30 along (sin a, 0, cos a); the glows
// of 18 and 36 along D; 256 sparks, every age in (-0.3, 0] and later ones
// farther along; no smoke without the flag.
TEST_F(AzusaSkill, SizeZeroIsSixAndSparkAgesStayWithinPointThree) {
    SpawnAzusaSkill7(runtime, kAt, false, 0.5f, 0.0f);
    const auto beams = effects_of<efEffect::CAzusaSkill7>();
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->size, 30.0f);
    EXPECT_EQ(beams[0]->direction[0], std::sin(0.5f));
    EXPECT_EQ(beams[0]->direction[1], 0.0f);
    EXPECT_EQ(beams[0]->direction[2], std::cos(0.5f));

    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->size_track.first[0], 18.0f);
    EXPECT_NEAR(rings[1]->time, -0.08, 1e-12);
    ASSERT_EQ(keyed("circle_04").size(), 1u);
    EXPECT_EQ(keyed("circle_04")[0]->size_track.first[0], 36.0f);
    auto* glow = static_cast<CPrimitive*>(rings[0]);
    EXPECT_EQ(glow->mode, 1);
    EXPECT_EQ(glow->axis[2], std::cos(0.5f));

    const std::vector<CBillboard*> sparks = keyed("ball_02");
    ASSERT_EQ(sparks.size(), 256u);
    for (CBillboard* b : sparks) {
        EXPECT_GT(b->time, -0.3);
        EXPECT_LE(b->time, 0.0);
        EXPECT_EQ(b->base.colour, 0xC8C83232u);
        EXPECT_EQ(b->depth_test, 0);
        EXPECT_EQ(b->lifetime, 0.3);
    }
    EXPECT_LT(sparks.back()->time, -0.19);
    EXPECT_TRUE(keyed("smoke_00").empty());
}

// A spark's draws: the two angles and reach of its offset, its size, then
// (registered) its drift angle and reach, its rise and its age.
TEST_F(AzusaSkill, SparksDrawTheirOffsetSizeDriftAndAgeInOrder) {
    mix_seed();
    RandomState128 replay = runtime.random;
    SpawnAzusaSkill7(runtime, kAt, true, 0.0f, 1.0f);
    const auto u = [&] { return RandomFloatRange(std::pair{0.0f, 1.0f}, replay); };
    const std::vector<CBillboard*> sparks = keyed("ball_02");
    ASSERT_EQ(sparks.size(), 256u);
    // The first spark, at f = 0 on P.
    const float e = u() * 6.2831855f;
    const float a = u() * 6.2831855f;
    float O[3];
    DirectionFromAngles(e, a, O);
    const float reach = std::sqrt(u()) * 1.7f;
    const float Q[3] = {1.0f + O[0] * reach, 2.0f + O[1] * reach, 3.0f + O[2] * reach};
    const float k = 0.5f + 1.5f * u();
    const float b = u() * 6.2831855f;
    const float h = 2.0f * u();
    const float rise = (0.6f + 1.8f * u()) * k;
    const double age = RandomRealRange(0.0, -0.1, replay);
    CBillboard* const first = sparks[0];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(first->base.position[i], Q[i]);
    EXPECT_EQ(first->base.size[0], k / 2.0f);
    EXPECT_EQ(first->size_track.first, (std::array<float, 2>{k, k}));
    EXPECT_EQ(first->position_track.first,
              (std::array<float, 3>{Q[0] + h * std::cos(b), Q[1] + rise, Q[2] + h * std::sin(b)}));
    EXPECT_EQ(first->time, age);
    // Every eighth spark has its smoke puff: 32 of 0.4 s, as late as it.
    const std::vector<CBillboard*> smoke = keyed("smoke_00");
    ASSERT_EQ(smoke.size(), 32u);
    for (std::size_t j = 0; j < smoke.size(); ++j) {
        EXPECT_EQ(smoke[j]->base.colour, 0xC8C85032u);
        EXPECT_EQ(smoke[j]->lifetime, 0.4);
        EXPECT_EQ(smoke[j]->depth_test, 0);
        EXPECT_NEAR(smoke[j]->time, -0.2 * static_cast<double>(8 * j) / 256.0, 1e-7);
    }
}

// The beam's own shell: 0.56 s from P + D × 0.5 S to P + D × 2 S while it
// narrows to nothing, graded from pale yellow to red, clear at its top
// ring and 150 at its bottom, over the scene, turned onto D; six sounds.
TEST_F(AzusaSkill, TheBeamsShellIsGradedAndTurnedOntoItsDirection) {
    const float d[3] = {1.0f, 0.0f, 0.0f};
    new efEffect::CAzusaSkill7(runtime, kAt, d, 10.0f);
    const std::vector<CEffectModel*> shells = models();
    ASSERT_EQ(shells.size(), 1u);
    CEffectModel* const m = shells[0];
    EXPECT_EQ(m->lifetime, 0.56);
    EXPECT_EQ(m->base.position[0], 6.0f);
    EXPECT_EQ(m->base.scale[1], -5.0f);
    EXPECT_EQ(m->position_track.first[0], 21.0f);
    EXPECT_EQ(m->scale_track.first, (std::array<float, 3>{0.0f, -20.0f, 0.0f}));
    EXPECT_EQ(m->first_colour, 0x00FF6446u);
    EXPECT_EQ(m->base.last_colour >> 24, 150u);
    EXPECT_EQ(m->depth_test, 0);
    EXPECT_EQ(m->turn_to_axis, 1);
    EXPECT_EQ(m->axis[0], 1.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef044", u"ef082", u"ef703", u"ef810",
                                                   u"ef933"}));
}

// Pairs per 0.02 s (0.7 and 0.35 of the size) further along D each time;
// false in the step of the tenth pair (0.2 s); a tongue per 0.01 s flying
// along the beam's up axis, standing along its flight.
TEST_F(AzusaSkill, EndsAtItsTenthPair) {
    const float d[3] = {0.0f, 0.0f, 1.0f};
    auto* beam = new efEffect::CAzusaSkill7(runtime, kAt, d, 10.0f);
    const std::size_t own = models().size();
    step(0.0);
    step(0.02);
    std::vector<CEffectModel*> shells = models();
    ASSERT_EQ(shells.size(), own + 2);
    const float C = 3.0f + 2.0f * 10.0f / 10.0f;
    EXPECT_EQ(shells[own]->position_track.first[2], C);
    EXPECT_EQ(shells[own]->base.position[2], C + 4.0f);
    EXPECT_FLOAT_EQ(shells[own]->base.scale[0], 2.0f * 0.7f);
    EXPECT_FLOAT_EQ(shells[own + 1]->base.scale[0], 2.0f * 0.35f);
    EXPECT_FLOAT_EQ(shells[own + 1]->scale_track.first[1], -2.0f * 0.35f);
    const std::vector<CBillboard*> tongues = keyed("effect06");
    ASSERT_EQ(tongues.size(), 2u);
    for (CBillboard* b : tongues) {
        auto* t = static_cast<CPrimitive*>(b);
        EXPECT_EQ(t->mode, 1);
        EXPECT_EQ(t->face_camera, 1);
        // Turned (0, 1, 0) is D: the tongue flies and stands along it.
        EXPECT_NEAR(t->axis[2], 1.0f, 1e-6f);
        EXPECT_GT(t->position_track.first[2], t->base.position[2]);
        EXPECT_EQ(t->base.colour, 0x78C86432u);
    }
    std::int32_t before = 0;
    for (int i = 0; i < 100 && alive(beam); ++i) {
        before = beam->stepCount;
        step(0.02);
    }
    EXPECT_FALSE(alive(beam));
    EXPECT_EQ(before, 9);
    EXPECT_EQ(models().size(), own + 20);
}

// Mended: a beam of size 0 gives its tongues no flight; they stand upright
// with finite values.
TEST_F(AzusaSkill, TonguesOfASizeZeroBeamStandUpright) {
    const float d[3] = {1.0f, 0.0f, 0.0f};
    new efEffect::CAzusaSkill7(runtime, kAt, d, 0.0f);
    step(0.0);
    step(0.01);
    const std::vector<CBillboard*> tongues = keyed("effect06");
    ASSERT_EQ(tongues.size(), 1u);
    auto* t = static_cast<CPrimitive*>(tongues[0]);
    EXPECT_EQ(t->axis[1], 1.0f);
    for (float v : t->axis)
        EXPECT_TRUE(std::isfinite(v));
}

// A pair whose shell cannot be built ends the beam at once; its own shell
// missing does not stop the sounds.
TEST_F(AzusaSkill, APairThatCannotBeBuiltEndsTheBeam) {
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    const float d[3] = {0.0f, 0.0f, 1.0f};
    auto* beam = new efEffect::CAzusaSkill7(runtime, kAt, d, 10.0f);
    EXPECT_TRUE(models().empty());
    EXPECT_EQ(sounds.size(), 6u);
    step(0.0);
    EXPECT_TRUE(alive(beam));
    step(0.02);
    EXPECT_FALSE(alive(beam));
    recorder_.ClearFailures();
}

// 556 without smoke, 630 with it, along the request's angle.
TEST_F(AzusaSkill, TheNumbersTakeTheSmokeFlag) {
    for (const std::int32_t number : {556, 630}) {
        ClearAllEffects(runtime);
        EffectRequest request = request_of(number, 2.0f);
        request.rotation[0] = 1.0f;
        EffectHandle h = SpawnEffect(runtime, request);
        EXPECT_FALSE(h);
        const auto beams = effects_of<efEffect::CAzusaSkill7>();
        ASSERT_EQ(beams.size(), 1u);
        EXPECT_EQ(beams[0]->size, 10.0f);
        EXPECT_EQ(beams[0]->direction[0], std::sin(1.0f));
        EXPECT_EQ(keyed("smoke_00").size(), number == 630 ? 32u : 0u);
    }
}

}  // namespace effect_azusa_test
