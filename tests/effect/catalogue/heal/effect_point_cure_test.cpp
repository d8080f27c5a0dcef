// The healing spiral with its fountain and flashes, and the point cure.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_point_cure_test {

constexpr double kDt = 1.0 / 64.0;

class EffectHealing : public heal_testing::heal_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
};

// n = 0: only "ef071", the end in the update of the burst (its 32 crosses
// made); 70 spiral steps of two at small steps.
TEST_F(EffectHealing, WithoutFlashStepsEndsAtItsBurst) {
    auto* const healing =
        new efEffect::CHealing(runtime, kAt, 0.9f, 0xC8969632u, 0, 0.0f, 1.0f, 2.0f);
    std::size_t crosses = 0;
    double last = 0.0;
    for (int i = 0; i < 1000 && alive(healing); ++i) {
        step(i == 0 ? 0.0 : 1.0 / 256.0);
        crosses += made("cross_00").size();
        last = i / 256.0;
    }
    // The update at 120/256 s (past 7/15) ends it: steps up to 0.46875
    // s, 70 of them, then the burst.
    EXPECT_DOUBLE_EQ(last, 120.0 / 256.0);
    EXPECT_EQ(crosses, 2u * 70u + 32u);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], u"ef071");
    EXPECT_EQ(keyed("cross_01").size(), 0u);
}

// n = 4, r = 0: no large flash at the burst but "ef108", then four flash
// steps 0.05 s apart on the flash clock, two flashes each.
TEST_F(EffectHealing, FourFlashStepsWithoutTheLargeFlash) {
    auto* const healing =
        new efEffect::CHealing(runtime, kAt, 1.0f, 0xC86464C8u, 4, 0.0f, 1.0f, 2.0f);
    std::vector<std::size_t> flashes;
    std::size_t burstFlashes = 99;
    for (int i = 0; i < 1000 && alive(healing); ++i) {
        step(i == 0 ? 0.0 : kDt);
        const std::size_t n = made("cross_01").size();
        if (i == 30) {  // 30/64 s passes 7/15
            burstFlashes = n;
            EXPECT_EQ(played(u"ef108"), 1u);
            EXPECT_EQ(played(u"ef112"), 0u);
        } else if (n != 0) {
            flashes.push_back(n);
        }
    }
    EXPECT_EQ(burstFlashes, 0u);
    EXPECT_EQ(flashes, (std::vector<std::size_t>{2, 2, 2, 2}));
}

// r > 0: the large flash (size r, 5/6 s) at half the height with "ef112".
TEST_F(EffectHealing, LargeFlashAtTheBurst) {
    auto* const healing =
        new efEffect::CHealing(runtime, kAt, 1.0f, 0xC86464C8u, 6, 3.6f, 1.0f, 2.0f);
    step(0.0);
    healing->time = 0.46;
    step(0.01);
    EXPECT_EQ(played(u"ef112"), 1u);
    EXPECT_EQ(played(u"ef108"), 0u);
    const std::vector<CBillboard*> large = made("cross_01");
    ASSERT_EQ(large.size(), 1u);
    EXPECT_DOUBLE_EQ(large[0]->lifetime, 0.83333333333333337);
    EXPECT_FLOAT_EQ(large[0]->base.position[1], 3.0f);
    EXPECT_EQ(large[0]->base.colour, 0xFF6464C8u);
}

// s = 3 keeps L = a, s = 9 doubles it.
TEST_F(EffectHealing, SpreadWidensTheCrosses) {
    struct row_t {
        float spread;
        float size;
    };
    for (const row_t& row :
         {row_t{1.0f, 0.9f}, row_t{3.0f, 0.9f}, row_t{9.0f, 1.8f}, row_t{6.0f, 1.35f}}) {
        efEffect::CHealing healing(runtime, kAt, 0.9f, 0xC86464C8u, 0, 0.0f, row.spread, 1.0f);
        EXPECT_FLOAT_EQ(healing.crossSize, row.size) << row.spread;
    }
}

// A frame past 7/15 s makes its steps past the mark at the top of the
// spiral with radius 0; the crosses sink and spin at 1.5 speed.
TEST_F(EffectHealing, StepsPastTheTopSitAtRadiusZero) {
    auto* const healing =
        new efEffect::CHealing(runtime, kAt, 1.0f, 0xC86464C8u, 4, 0.0f, 2.0f, 3.0f);
    step(0.0);
    healing->time = 0.45;
    step(0.04);
    std::size_t top = 0;
    std::size_t spiral = 0;
    for (CBillboard* b : keyed("cross_00")) {
        EXPECT_EQ(b->speed, 1.5);
        if (b->position_track.function != TrackLerp3)
            continue;
        ++spiral;
        const float r = std::hypot(b->base.position[0] - 1.0f, b->base.position[2] - 3.0f);
        if (b->base.position[1] == 5.0f) {
            ++top;
            EXPECT_EQ(r, 0.0f);
        }
        EXPECT_LT(b->position_track.first[1], b->base.position[1] - 1.0f + 1e-5f);
    }
    // Instants 0.45 + k/150 for k = 0..5; those from 7/15 on (k >= 3) at the
    // top.
    EXPECT_EQ(spiral, 2u * 6u);
    EXPECT_EQ(top, 2u * 3u);
}

// SetParam3 (0) ends it at its next update; a lower alpha makes later
// crosses fainter; a value past 255 is held at 255.
TEST_F(EffectHealing, AlphaSetterFadesOrEnds) {
    auto* const healing =
        new efEffect::CHealing(runtime, kAt, 1.0f, 0xC86464C8u, 4, 0.0f, 1.0f, 2.0f);
    step(0.0);
    healing->SetParam3(1000);
    EXPECT_EQ(healing->alpha, 255);
    healing->SetParam3(2);
    step(0.05);
    for (CBillboard* b : made("cross_00"))
        EXPECT_LE(b->alpha_track.first[0], 1.0f / 255.0f);
    healing->SetParam3(0);
    step(kDt);
    EXPECT_FALSE(alive(healing));
}

class EffectPointCure : public heal_testing::heal_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
};

// Nine rings before 0.3 s at dt 1/64 (the steps passing 0.03 … 0.27), then
// at 0.4 s 32 sparks, a cross and "ef228" 0.1 s late, and the end.
TEST_F(EffectPointCure, RingsThenTheBurstAndTheEnd) {
    auto* const cure = new efEffect::CPointCure(runtime, kAt, 0xC8C86496u, 0, 1.0f, 2.0f);
    EXPECT_EQ(played(u"ef70z"), 1u);
    std::size_t rings = 0;
    int updates = 0;
    for (int i = 0; i < 1000 && alive(cure); ++i) {
        step(i == 0 ? 0.0 : kDt);
        rings += made("wind_00").size();
        ++updates;
    }
    EXPECT_EQ(rings, 9u);
    EXPECT_EQ(updates, 27);  // the update at 26/64 s is the last
    EXPECT_EQ(made("ball_03").size(), 32u);
    const std::vector<CBillboard*> cross = made("cross_01");
    ASSERT_EQ(cross.size(), 1u);
    EXPECT_EQ(cross[0]->base.colour, 0xFFC86496u);
    EXPECT_FLOAT_EQ(cross[0]->base.rotation, 0.785398185f);
    EXPECT_FLOAT_EQ(cross[0]->size_track.first[0], 4.0f);
    EXPECT_EQ(cross[0]->depth_test, 0);
    EXPECT_EQ(made("circle_30").size(), 0u);
    EXPECT_EQ(played(u"ef228"), 0u);  // 0.1 s late
    for (int i = 0; i < 10; ++i)
        step(kDt);
    EXPECT_EQ(played(u"ef228"), 1u);
    for (CBillboard* b : keyed("ball_03"))
        EXPECT_EQ(b->base.colour, 0x64C86496u);
}

// A frame from 0.25 to 0.45 s makes no ring (the ring test uses the new
// time), and still the burst and the end.
TEST_F(EffectPointCure, AFrameOverTheGapMakesNoRingButTheBurst) {
    auto* const cure = new efEffect::CPointCure(runtime, kAt, 0xC8C86496u, 1, 1.2f, 1.0f);
    step(0.0);
    step(0.25);
    const std::size_t early = made("wind_00").size();
    EXPECT_EQ(early, 8u);
    step(0.2);
    EXPECT_EQ(made("wind_00").size(), 0u);
    EXPECT_FALSE(alive(cure));
    EXPECT_EQ(made("ball_03").size(), 32u);
    // The ring flag: two crosses (turned by π/4 and 0) and the ring.
    const std::vector<CBillboard*> crosses = made("cross_01");
    ASSERT_EQ(crosses.size(), 2u);
    const std::vector<CBillboard*> ring = made("circle_30");
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_FLOAT_EQ(ring[0]->size_track.first[0], 2.5f * 1.2f);
    EXPECT_EQ(ring[0]->base.colour, 0xC8C86496u);
}

// SetParam3 changes the colour of later rings, sparks and the ring only;
// the crosses stay at full alpha. A moved cure bursts at the new point.
TEST_F(EffectPointCure, AlphaAndPositionChangeLaterPiecesOnly) {
    auto* const cure = new efEffect::CPointCure(runtime, kAt, 0xC8C85032u, 1, 1.0f, 1.0f);
    step(0.0);
    step(0.1);
    const std::vector<CBillboard*> before = made("wind_00");
    ASSERT_EQ(before.size(), 3u);
    cure->SetParam3(0x1240);
    EXPECT_EQ(cure->colour, 0x40C85032u);
    const float moved[3] = {9.0f, 2.0f, 3.0f};
    cure->SetPosition(moved);
    step(0.1);
    for (CBillboard* b : made("wind_00")) {
        EXPECT_EQ(b->base.colour, 0x40C85032u);
        EXPECT_EQ(b->base.position[0], 9.0f);
    }
    for (CBillboard* b : before) {
        EXPECT_EQ(b->base.colour, 0xC8C85032u);
        EXPECT_EQ(b->base.position[0], 1.0f);
    }
    step(0.25);
    EXPECT_FALSE(alive(cure));
    for (CBillboard* b : made("cross_01")) {
        EXPECT_EQ(b->base.colour, 0xFFC85032u);
        EXPECT_EQ(b->base.position[0], 9.0f);
    }
    for (CBillboard* b : made("ball_03"))
        EXPECT_EQ(b->base.colour, 0x20C85032u);
    const std::vector<CBillboard*> ring = made("circle_30");
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0]->base.colour, 0x40C85032u);
}

}  // namespace effect_point_cure_test
