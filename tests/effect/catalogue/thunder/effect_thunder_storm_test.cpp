// The thunder storm and the thunder volt: the grid strikes, the rings
// after every second strike, the end at the 36th cell, the scatter when
// no cell is free; the volt's holder, delay, glow, colours and rectangle.

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/thunder/thunder.h"
#include "effect/catalogue/thunder/thunder_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/thunder_ball.h"

using namespace tavrin::effect;

namespace effect_thunder_storm_test {

class EffectThunderStorm : public thunder_testing::thunder_test {
protected:
    static constexpr float kAt[3] = {10.0f, 1.0f, -4.0f};

    // The runtime's bolts (not runs) in slot order.
    std::vector<CLightningVolt*> volts() const { return effects_of<CLightningVolt>(); }
};

}  // namespace effect_thunder_storm_test

using namespace effect_thunder_storm_test;

// One update of 1.0 s asks for 100 strikes: 35 are made, one on every
// free cell of the grid (never the centre), and the storm ends at the 36th
// cell; each strike is three bolts from `height` above its cell (widths
// 1.2 size, then half that twice) and a thunder ball; rings after strikes
// 2, 4, ... 34.
TEST_F(EffectThunderStorm, OneLongUpdateEndsAtTheThirtySixthCell) {
    auto* storm = new efEffect::CThunder(runtime, kAt, 40.0f, 0.5f, 0.5f);
    EXPECT_EQ(storm->struck, 1);
    EXPECT_EQ(storm->grid[21], 1);
    step(0.0);
    step(1.0);
    EXPECT_FALSE(alive(storm));
    const std::vector<CLightningVolt*> bolts = volts();
    ASSERT_EQ(bolts.size(), 105u);
    std::set<std::pair<int, int>> cells;
    for (std::size_t i = 0; i < bolts.size(); i += 3) {
        const CLightningVolt& wide = *bolts[i];
        const float dx = (wide.end[0] - kAt[0]) / 6.0f + 2.5f;
        const float dz = (wide.end[2] - kAt[2]) / 6.0f + 2.5f;
        const int row = static_cast<int>(std::lround(dx));
        const int column = static_cast<int>(std::lround(dz));
        EXPECT_NEAR(dx, static_cast<float>(row), 1e-5);
        EXPECT_NEAR(dz, static_cast<float>(column), 1e-5);
        EXPECT_EQ(wide.end[1], kAt[1]);
        EXPECT_EQ(wide.start[1], kAt[1] + 40.0f);
        EXPECT_EQ(wide.start[0], wide.end[0]);
        EXPECT_FLOAT_EQ(wide.width, 0.6f);
        EXPECT_FLOAT_EQ(bolts[i + 1]->width, 0.3f);
        EXPECT_FLOAT_EQ(bolts[i + 2]->width, 0.3f);
        EXPECT_EQ(wide.lifetime, 1.0);
        EXPECT_EQ(wide.pointed_ends, 1);
        EXPECT_EQ(bolt_texture(wide), "none");  // the default, loaded as it updates
        cells.insert({row, column});
    }
    EXPECT_EQ(cells.size(), 35u);
    EXPECT_EQ(cells.count({3, 3}), 0u);
    const std::vector<CThunderBall*> balls = effects_of<CThunderBall>();
    ASSERT_EQ(balls.size(), 35u);
    EXPECT_FLOAT_EQ(balls[0]->size, 3.0f);
    EXPECT_FLOAT_EQ(balls[0]->width_factor, 1.2f);
    EXPECT_EQ(balls[0]->variant, 1);
    EXPECT_EQ(balls[0]->lifetime, 1.1);
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 17u);
    EXPECT_EQ(rings[0]->base.colour, 0x646464C8u);
    EXPECT_EQ(rings[0]->lifetime, 0.7);
    EXPECT_FLOAT_EQ(rings[0]->size_track.first[0], 6.5f);
    EXPECT_EQ(rings[0]->depth_test, 0);
}

// Strike by strike: a ring follows each strike that makes the struck
// count odd (the 2nd, 4th, ... 34th).
TEST_F(EffectThunderStorm, RingsFollowEverySecondStrike) {
    auto* storm = new efEffect::CThunder(runtime, kAt, 40.0f, 0.5f, 0.5f);
    step(0.0);
    step(0.005);
    std::vector<std::pair<std::int32_t, std::size_t>> seen;
    for (int i = 0; i < 40 && alive(storm); ++i) {
        step(0.01);
        if (alive(storm))
            seen.emplace_back(storm->struck, keyed("circle_11").size());
    }
    EXPECT_FALSE(alive(storm));
    ASSERT_EQ(seen.size(), 34u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, static_cast<std::int32_t>(i) + 2);
        EXPECT_EQ(seen[i].second, (i + 1) / 2) << i;
    }
}

// When every try hits a struck cell the strike lands at a random point
// within 18 of the centre (and the struck count stays).
TEST_F(EffectThunderStorm, FullGridScattersWithinEighteen) {
    auto* storm = new efEffect::CThunder(runtime, kAt, 40.0f, 0.5f, 0.5f);
    for (std::int32_t& cell : storm->grid)
        cell = 1;
    storm->time = 0.01;
    EXPECT_TRUE(storm->Update(0.01));
    EXPECT_EQ(storm->struck, 1);
    const std::vector<CLightningVolt*> bolts = volts();
    ASSERT_EQ(bolts.size(), 3u);
    const float dx = bolts[0]->end[0] - kAt[0];
    const float dz = bolts[0]->end[2] - kAt[2];
    EXPECT_LE(std::sqrt(dx * dx + dz * dz), 18.0f);
    EXPECT_EQ(bolts[0]->end[1], kAt[1]);
    EXPECT_EQ(keyed("circle_11").size(), 1u);  // struck 1 is odd
}

// The volt: holder, strike, ring, ball and sounds; the glow only for a
// delay, in over the delay, held 0.5 s, out over the last 0.5 s.
TEST_F(EffectThunderStorm, VoltGlowsOnlyWhileItWaits) {
    struct row_t {
        double delay;
        std::uint8_t tinted;
    };
    for (const row_t& row : {row_t{0.0, 0}, row_t{1.0, 0}, row_t{1.0, 1}}) {
        sounds.clear();
        auto* volt = new efEffect::CThunderVolt(runtime, kAt, row.tinted, row.delay, 0.0, 2.0f);
        ASSERT_NE(volt->holder, nullptr);
        EXPECT_EQ(volt->holder->lifetime, 1.0);
        EXPECT_EQ(volt->holder->time, -row.delay);
        EXPECT_EQ(volt->holder->base.size[0], 1.0f);
        EXPECT_EQ(volt->holder->base.size[1], 40.0f);
        EXPECT_EQ(volt->holder->base.pivot[1], 1.0f);
        const std::vector<CLightningVolt*> bolts = volts();
        ASSERT_EQ(bolts.size(), 3u);
        for (const CLightningVolt* bolt : bolts) {
            EXPECT_EQ(bolt->time, -row.delay);
            EXPECT_EQ(bolt->start[1], kAt[1] + 40.0f);
            EXPECT_EQ(bolt_texture(*bolt), row.tinted != 0 ? "none" : "thunder_04");
        }
        EXPECT_FLOAT_EQ(bolts[0]->width, 1.0f);
        const std::vector<CBillboard*> rings = keyed("circle_11");
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_EQ(rings[0]->lifetime, static_cast<double>(0.7f));
        EXPECT_EQ(rings[0]->base.colour, row.tinted != 0 ? 0x806464C8u : 0x50C8C88Cu);
        EXPECT_EQ(rings[0]->time, -row.delay);
        const std::vector<CThunderBall*> balls = effects_of<CThunderBall>();
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_EQ(balls[0]->variant, row.tinted);
        EXPECT_FLOAT_EQ(balls[0]->size, 8.0f);
        EXPECT_FLOAT_EQ(balls[0]->width_factor, 1.4f);
        EXPECT_EQ(balls[0]->time, -row.delay);
        const std::vector<CBillboard*> glows = keyed("ball_02");
        if (row.delay == 0.0) {
            EXPECT_TRUE(glows.empty());
        } else {
            ASSERT_EQ(glows.size(), 1u);
            auto* glow = dynamic_cast<CPrimitive*>(glows[0]);
            ASSERT_NE(glow, nullptr);
            EXPECT_EQ(glow->lifetime, 2.0);
            EXPECT_EQ(glow->base.colour, row.tinted != 0 ? 0xFF6464C8u : 0xFFC86432u);
            EXPECT_EQ(glow->alpha_track.first[0], 0.5f);    // in over 1.0 s of 2.0
            EXPECT_EQ(glow->alpha_track.second[0], 0.75f);  // out from 1.5 s
            EXPECT_EQ(glow->mode, 0);
        }
        EXPECT_EQ(sounds.size(), row.delay == 0.0 ? 2u : 0u);  // delayed ones start later
        ClearAllEffects(runtime);
    }
}

// The holder waits out the delay (the volt lives, with no rectangle), then
// lives 1 s with its rectangle twice as wide.
TEST_F(EffectThunderStorm, VoltHolderWaitsThenLivesOneSecond) {
    auto* volt = new efEffect::CThunderVolt(runtime, kAt, 1, 0.5, 0.0, 2.0f);
    std::vector<screen_rect_t> rects;
    volt->time = 0.25;
    EXPECT_TRUE(volt->Update(0.25));
    EXPECT_EQ(volt->holder->time, -0.25);
    volt->CollectScreenRects(rects);
    EXPECT_TRUE(rects.empty());
    volt->time = 0.75;
    EXPECT_TRUE(volt->Update(0.5));
    EXPECT_EQ(volt->holder->time, 0.25);
    volt->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    float r[4];
    volt->holder->GetScreenRect(r);
    const float w = r[2] - r[0];
    EXPECT_GT(w, 0.0f);
    EXPECT_FLOAT_EQ(rects[0].left, r[0] - w / 2.0f);
    EXPECT_FLOAT_EQ(rects[0].right, r[2] + w / 2.0f);
    EXPECT_EQ(rects[0].top, r[1]);
    EXPECT_EQ(rects[0].bottom, r[3]);
    runtime.run_mask = 0xFFFFFFFEu;
    EXPECT_TRUE(volt->Update(5.0));
    EXPECT_EQ(volt->holder->time, 0.25);
    runtime.run_mask = 0xFFFFFFFFu;
    EXPECT_FALSE(volt->Update(0.75));
    volt->holder.reset();
    EXPECT_FALSE(volt->Update(0.0));
}

// The ring and the flash.
TEST_F(EffectThunderStorm, RingAndFlash) {
    EXPECT_TRUE(SpawnThunderRing(runtime, kAt, 0x12345678u, 0.5, 4.0f));
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->base.size[0], 0.0f);
    EXPECT_EQ(rings[0]->size_track.first[1], 4.0f);
    EXPECT_EQ(rings[0]->alpha_track.first[0], 0.0f);
    EXPECT_EQ(rings[0]->alpha_track.second[0], 0.7f);
    SpawnThunderFlash(runtime, kAt, 2.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef153"}));
    const std::vector<CThunderBall*> balls = effects_of<CThunderBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_FLOAT_EQ(balls[0]->size, 8.5f);
    EXPECT_FLOAT_EQ(balls[0]->width_factor, 0.7f);
    EXPECT_EQ(balls[0]->variant, 1);
    EXPECT_EQ(balls[0]->lifetime, 0.5);
}

// The storm does not look at the run mask: an update outside it still
// strikes (the registry hands it the frame's dt or 0 as it decides).
TEST_F(EffectThunderStorm, StormIgnoresTheRunMask) {
    auto* storm = new efEffect::CThunder(runtime, kAt, 40.0f, 0.5f, 0.5f);
    runtime.run_mask = 0xFFFFFFFEu;
    storm->time = 0.015;
    EXPECT_TRUE(storm->Update(0.01));
    EXPECT_EQ(storm->struck, 2);
    EXPECT_EQ(volts().size(), 3u);
}
