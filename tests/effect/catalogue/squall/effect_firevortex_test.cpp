// The fire vortex, its spiral track and the blue fire storm burst: the
// rings, the smoke arms and their starts, the late bottle fire and storm,
// the sounds, a scale of 0, a ring refused, and their numbers.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/squall/squall_fixture.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/tracks.h"

namespace effect_firevortex_test {

using tavrin::effect::CBillboard;
using tavrin::effect::CEffectModel;
using tavrin::effect::SpawnFireVortex;
using tavrin::effect::efEffect::CFireStorm;
using tavrin::effect::efEffect::CMolotov;

constexpr float kAt[3] = {1.0f, 0.5f, -2.0f};
constexpr float kPi = 3.1415927f;

class EffectFireVortex : public squall_testing::squall_test {
protected:
    std::vector<CEffectModel*> rings() const { return models_of("effect06"); }
    std::vector<CEffectModel*> models_of(const std::string& key) const {
        std::vector<CEffectModel*> out;
        for (CEffectModel* m : models()) {
            if (texture_key(m->texture.get()) == key)
                out.push_back(m);
        }
        return out;
    }
};

// Block (a0, r, h): at the start the puff stands r out at the angle a0;
// with f = c², after half the life (c = 0.5) it has turned 3π/4 and risen
// h / 4; at the end 1.5 turns and h.
TEST_F(EffectFireVortex, TheSpiralRisesOneAndAHalfTurns) {
    const float base[3] = {1.0f, 2.0f, 3.0f};
    const float block[3] = {0.5f, 2.0f, 8.0f};
    const tavrin::effect::track_argument_t linear{
        tavrin::effect::curve_t(tavrin::effect::CurveLinear)};
    const struct {
        double age;
        float turned;
        float risen;
    } cases[] = {{0.0, 0.0f, 0.0f}, {0.4, 0.75f * kPi, 2.0f}, {0.8, 3.0f * kPi, 8.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        float out[3];
        EXPECT_TRUE(tavrin::effect::TrackSpiralRise(out, base, c.age, 0.8, linear, block, nullptr));
        const float angle = block[0] + c.turned;
        EXPECT_NEAR(out[0], base[0] + 2.0f * std::sin(angle), 1e-5f);
        EXPECT_NEAR(out[1], base[1] + c.risen, 1e-5f);
        EXPECT_NEAR(out[2], base[2] + 2.0f * std::cos(angle), 1e-5f);
    }
    // Past its life it keeps going and still reports that it runs.
    float out[3];
    EXPECT_TRUE(tavrin::effect::TrackSpiralRise(out, base, 1.6, 0.8, linear, block, nullptr));
    EXPECT_NEAR(out[1], base[1] + 4.0f * 8.0f, 1e-4f);
}

// Five rings of 3 s, each 0.1 s later, shrinking to nothing over 0.7 s;
// three arms of twenty puffs, the arm's puffs leaving 0.3 + 0.02 j s late
// on the spiral of (2π/3 k, 0.9 s, 5 s); two sounds at once and three at
// 0.6 s; the bottle fire and the red storm 0.6 s late, the storm returned.
TEST_F(EffectFireVortex, RingsArmsAndTheLateFire) {
    const float s = 2.0f;
    CFireStorm* const storm = SpawnFireVortex(runtime, kAt, s);
    const std::vector<CEffectModel*> made = rings();
    ASSERT_EQ(made.size(), 5u);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        const CEffectModel& r = *made[i];
        EXPECT_EQ(r.time, -0.1 * static_cast<double>(i));
        EXPECT_EQ(r.lifetime, 0.7);
        EXPECT_EQ(r.category, 5);
        EXPECT_EQ(r.base.scale[0], 3.0f * s);
        EXPECT_EQ(r.base.scale[1], 0.0f);
        EXPECT_EQ(r.base.scale[2], 3.0f * s);
        EXPECT_EQ(r.base.first_colour, 0x50C85032u);
        EXPECT_EQ(r.base.last_colour, 0x78C83232u);
        EXPECT_EQ(r.base.uv[2], 8.0f);
        EXPECT_EQ(r.model.segments, 32u);
        EXPECT_EQ(r.scale_track.function, &tavrin::effect::TrackLerp3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(r.scale_track.first[k], 0.0f);
        EXPECT_EQ(r.alpha_track.function, &tavrin::effect::TrackFadeInHoldOut);
    }

    const std::vector<CBillboard*> puffs = keyed("smoke_00");
    ASSERT_EQ(puffs.size(), 60u);
    for (std::size_t n = 0; n < puffs.size(); ++n) {
        SCOPED_TRACE(n);
        const CBillboard& b = *puffs[n];
        const std::size_t k = n / 20;
        const std::size_t j = n % 20;
        EXPECT_EQ(b.time, -(0.3 + 0.02 * static_cast<double>(j)));
        EXPECT_EQ(b.lifetime, 0.8);
        EXPECT_EQ(b.category, 5);
        EXPECT_EQ(b.base.colour, 0x64C85032u);
        EXPECT_EQ(b.position_track.function, &tavrin::effect::TrackSpiralRise);
        EXPECT_EQ(b.position_track.first[0], static_cast<float>(k) * 2.0943952f);
        EXPECT_EQ(b.position_track.first[1], 0.9f * s);
        EXPECT_EQ(b.position_track.first[2], 5.0f * s);
        const float z = b.base.size[0];
        EXPECT_GE(z, 0.3f * s);
        EXPECT_LT(z, 0.45f * s);
        EXPECT_EQ(b.size_track.first[0], 1.5f * z);
    }

    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef048", u"ef075"}));
    EXPECT_EQ(waiting_sounds(), (std::vector<std::pair<std::u16string, double>>{
                                    {u"ef063", 0.6}, {u"ef064", 0.6}, {u"ef704", 0.6}}));

    const auto bottles = effects_of<CMolotov>();
    ASSERT_EQ(bottles.size(), 1u);
    EXPECT_EQ(bottles[0]->time, -0.6);
    EXPECT_EQ(bottles[0]->smokeSize, 0.4375f * s);
    EXPECT_EQ(bottles[0]->flameSize, 0.4375f * s);
    EXPECT_EQ(bottles[0]->sparkSize, 0.5f);
    EXPECT_EQ(bottles[0]->sparkSpeed, 10.0f);
    EXPECT_EQ(bottles[0]->sparkCount, 15);
    EXPECT_EQ(bottles[0]->smokeColour, 0xA0C85032u);
    EXPECT_EQ(bottles[0]->sparkColour, 0xC8F0321Fu);
    EXPECT_EQ(bottles[0]->sparkPeriod, 0.03);
    EXPECT_EQ(bottles[0]->sparkLifetime, 1.5);
    const auto storms = effects_of<CFireStorm>();
    ASSERT_EQ(storms.size(), 1u);
    EXPECT_EQ(storms[0], storm);
    EXPECT_FALSE(storm->blue);
    EXPECT_EQ(storm->scale, s / 5.0f);
    EXPECT_EQ(storm->time, -0.6);
}

// A scale of 0 still makes every ring, puff, fire and sound, all of no
// size; nothing turns to NaN as they run.
TEST_F(EffectFireVortex, ScaleZeroStillMakesEverything) {
    CFireStorm* const storm = SpawnFireVortex(runtime, kAt, 0.0f);
    ASSERT_NE(storm, nullptr);
    EXPECT_EQ(rings().size(), 5u);
    EXPECT_EQ(keyed("smoke_00").size(), 60u);
    EXPECT_EQ(effects_of<CMolotov>().size(), 1u);
    EXPECT_EQ(effects_of<CFireStorm>().size(), 1u);
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_EQ(waiting_sounds().size(), 3u);
    for (const CBillboard* b : keyed("smoke_00"))
        EXPECT_EQ(b->base.size[0], 0.0f);
    for (int i = 0; i < 30; ++i)
        step(i == 0 ? 0.0 : 1.0 / 60.0);
    for (CBillboard* b : all_billboards())
        EXPECT_TRUE(finite(b->current));
}

// Rings whose cylinder cannot be built are deleted; the arms, the fire and
// the sounds are still made.
TEST_F(EffectFireVortex, RefusedRingsLeaveTheRest) {
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    SpawnFireVortex(runtime, kAt, 1.0f);
    recorder_.ClearFailures();
    EXPECT_TRUE(rings().empty());
    EXPECT_EQ(keyed("smoke_00").size(), 60u);
    EXPECT_EQ(effects_of<CFireStorm>().size(), 1u);
    EXPECT_EQ(sounds.size(), 2u);
}

// The blue burst: three sounds, a bottle fire of size 3.5 in blue smoke
// with blue-violet sparks, and a blue storm of scale 1.6, all at once.
TEST_F(EffectFireVortex, BlueFireStormBurst) {
    tavrin::effect::SpawnBlueFireStorm(runtime, kAt);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef063", u"ef064", u"ef704"}));
    const auto bottles = effects_of<CMolotov>();
    ASSERT_EQ(bottles.size(), 1u);
    EXPECT_EQ(bottles[0]->time, 0.0);
    EXPECT_EQ(bottles[0]->smokeSize, 3.5f);
    EXPECT_EQ(bottles[0]->flameSize, 3.5f);
    EXPECT_EQ(bottles[0]->sparkSize, 0.5f);
    EXPECT_EQ(bottles[0]->sparkSpeed, 10.0f);
    EXPECT_EQ(bottles[0]->sparkCount, 15);
    EXPECT_EQ(bottles[0]->smokeColour, 0x786464C8u);
    EXPECT_EQ(bottles[0]->sparkColour, 0xF03232C8u);
    EXPECT_EQ(bottles[0]->sparkPeriod, 0.03);
    EXPECT_EQ(bottles[0]->sparkLifetime, 1.5);
    const auto storms = effects_of<CFireStorm>();
    ASSERT_EQ(storms.size(), 1u);
    EXPECT_TRUE(storms[0]->blue);
    EXPECT_EQ(storms[0]->scale, 1.6f);
    EXPECT_EQ(storms[0]->time, 0.0);
}

struct number_case {
    std::int32_t number;
    float scale;
    float vortex;  // the vortex's scale, 0 for none
    bool pillar;
    bool blue;
};

// 601 adds glows and an orange pillar of 1.5 s' to the vortex of s' (6
// for a scale of 0); 731 is the vortex of the scale as it is; 732 the blue
// burst.
TEST_F(EffectFireVortex, Numbers) {
    const number_case cases[] = {{601, 0.0f, 6.0f, true, false},
                                 {601, 2.0f, 2.0f, true, false},
                                 {731, 0.0f, 0.0f, false, false},
                                 {731, 3.0f, 3.0f, false, false},
                                 {732, 1.0f, 0.0f, false, true}};
    for (const number_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << " s " << c.scale);
        tavrin::effect::ClearAllEffects(runtime);
        tavrin::effect::AgeSERepeatGuard(runtime, 1.0);
        spawn(request_of(c.number, c.scale));
        const auto storms = effects_of<CFireStorm>();
        ASSERT_EQ(storms.size(), 1u);
        EXPECT_EQ(storms[0]->blue, c.blue);
        if (!c.blue) {
            EXPECT_EQ(storms[0]->scale, c.vortex / 5.0f);
            EXPECT_EQ(rings().size(), 5u);
        }
        const auto pillars = effects_of<tavrin::effect::efEffect::CRurevSkill7>();
        ASSERT_EQ(pillars.size(), c.pillar ? 1u : 0u);
        if (c.pillar) {
            EXPECT_EQ(pillars[0]->size, 1.5f * c.vortex);
            EXPECT_FALSE(pillars[0]->variant);
            const std::vector<CBillboard*> glows = keyed("circle_11");
            ASSERT_GE(glows.size(), 2u);
            EXPECT_EQ(glows[0]->size_track.first[0], 3.0f * c.vortex);
            EXPECT_EQ(glows[0]->time, 0.0);
            EXPECT_EQ(glows[1]->time, -0.08);
            const std::vector<CBillboard*> white = keyed("circle_04");
            ASSERT_FALSE(white.empty());
            EXPECT_EQ(white[0]->size_track.first[0], 6.0f * c.vortex);
        }
    }
}

}  // namespace effect_firevortex_test
