// The fatal hit: its flashes, rings, sparks and sounds, and the streaks its
// effect adds in three pulses.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/eruption/eruption.h"
#include "effect/catalogue/eruption/eruption_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/thunder_ball.h"

using namespace tavrin::effect;

namespace effect_fatalhit_test {

class EffectFatalHit : public eruption_testing::eruption_test {
protected:
    static constexpr float kAt[3] = {2.0f, 1.0f, -3.0f};

    // A bare fatal hit of length 6 at the point, red at alpha 120.
    efEffect::CFatalHit* bare_hit() {
        auto* hit = new efEffect::CFatalHit(runtime);
        for (int k = 0; k < 3; ++k)
            hit->position[k] = kAt[k];
        hit->length = 6.0f;
        hit->colour = 0x78C83232u;
        hit->angle_offset = -0.1f;
        hit->width_factor = 1.0f;
        return hit;
    }

    // The streaks made so far.
    std::size_t streaks() const { return keyed_living("ball_03", 0.2).size(); }
};

}  // namespace effect_fatalhit_test

using namespace effect_fatalhit_test;

// Two white flashes and two rings of the colour at half alpha, 0.05 s
// apart; two "hit1" flashes of alpha 4 q; twelve sparks; the streaks'
// effect of alpha 3 q and length 7.5 × 0.8 s; "sb021", "sb023".
TEST_F(EffectFatalHit, TheSpawnLaysFlashesRingsSparksAndTheStreaksEffect) {
    const float s = 2.5f;
    efEffect::CFatalHit* hit = SpawnFatalHit(runtime, kAt, 0xC8C83232u, s, 0xC8969632u);
    ASSERT_NE(hit, nullptr);
    const float s1 = 0.8f * s;
    const std::vector<CBillboard*> flashes = keyed("ball_03");
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(flashes.size(), 2u);
    ASSERT_EQ(rings.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(flashes[i]->category, 6);
        EXPECT_EQ(flashes[i]->base.colour, 0x78F0F0F0u);
        EXPECT_EQ(flashes[i]->lifetime, 0.4);
        EXPECT_EQ(flashes[i]->time, -0.05 * static_cast<double>(i));
        EXPECT_EQ(rings[i]->category, 5);
        EXPECT_EQ(rings[i]->base.colour, 0x64C83232u);
        EXPECT_EQ(rings[i]->lifetime, 0.4);
        EXPECT_EQ(rings[i]->time, -0.05 * static_cast<double>(i));
    }
    const std::vector<CBillboard*> glows = keyed("hit1");
    ASSERT_EQ(glows.size(), 2u);
    for (std::size_t j = 0; j < 2; ++j) {
        const CBillboard& g = *glows[j];
        EXPECT_EQ(g.category, 5);
        EXPECT_EQ(g.lifetime, 0.2);
        EXPECT_EQ(g.base.colour, 0xA0C83232u);
        EXPECT_EQ(g.base.size[0], 0.0f);
        EXPECT_EQ(g.base.size[1], 0.0f);
        EXPECT_EQ(g.size_track.function, TrackLerp2);
        EXPECT_EQ(std::get<curve_t>(g.size_track.argument).plain(), &CurveRoot2);
        EXPECT_EQ(g.size_track.first[0], 2.0f * s1);
        EXPECT_EQ(g.size_track.first[1], 2.0f * s1);
        EXPECT_EQ(g.alpha_track.function, TrackFadeInHoldOut);
        EXPECT_EQ(g.alpha_track.first[0], 0.0f);
        EXPECT_EQ(g.alpha_track.second[0], 0.7f);
        EXPECT_EQ(g.depth_test, 0);
        EXPECT_EQ(g.time, -0.05 * static_cast<double>(j));
    }
    const std::vector<CBillboard*> sparks = keyed("hit2");
    ASSERT_EQ(sparks.size(), 12u);
    for (CBillboard* spark : sparks)
        EXPECT_EQ(spark->base.colour & 0x00FFFFFFu, 0x00969632u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(hit->position[k], kAt[k]);
    EXPECT_EQ(hit->length, 7.5f * s1);
    EXPECT_EQ(hit->colour, 0x78C83232u);
    EXPECT_EQ(hit->angle_offset, -0.1f);
    EXPECT_EQ(hit->width_factor, 1.0f);
    EXPECT_EQ(hit->pulses, 0);
    EXPECT_EQ(hit->category, 16);
    EXPECT_TRUE(alive(hit));
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"sb021", u"sb023"}));
}

// q = floor(alpha / 5): the "hit1" flashes take 4 q, the streaks 3 q and
// the rings the halved alpha.
TEST_F(EffectFatalHit, TheAlphasFollowTheColoursAlpha) {
    struct row_t {
        std::uint32_t colour;
        std::uint32_t glow, streak, ring;
    };
    const row_t rows[] = {
        {0xC8C83232u, 160, 120, 100}, {0xC8969632u, 160, 120, 100}, {0xFF102030u, 204, 153, 127},
        {0x04102030u, 0, 0, 2},       {0x00102030u, 0, 0, 0},       {0x09102030u, 4, 3, 4},
    };
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        efEffect::CFatalHit* hit = SpawnFatalHit(runtime, kAt, row.colour, 1.0f, row.colour);
        ASSERT_NE(hit, nullptr);
        const std::uint32_t rgb = row.colour & 0x00FFFFFFu;
        EXPECT_EQ(hit->colour, row.streak << 24 | rgb) << std::hex << row.colour;
        for (CBillboard* g : keyed("hit1"))
            EXPECT_EQ(g->base.colour, row.glow << 24 | rgb) << std::hex << row.colour;
        for (CBillboard* r : keyed("circle_11"))
            EXPECT_EQ(r->base.colour, row.ring << 24 | rgb) << std::hex << row.colour;
    }
}

// At 1/60 s the pulses fall in the steps that cross 0.04, 0.08 and 0.12 s
// (the 3rd, 5th and 8th), two streaks each, and the effect ends with the
// third.
TEST_F(EffectFatalHit, PulsesFallEveryFourHundredthsAndEndOnTheThird) {
    efEffect::CFatalHit* hit = bare_hit();
    step(0.0);  // the first update has no time
    std::vector<int> pulse_steps;
    std::size_t seen = 0;
    for (int k = 1; k <= 12 && alive(hit); ++k) {
        step(1.0 / 60.0);
        const std::size_t now = streaks();
        if (now != seen) {
            EXPECT_EQ(now - seen, 2u) << k;
            pulse_steps.push_back(k);
            seen = now;
        }
        if (k < 8) {
            EXPECT_TRUE(alive(hit)) << k;
        }
    }
    EXPECT_EQ(pulse_steps, (std::vector<int>{3, 5, 8}));
    EXPECT_FALSE(alive(hit));
    EXPECT_EQ(seen, 6u);
}

// One 0.2 s step crosses five ticks: three pulses of two streaks are made
// and the effect ends at once.
TEST_F(EffectFatalHit, ALongStepStopsAtTheThirdPulse) {
    efEffect::CFatalHit* hit = bare_hit();
    step(0.0);
    step(0.2);
    EXPECT_EQ(streaks(), 6u);
    EXPECT_FALSE(alive(hit));
}

// The streaks: an X at π/4 - 0.1 and 3π/4 - 0.1, thin lines of length/20
// stretching to the length while they thin to nothing, fading in over 0.1
// and out from 0.7, without depth test.
TEST_F(EffectFatalHit, TheStreaksCrossAndStretchOut) {
    efEffect::CFatalHit* hit = bare_hit();
    hit->width_factor = 2.0f;
    step(0.0);
    step(0.04);
    const std::vector<CBillboard*> made = keyed_living("ball_03", 0.2);
    ASSERT_EQ(made.size(), 2u);
    const float rotations[2] = {0.6853982f, 2.2561946f};
    for (std::size_t i = 0; i < 2; ++i) {
        const CBillboard& b = *made[i];
        EXPECT_EQ(b.category, 5);
        EXPECT_FLOAT_EQ(b.base.rotation, rotations[i]);
        EXPECT_EQ(b.base.size[0], 0.0f);
        EXPECT_EQ(b.base.size[1], 6.0f / 20.0f * 2.0f);
        EXPECT_EQ(b.base.colour, 0x78C83232u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(b.base.position[k], kAt[k]);
        EXPECT_EQ(b.size_track.function, TrackLerp2);
        EXPECT_EQ(std::get<curve_t>(b.size_track.argument).plain(), &CurveLinear);
        EXPECT_EQ(b.size_track.first[0], 6.0f);
        EXPECT_EQ(b.size_track.first[1], 0.0f);
        EXPECT_EQ(b.alpha_track.first[0], 0.1f);
        EXPECT_EQ(b.alpha_track.second[0], 0.7f);
        EXPECT_EQ(b.depth_test, 0);
    }
    EXPECT_EQ(hit->pulses, 1);
}

// The red (330) and yellow (394) fatal hits; the yellow one under a thunder
// ball with its sounds.
TEST_F(EffectFatalHit, TheNumbersPassTheirColours) {
    spawn(request_of(330, 2.0f));
    auto hits = effects_of<efEffect::CFatalHit>();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->colour, 0x78C83232u);
    EXPECT_EQ(hits[0]->length, 7.5f * (0.8f * 2.0f));
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"sb021", u"sb023"}));
    ClearAllEffects(runtime);
    sounds.clear();
    spawn(request_of(394, 2.0f));
    hits = effects_of<efEffect::CFatalHit>();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->colour, 0x78969632u);
    const auto balls = effects_of<CThunderBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->size, 2.0f * 1.1f + 7.0f);
    EXPECT_EQ(balls[0]->lifetime, 0.5);
    EXPECT_EQ(balls[0]->width_factor, 0.7f);
    EXPECT_EQ(balls[0]->variant, 1);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"sb021", u"sb023", u"ef153", u"ef098"}));
}
