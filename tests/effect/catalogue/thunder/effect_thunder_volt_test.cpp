// The lightning volt and its spray: the holder and its life, the three
// runs, registration on request, the holder-driven update under the run
// mask, the rectangle, the mirrored sprays and the counts from requests.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/thunder/thunder.h"
#include "effect/catalogue/thunder/thunder_fixture.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_thunder_volt_test {

class EffectThunderVolt : public thunder_testing::thunder_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    static EffectRequest spray_request(float angle, float length) {
        EffectRequest request;
        request.number = 103;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kAt[i];
        request.rotation[0] = angle;
        request.scale[0] = 2.0f;
        request.set_param1(length);
        return request;
    }
};

}  // namespace effect_thunder_volt_test

using namespace effect_thunder_volt_test;

// Length 50: the holder and the runs live 1.0 s, the runs have 25
// segments, widths 0.35 S, 0.15 S, 0.15 S, jitter 0.9 S and run length 5
// on "thunder_04" from P over the midpoint to P + 50 (cos a, 0, sin a).
TEST_F(EffectThunderVolt, LengthFiftyLivesOneSecondWithRunsOfTwentyFiveSegments) {
    const float angle = 0.5f;
    auto* volt = new efEffect::CLightningVolt(runtime, kAt, 2.0f, 1, 0.0, angle, 50.0f);
    ASSERT_NE(volt->holder, nullptr);
    EXPECT_EQ(volt->holder->lifetime, 1.0);
    EXPECT_EQ(volt->registered, 1);
    EXPECT_NE(volt->flags & CEffect::kRegistered, 0u);
    EXPECT_EQ(volt->category, 5);
    EXPECT_EQ(volt->holder->size_track.function, TrackLerp2);
    EXPECT_EQ(curve_of(volt->holder->size_track.argument).plain(), &CurveRise50Fall85);
    EXPECT_EQ(volt->holder->size_track.first[0], 25.0f);
    EXPECT_EQ(volt->holder->base.pivot[0], -angle);
    EXPECT_EQ(volt->holder->pivot_track.first[0], angle);
    const std::vector<CLightningRun*> runs = effects_of<CLightningRun>();
    ASSERT_EQ(runs.size(), 3u);
    const float widths[3] = {0.7f, 0.3f, 0.3f};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const CLightningRun& run = *runs[i];
        EXPECT_EQ(run.segments, 25) << i;
        EXPECT_EQ(run.lifetime, 1.0) << i;
        EXPECT_FLOAT_EQ(run.width, widths[i]) << i;
        EXPECT_FLOAT_EQ(run.jitter, 1.8f) << i;
        EXPECT_EQ(run.run_length, 5.0f) << i;
        EXPECT_EQ(run.pointed_ends, 1) << i;
        EXPECT_EQ(bolt_texture(run), "thunder_04") << i;
        EXPECT_NEAR(run.end[0], kAt[0] + 50.0f * std::cos(angle), 1e-4) << i;
        EXPECT_EQ(run.end[1], kAt[1]) << i;
        EXPECT_NEAR(run.end[2], kAt[2] + 50.0f * std::sin(angle), 1e-4) << i;
        EXPECT_NEAR(run.bend[0], kAt[0] + 25.0f * std::cos(angle), 1e-4) << i;
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef153", u"ef931"}));
    // It ends with its holder when its time reaches 1.0 s.
    EXPECT_EQ(run_out(volt, 0.0625), 1.0);
}

// Registered only on request: an unregistered volt stays out of the
// registry, and its owner steps it through its life and deletes it.
TEST_F(EffectThunderVolt, UnregisteredVoltIsSteppedByItsOwner) {
    auto* volt = new efEffect::CLightningVolt(runtime, kAt, 1.0f, 0, 0.0, 0.0f, 10.0f);
    EXPECT_EQ(volt->registered, 0);
    EXPECT_EQ(volt->flags & CEffect::kRegistered, 0u);
    EXPECT_FALSE(alive(volt));
    EXPECT_EQ(effects_of<efEffect::CLightningVolt>().size(), 0u);
    volt->time += 0.1;
    EXPECT_TRUE(volt->Update(0.1));
    volt->time += 0.15;
    EXPECT_FALSE(volt->Update(0.15));  // 0.25 s past its 0.2 s
    delete volt;
    volt = new efEffect::CLightningVolt(runtime, kAt, 1.0f, 0, 0.0, 0.0f, 10.0f);
    volt->Activate(5);
    EXPECT_TRUE(alive(volt));
    run_out(volt, 0.05);
    EXPECT_FALSE(alive(volt));
}

// The holder ages by dt only while the effect's update mask meets the run
// mask; without a holder the effect ends.
TEST_F(EffectThunderVolt, HolderDrivenUpdateFollowsTheRunMask) {
    auto* volt = new efEffect::CLightningVolt(runtime, kAt, 1.0f, 0, 0.0, 0.0f, 10.0f);
    runtime.run_mask = 0xFFFFFFFEu;
    EXPECT_TRUE(HolderDrivenUpdate(*volt, volt->holder.get(), 0.5));
    EXPECT_EQ(volt->holder->time, 0.0);
    runtime.run_mask = 0xFFFFFFFFu;
    EXPECT_TRUE(HolderDrivenUpdate(*volt, volt->holder.get(), 0.1));
    EXPECT_DOUBLE_EQ(volt->holder->time, 0.1);
    EXPECT_FALSE(HolderDrivenUpdate(*volt, volt->holder.get(), 0.2));
    EXPECT_FALSE(HolderDrivenUpdate(*volt, nullptr, 0.1));
    volt->holder.reset();
    EXPECT_FALSE(volt->Update(0.0));
    delete volt;
}

// The rectangle: the holder's, twice as high about its middle.
TEST_F(EffectThunderVolt, ScreenRectIsTheHoldersTwiceAsHigh) {
    auto* volt = new efEffect::CLightningVolt(runtime, kAt, 4.0f, 1, 0.0, 0.0f, 50.0f);
    volt->holder->time = 0.5;
    volt->holder->Update(0.0);
    float r[4];
    volt->holder->GetScreenRect(r);
    std::vector<screen_rect_t> rects;
    volt->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    const float h = r[1] - r[3];
    EXPECT_GT(h, 0.0f);
    EXPECT_EQ(rects[0].left, r[0]);
    EXPECT_EQ(rects[0].right, r[2]);
    EXPECT_FLOAT_EQ(rects[0].top, r[1] + h / 2.0f);
    EXPECT_FLOAT_EQ(rects[0].bottom, r[3] - h / 2.0f);
}

// Sprays at angles 0 and pi on the same words mirror each other through
// the position; each makes a shine, six runs 0.02 s apart by step with
// the depth test off, and a volt of the request's scale and length.
TEST_F(EffectThunderVolt, SpraysAtZeroAndPiMirror) {
    std::vector<std::vector<float>> ends[2];
    const float angles[2] = {0.0f, 3.1415927f};
    for (int pass = 0; pass < 2; ++pass) {
        ClearAllEffects(runtime);
        runtime.random = RandomState128{1u, 2u, 3u, 4u};
        sounds.clear();
        efEffect::CLightningVolt* volt =
            SpawnLightningSpray(runtime, spray_request(angles[pass], 20.0f), 1);
        ASSERT_NE(volt, nullptr);
        EXPECT_TRUE(alive(volt));
        EXPECT_DOUBLE_EQ(volt->holder->lifetime, 0.4);
        const std::vector<CLightningRun*> runs = effects_of<CLightningRun>();
        ASSERT_EQ(runs.size(), 9u);  // six spray runs, then the volt's three
        const double starts[6] = {0.0, 0.0, -0.02, -0.02, -0.04, -0.04};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(runs[i]->segments, 6);
            EXPECT_EQ(runs[i]->depth_test, 0);
            EXPECT_EQ(runs[i]->lifetime, 0.3);
            EXPECT_DOUBLE_EQ(runs[i]->time, starts[i]);
            ends[pass].push_back(
                {runs[i]->end[0] - kAt[0], runs[i]->end[1] - kAt[1], runs[i]->end[2] - kAt[2]});
        }
        EXPECT_EQ(keyed("shine_00").size(), 2u);
        EXPECT_EQ(keyed("ball_03").size(), 1u);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(ends[0][i][0], -ends[1][i][0], 1e-4) << i;
        EXPECT_EQ(ends[0][i][1], 0.0f) << i;
        EXPECT_NEAR(ends[0][i][2], -ends[1][i][2], 1e-4) << i;
        // Turned by the angle + pi and thrown back: at angle 0 toward +z.
        EXPECT_GT(ends[0][i][2], 0.0f) << i;
    }
}

// Mended: counts from request values saturate. A NaN or huge length or
// scale gives no wild segment count and nothing that is not finite in
// the holder's life.
TEST_F(EffectThunderVolt, CountsFromRequestsSaturate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row_t {
        float length;
        float scale;
    };
    for (const row_t& row : {row_t{nan, 1.0f}, row_t{1e30f, 1.0f}, row_t{-50.0f, 1.0f},
                             row_t{50.0f, nan}, row_t{10.0f, 1e30f}}) {
        ClearAllEffects(runtime);
        EffectRequest request = spray_request(0.0f, row.length);
        request.scale[0] = row.scale;
        efEffect::CLightningVolt* volt = SpawnLightningSpray(runtime, request, 1);
        ASSERT_NE(volt, nullptr);
        for (const CLightningRun* run : effects_of<CLightningRun>()) {
            EXPECT_GE(run->segments, 1) << row.length << " " << row.scale;
            EXPECT_LE(run->segments, kThunderMaxSegments) << row.length << " " << row.scale;
        }
        for (int i = 0; i < 5; ++i)
            step(i == 0 ? 0.0 : 0.05);
    }
}

// The holders' curves.
TEST_F(EffectThunderVolt, HolderCurves) {
    struct row_t {
        double t;
        float rise50;
        float rise5;
    };
    for (const row_t& row :
         {row_t{0.0, 0.0f, 0.0f}, row_t{0.025, 0.05f, 0.5f}, row_t{0.25, 0.5f, 1.0f},
          row_t{0.5, 1.0f, 1.0f}, row_t{0.85, 1.0f, 1.0f}, row_t{0.9, 2.0f / 3.0f, 1.0f},
          row_t{0.95, 1.0f / 3.0f, 0.5f}, row_t{1.0, 0.0f, 0.0f}}) {
        EXPECT_NEAR(CurveRise50Fall85(row.t), row.rise50, 1e-6) << row.t;
        EXPECT_NEAR(CurveRise5Fall90(row.t), row.rise5, 1e-6) << row.t;
    }
}
