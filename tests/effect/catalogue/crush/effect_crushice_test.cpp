// The crushing ice crystal: its sounds at 0.01 s, its build in the first
// step past a 0.01 s boundary (once, however long the step), what it
// builds, and its end with or without the closing sounds.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/crush/crush_fixture.h"
#include "effect/catalogue/crush/dizevu.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/tracks.h"

namespace effect_crushice_test {

using tavrin::effect::CBillboard;
using tavrin::effect::CEffectModel;
using tavrin::effect::efEffect::CCrushIce;

constexpr float kAt[3] = {1.0f, 0.0f, 3.0f};
constexpr float kTilt[3] = {0.6f, 0.8f, 0.0f};
constexpr double kDt = 1.0 / 60.0;

class EffectCrushIce : public crush_testing::crush_test {
protected:
    CCrushIce* make(double lifetime, float size, bool last) {
        return new CCrushIce(runtime, kAt, kTilt, lifetime, size, last);
    }
    // The glitters: "ball_02" billboards of category 5.
    std::vector<CBillboard*> glitters() const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : billboards(5)) {
            if (texture_key(*b) == "ball_02")
                out.push_back(b);
        }
        return out;
    }
};

// The first step of 1/60 s passes the 0.01 s mark and boundary: the two
// sounds, then the crystal living the rest of the lifetime, four wind
// puffs, six glitters and two cross flashes.
TEST_F(EffectCrushIce, BuiltInTheFirstStepPastTheBoundary) {
    CCrushIce* const ice = make(2.0, 2.0f, false);
    step(0.0);
    EXPECT_EQ(ice->built, 0);
    EXPECT_TRUE(models().empty());
    EXPECT_TRUE(sounds.empty());
    step(kDt);
    EXPECT_EQ(ice->built, 1);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef376", u"ef051"}));

    const std::vector<CEffectModel*> made = models();
    ASSERT_EQ(made.size(), 1u);
    CEffectModel* const crystal = made[0];
    EXPECT_EQ(crystal->lifetime, 2.0 - kDt);
    EXPECT_TRUE(crystal->model.segments == 3 || crystal->model.segments == 4);
    EXPECT_EQ(crystal->model.rings, 2u);
    EXPECT_EQ(texture_key(crystal->texture.get()), "ice_00");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(crystal->axis[k], kTilt[k]);
        EXPECT_EQ(crystal->base.scale[k], 2.0f);
    }
    EXPECT_EQ(crystal->end_hook, &tavrin::effect::ShatterIceSpike);
    EXPECT_EQ(crystal->end_hook_word, 10u);
    EXPECT_EQ(crystal->base.first_colour, 0x006464C8u);
    EXPECT_EQ(crystal->base.uv[3], 3.0f);
    EXPECT_EQ(crystal->scale_track.first[1], 6.0f);
    EXPECT_EQ(crystal->scale_track.argument,
              tavrin::effect::track_argument_t(
                  tavrin::effect::curve_t(tavrin::effect::CurveRoot2ThreeTwentieths)));
    EXPECT_EQ(crystal->uv_track.function, &tavrin::effect::TrackLerpRect);
    EXPECT_EQ(crystal->alpha_track.argument,
              tavrin::effect::track_argument_t(tavrin::effect::curve_t(tavrin::effect::CurveOne)));

    EXPECT_EQ(primitives("wind_00").size(), 4u);
    const std::vector<CBillboard*> glitter = glitters();
    ASSERT_EQ(glitter.size(), 6u);
    const std::uint32_t colours[3] = {0x406464C8u, 0xA0643296u, 0xA03232C8u};
    for (std::size_t i = 0; i < glitter.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(glitter[i]->base.colour, colours[i % 3]);
        EXPECT_EQ(glitter[i]->base.size[0], i % 3 == 0 ? 1.2f : 0.8f);
        EXPECT_EQ(glitter[i]->lifetime, 2.0 - kDt);
        EXPECT_EQ(glitter[i]->depth_test, 0);
        // Along the tilt from the foot, at most 3 s out.
        const float dx = glitter[i]->base.position[0] - kAt[0];
        const float dy = glitter[i]->base.position[1] - kAt[1];
        EXPECT_NEAR(dx * kTilt[1], dy * kTilt[0], 1e-5f);
        EXPECT_LE(dy, 3.0f * 2.0f * kTilt[1] + 1e-5f);
    }
    EXPECT_EQ(keyed("cross_01").size(), 2u);
}

// A step that spans several 0.01 s boundaries builds once; later steps
// build nothing more.
TEST_F(EffectCrushIce, BuildsOnceHoweverLongTheStep) {
    CCrushIce* const ice = make(2.0, 2.0f, false);
    step(0.0);
    step(0.1);
    EXPECT_EQ(ice->built, 1);
    EXPECT_EQ(models().size(), 1u);
    EXPECT_EQ(models()[0]->lifetime, 2.0 - 0.1);
    step(0.05);
    step(kDt);
    EXPECT_EQ(models().size(), 1u);
    EXPECT_EQ(primitives("wind_00").size(), 4u);
}

// While its start delay runs the crystal waits; it builds in its first step
// past a boundary after that.
TEST_F(EffectCrushIce, WaitsForItsStartDelay) {
    CCrushIce* const ice = make(1.0, 2.0f, false);
    ice->time = -0.3;
    step(0.0);
    for (int i = 0; i < 17; ++i)
        step(kDt);
    EXPECT_LT(ice->time, 0.0);
    EXPECT_EQ(ice->built, 0);
    EXPECT_TRUE(models().empty());
    for (int i = 0; i < 5 && ice->built == 0; ++i)
        step(kDt);
    EXPECT_EQ(ice->built, 1);
    EXPECT_GT(ice->time, 0.0);
    EXPECT_LE(ice->time, kDt + 1e-9);
}

struct end_row_t {
    float size;
    bool last;
    std::vector<std::u16string> closing;
};

// Every crystal ends at its lifetime; only the last plays the closing
// sounds, "ef806" from size 0.6 and "ef803" from size 0.8.
TEST_F(EffectCrushIce, EndsAtItsLifetime) {
    const end_row_t rows[] = {
        {10.2f, true, {u"ef095", u"ef376", u"ef806", u"ef803"}},
        {0.7f, true, {u"ef095", u"ef376", u"ef806"}},
        {0.5f, true, {u"ef095", u"ef376"}},
        {6.8f, false, {}},
    };
    for (const end_row_t& row : rows) {
        SCOPED_TRACE(row.size);
        CCrushIce* const ice = make(0.5, row.size, row.last);
        step(0.0);
        step(kDt);
        ASSERT_EQ(ice->built, 1);
        while (alive(ice) && ice->time + kDt < 0.5)
            step(kDt);
        ASSERT_TRUE(alive(ice));
        sounds.clear();
        step(kDt);
        EXPECT_FALSE(alive(ice));
        EXPECT_EQ(sounds, row.closing);
        tavrin::effect::ClearAllEffects(runtime);
    }
}

// A crystal whose mesh cannot be built is dropped; the wind and glitter
// are still made and the crystal still ends.
TEST_F(EffectCrushIce, WithoutAMeshTheRestIsStillMade) {
    CCrushIce* const ice = make(0.5, 2.0f, true);
    step(0.0);
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    step(kDt);
    recorder_.ClearFailures();
    EXPECT_EQ(ice->built, 1);
    EXPECT_TRUE(models().empty());
    EXPECT_EQ(glitters().size(), 6u);
    EXPECT_EQ(keyed("cross_01").size(), 2u);
    run_out(ice, kDt);
    EXPECT_FALSE(alive(ice));
}

}  // namespace effect_crushice_test
