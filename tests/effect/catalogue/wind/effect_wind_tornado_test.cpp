// The tornado and the moving tornado: how many swirls, where and when,
// the gusts, the end, the moving body, its rectangle and the run mask.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/wind/wind.h"
#include "effect/catalogue/wind/wind_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_wind_tornado_test {

class EffectWindTornado : public wind_testing::wind_test {
protected:
    static constexpr float kFoot[3] = {1.0f, 0.5f, 2.0f};
    // A swirl period of the tornado: 0.02 / 1.5 s.
    static constexpr double kPeriod = 1.0 / 75.0;
};

}  // namespace effect_wind_tornado_test

using namespace effect_wind_tornado_test;

// Height 2: exactly 12 swirls, five per 1/75 s (two, then the last two),
// swirl k at 2k / 12 above the foot, the last at f = 11/12; gusts at half
// height every 0.2 / 1.5 s; the end at the first update past 1 / 1.5 s.
TEST_F(EffectWindTornado, HeightTwoMakesTwelveSwirlsFivePerPeriod) {
    auto* tornado = new efEffect::CTornado(runtime, kFoot, 1.0f, 2.0f);
    EXPECT_EQ(tornado->total, 12u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef077", u"ef121"}));
    std::vector<CBillboard*> swirls;
    std::vector<std::size_t> perStep;
    step(0.0);
    step(0.5 * kPeriod);  // inside the first period: nothing
    for (int i = 0; i < 4; ++i) {
        step(kPeriod);  // one boundary each
        const std::vector<CBillboard*> made = fresh("wind_00");
        perStep.push_back(made.size());
        swirls.insert(swirls.end(), made.begin(), made.end());
    }
    EXPECT_EQ(perStep, (std::vector<std::size_t>{5, 5, 2, 0}));
    ASSERT_EQ(swirls.size(), 12u);
    for (std::size_t k = 0; k < swirls.size(); ++k) {
        const float f = static_cast<float>(k) / 12.0f;
        EXPECT_EQ(swirls[k]->category, 2);
        EXPECT_FLOAT_EQ(swirls[k]->base.position[1], kFoot[1] + 2.0f * f) << k;
        EXPECT_EQ(swirls[k]->position_track.first[1], 0.0f) << k;
        EXPECT_FLOAT_EQ(swirls[k]->position_track.first[0], 12.566371f * f) << k;
        EXPECT_FLOAT_EQ(swirls[k]->position_track.first[2], 1.0f / 5.0f * std::sin(3.1415927f * f))
            << k;
    }
    EXPECT_FLOAT_EQ(swirls.back()->base.position[1], kFoot[1] + 2.0f * (11.0f / 12.0f));
    EXPECT_EQ(tornado->made, 12u);
    // Gusts: one per 0.2 / 1.5 s, at the column's middle, growing to 3 size.
    EXPECT_TRUE(keyed("wind_03").empty());
    step(0.08);  // past 0.2 / 1.5 s
    const std::vector<CBillboard*> gusts = keyed("wind_03");
    ASSERT_EQ(gusts.size(), 1u);
    EXPECT_EQ(gusts[0]->base.position[1], kFoot[1] + 1.0f);
    EXPECT_EQ(gusts[0]->size_track.first[0], 3.0f);
    const double end = run_out(tornado, 0.01) + 4.5 * kPeriod + 0.08;
    EXPECT_GT(end, 1.0 / 1.5);
    EXPECT_LT(end, 1.0 / 1.5 + 0.02);
}

// A frame that spans many periods makes every swirl at once and no more.
TEST_F(EffectWindTornado, LongFrameStopsAtTheTotal) {
    auto* tornado = new efEffect::CTornado(runtime, kFoot, 1.0f, 2.0f);
    step(0.0);
    step(0.5);
    EXPECT_EQ(tornado->made, 12u);
    EXPECT_EQ(keyed("wind_00").size(), 12u);
    step(0.5);
    EXPECT_FALSE(alive(tornado));
}

// Mended: the total saturates; NaN counts 0.
TEST_F(EffectWindTornado, TotalSaturates) {
    struct row_t {
        float height;
        std::uint32_t total;
    };
    for (const row_t& row :
         {row_t{2.0f, 12u}, row_t{0.5f, 3u}, row_t{std::numeric_limits<float>::quiet_NaN(), 0u},
          row_t{-3.0f, 0u}, row_t{1e30f, 0xFFFFFFFFu}}) {
        auto* tornado = new efEffect::CTornado(runtime, kFoot, 1.0f, row.height);
        EXPECT_EQ(tornado->total, row.total) << row.height;
        step(0.0);
        step(0.1);
        EXPECT_LE(tornado->made, 40u) << row.height;
        ClearAllEffects(runtime);
    }
}

// Speed 15 and sideways 1: the body crosses 15 units along x in 1 s and
// the tornado ends with it; 120 swirls drift as far.
TEST_F(EffectWindTornado, MovingTornadoCrossesFifteenUnitsInOneSecond) {
    auto* tornado = new efEffect::CMoveTornado(runtime, kFoot, 1.0f, 2.0f, 15.0, 0.0);
    ASSERT_NE(tornado->body, nullptr);
    EXPECT_EQ(tornado->body->lifetime, 1.0);
    EXPECT_EQ(tornado->body->base.position[2], kFoot[2] - 1.0f);
    EXPECT_EQ(tornado->body->texture_object(), nullptr);
    EXPECT_EQ(tornado->body->flags & CBillboard::kRegistered, 0u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef940", u"ef077b", u"ef048", u"ef064"}));
    const std::vector<CBillboard*> swirls = keyed("wind_00");
    ASSERT_EQ(swirls.size(), 120u);
    for (CBillboard* b : swirls) {
        auto* p = dynamic_cast<CPrimitive*>(b);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->category, 2);
        EXPECT_EQ(p->mode, 1);
        EXPECT_FLOAT_EQ(p->axis[2] / p->axis[1], -0.2f);
        EXPECT_EQ(p->current.colour, 0x00FFFFFFu);
        EXPECT_EQ(p->position_track.second[1], 15.0f);
        EXPECT_EQ(p->depth_test, 0);
        EXPECT_GE(p->lifetime, 0.9);
        EXPECT_LE(p->lifetime, 1.1);
    }
    step(0.0);
    for (int i = 0; i < 3; ++i)
        step(0.25);
    EXPECT_TRUE(alive(tornado));
    EXPECT_FLOAT_EQ(tornado->body->current.position[0], kFoot[0] + 15.0f * 0.75f);
    step(0.25);
    EXPECT_FALSE(alive(tornado));
}

// The rectangle is the middle 60 % of the body's in each direction.
TEST_F(EffectWindTornado, MovingTornadoRectIsTheBodysMiddle) {
    auto* tornado = new efEffect::CMoveTornado(runtime, kFoot, 1.0f, 2.0f, 15.0, 0.0);
    float r[4];
    tornado->body->GetScreenRect(r);
    std::vector<screen_rect_t> rects;
    tornado->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    const float w = r[2] - r[0];
    const float h = r[1] - r[3];
    EXPECT_GT(w, 0.0f);
    EXPECT_FLOAT_EQ(rects[0].left, r[0] + 0.2f * w);
    EXPECT_FLOAT_EQ(rects[0].right, r[2] - 0.2f * w);
    EXPECT_FLOAT_EQ(rects[0].top, r[1] - 0.2f * h);
    EXPECT_FLOAT_EQ(rects[0].bottom, r[3] + 0.2f * h);
    tornado->body.reset();
    rects.clear();
    tornado->CollectScreenRects(rects);
    EXPECT_TRUE(rects.empty());
    EXPECT_FALSE(tornado->Update(0.1));
}

// Outside the run mask the body does not move (the tornado waits).
TEST_F(EffectWindTornado, MaskedMovingTornadoDoesNotMove) {
    auto* tornado = new efEffect::CMoveTornado(runtime, kFoot, 1.0f, 2.0f, 15.0, 0.0);
    runtime.run_mask = 0xFFFFFFFEu;
    EXPECT_TRUE(tornado->Update(0.5));
    EXPECT_EQ(tornado->body->time, 0.0);
    EXPECT_EQ(tornado->body->current.position[0], kFoot[0]);
    runtime.run_mask = 0xFFFFFFFFu;
    tornado->time = 0.5;
    EXPECT_TRUE(tornado->Update(0.5));
    EXPECT_FLOAT_EQ(tornado->body->current.position[0], kFoot[0] + 7.5f);
}

// Mended: a speed of 0, below 0 or NaN ends the tornado at once instead
// of never.
TEST_F(EffectWindTornado, MovingTornadoWithoutSpeedEndsAtOnce) {
    for (const double speed : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        auto* tornado = new efEffect::CMoveTornado(runtime, kFoot, 1.0f, 2.0f, speed, 0.0);
        EXPECT_EQ(tornado->body->lifetime, 0.0) << speed;
        step(0.0);
        EXPECT_FALSE(alive(tornado)) << speed;
        ClearAllEffects(runtime);
    }
}

// The drifting orbit: azimuth, offset and radius from block 1 to block 2.
TEST_F(EffectWindTornado, OrbitDriftTrack) {
    const float base[3] = {1.0f, 2.0f, 3.0f};
    const float first[3] = {0.0f, 0.0f, 2.0f};
    const float second[3] = {3.1415927f, 10.0f, 4.0f};
    float out[3];
    EXPECT_TRUE(TrackOrbitDriftX(out, base, 0.0, 2.0, curve_t(CurveLinear), first, second));
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_NEAR(out[2], 3.0f, 1e-6);
    EXPECT_TRUE(TrackOrbitDriftX(out, base, 1.0, 2.0, curve_t(CurveLinear), first, second));
    EXPECT_NEAR(out[0], 1.0f + 5.0f, 1e-5);  // cos(pi / 2) 3 + 5
    EXPECT_NEAR(out[2], 3.0f + 3.0f, 1e-5);
    EXPECT_TRUE(TrackOrbitDriftX(out, base, 2.0, 2.0, curve_t(CurveLinear), first, second));
    EXPECT_NEAR(out[0], 1.0f - 4.0f + 10.0f, 1e-5);
}
