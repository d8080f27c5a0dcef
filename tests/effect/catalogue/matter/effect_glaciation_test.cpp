// The glaciation: one spike every 0.01 s up to 25 whatever the frame rate,
// the spike lengths by direction, the start delay, the screen rectangle,
// the closing sounds and end, and the direction table made once.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/matter/matter_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_glaciation_test {

class EffectGlaciation : public matter_testing::matter_test {};

constexpr float kGlacierCentre[3] = {1.0f, 2.0f, 3.0f};

}  // namespace effect_glaciation_test

using namespace effect_glaciation_test;

TEST_F(EffectGlaciation, CurvesRiseThenHold) {
    EXPECT_FLOAT_EQ(CurveRoot2ThreeTwentieths(0.0375), 0.5f);
    EXPECT_EQ(CurveRoot2ThreeTwentieths(0.15), 1.0f);
    EXPECT_EQ(CurveRoot2ThreeTwentieths(2.0), 1.0f);
    EXPECT_FLOAT_EQ(CurvePow2Half(0.25), 0.25f);
    EXPECT_FLOAT_EQ(CurvePow2Half(0.0), 0.0f);
    EXPECT_EQ(CurvePow2Half(0.5), 1.0f);
    EXPECT_EQ(CurvePow2Half(7.0), 1.0f);
}

// At 1/64, 0.1 and 1.0 s a frame: after every update the spikes made are
// the 0.01 s marks passed, up to 25; four closing sounds once, as the time
// reaches the duration; the end at duration + 1.9.
TEST_F(EffectGlaciation, TwentyFiveSpikesOnePerHundredthWhateverTheFrameRate) {
    for (const double dt : {1.0 / 64.0, 0.1, 1.0}) {
        ClearAllEffects(runtime);
        ResetGlaciationDirections(runtime);
        timed.clear();
        clock = 0.0;
        auto* const g = new efEffect::CGlaciation(runtime, kGlacierCentre, 0.5f, 1.3, 0.0);
        double last_alive = 0.0;
        double closing = -1.0;
        std::size_t most = 0;
        for (int i = 0; i < 1000 && alive(g); ++i) {
            const std::size_t before = played(u"ef806");
            tick(i == 0 ? 0.0 : dt);
            if (played(u"ef806") != before)
                closing = clock;
            most = std::max(most, spikes().size());
            if (!alive(g))
                break;
            last_alive = g->time;
            const int marks = static_cast<int>(std::floor(g->time / 0.01));
            EXPECT_EQ(g->made, std::min(25, marks)) << dt << " at " << g->time;
        }
        // Every spike lives to the duration.
        EXPECT_EQ(most, 25u) << dt;
        EXPECT_LT(last_alive, 1.3 + 1.9) << dt;
        EXPECT_GE(last_alive + dt, 3.2 - 1e-9) << dt;
        for (const char16_t* key : {u"ef095", u"ef806", u"ef803"})
            EXPECT_EQ(played(key), 1u) << dt;
        EXPECT_GE(closing, 1.3) << dt;
        EXPECT_LT(closing - dt, 1.3) << dt;
    }
}

// Spike 0 points up and is the longest (24 scale); a spike straight down
// has length 0, a level one 12 scale; the glows and flash per spike.
TEST_F(EffectGlaciation, SpikeLengthsFollowTheirDirection) {
    std::vector<std::array<float, 3>>& table = runtime.glaciation_directions;
    table.assign(25, {1.0f, 0.0f, 0.0f});
    table[0] = {0.0f, 1.0f, 0.0f};
    table[1] = {0.0f, -1.0f, 0.0f};
    const float scale = 0.5f;
    auto* const g = new efEffect::CGlaciation(runtime, kGlacierCentre, scale, 1.3, 0.0);
    tick(0.0);
    tick(0.025);  // two marks: spikes 0 and 1
    ASSERT_EQ(g->made, 2);
    const std::vector<CEffectModel*> s = spikes();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_FLOAT_EQ(s[0]->scale_track.first[1], 24.0f * scale);
    EXPECT_EQ(s[1]->scale_track.first[1], 0.0f);
    EXPECT_EQ(s[1]->axis[1], -1.0f);
    for (CEffectModel* m : s) {
        EXPECT_EQ(curve_of(m->scale_track.argument).plain(), CurveRoot2ThreeTwentieths);
        EXPECT_EQ(m->turn_to_axis, 1);
        EXPECT_EQ(m->position[0], kGlacierCentre[0]);
        EXPECT_NEAR(m->lifetime, 1.3 - 0.025, 1e-12);
        // truncate(17 × 0.5) = 8.
        EXPECT_EQ(m->end_hook_word, 8u);
        EXPECT_GE(m->scale_track.first[0], 3.0f * scale * 0.8f);
        EXPECT_LE(m->scale_track.first[0], 3.0f * scale * 1.2f);
    }
    tick(0.05);
    for (std::size_t k = 2; k < spikes().size(); ++k)
        EXPECT_FLOAT_EQ(spikes()[k]->scale_track.first[1], 12.0f * scale) << k;
}

// Delayed by 0.5 s: nothing, not even puffs, until the delay has passed.
TEST_F(EffectGlaciation, ADelayedGlaciationWaits) {
    auto* const g = new efEffect::CGlaciation(runtime, kGlacierCentre, 0.5f, 1.3, 0.5);
    EXPECT_DOUBLE_EQ(g->time, -0.5);
    tick(0.0);
    for (int i = 0; i < 31; ++i) {
        tick(1.0 / 64.0);
        EXPECT_EQ(g->made, 0);
        EXPECT_TRUE(spikes().empty());
        EXPECT_TRUE(billboards(2).empty());
    }
    for (int i = 0; i < 8; ++i)
        tick(1.0 / 64.0);
    EXPECT_GT(g->made, 0);
    EXPECT_FALSE(spikes().empty());
}

// The billboard's rectangle while time < duration; the small form grows
// from its bottom to 12 scale, the large one is 100 × 100 from the start.
TEST_F(EffectGlaciation, RectangleOnlyWhileTimeIsBelowTheDuration) {
    auto* const small = new efEffect::CGlaciation(runtime, kGlacierCentre, 0.5f, 0.6, 0.0);
    EXPECT_EQ(small->billboard->flags & CBillboard::kRegistered, 0u);
    EXPECT_EQ(small->billboard->texture_object(), nullptr);
    EXPECT_EQ(small->billboard->base.pivot[1], 1.0f);
    EXPECT_EQ(small->billboard->size_track.first[0], 6.0f);
    auto* const large = new efEffect::CGlaciation(runtime, kGlacierCentre, 1.0f, 0.6, 0.0);
    EXPECT_EQ(large->billboard->base.size[0], 100.0f);
    EXPECT_EQ(large->billboard->size_track.function, TrackDefault);
    tick(0.0);
    for (double t = 0.0; t < 0.7; t += 1.0 / 64.0) {
        std::vector<screen_rect_t> rects;
        small->CollectScreenRects(rects);
        EXPECT_EQ(rects.size(), small->time < 0.6 ? 1u : 0u) << small->time;
        tick(1.0 / 64.0);
    }
}

// Wind puffs every 0.1 s while the step starts before 0.6 s: six pairs.
TEST_F(EffectGlaciation, SixPairsOfPuffs) {
    auto* const g = new efEffect::CGlaciation(runtime, kGlacierCentre, 0.5f, 1.3, 0.0);
    tick(0.0);
    while (g->time < 0.7)
        tick(1.0 / 64.0);
    EXPECT_EQ(billboards_of<CPrimitive>().size(), 12u);
}

// The first glaciation makes the table ((0, 1, 0) and 24 random unit
// vectors); the second takes it without a draw; a reset makes a new one.
TEST_F(EffectGlaciation, TheDirectionTableIsMadeOnce) {
    EXPECT_TRUE(GlaciationDirections(runtime).empty());
    new efEffect::CGlaciation(runtime, kGlacierCentre, 0.5f, 1.3, 0.0);
    const std::vector<std::array<float, 3>> first = GlaciationDirections(runtime);
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(first[0], (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    for (const auto& v : first)
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f, 1e-5f);
    const RandomState128 before = runtime.random;
    new efEffect::CGlaciation(runtime, kGlacierCentre, 2.0f, 1.3, 0.0);
    EXPECT_EQ(runtime.random, before);
    EXPECT_EQ(GlaciationDirections(runtime), first);
    ResetGlaciationDirections(runtime);
    new efEffect::CGlaciation(runtime, kGlacierCentre, 0.5f, 1.3, 0.0);
    EXPECT_NE(GlaciationDirections(runtime), first);
}
