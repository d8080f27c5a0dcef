// The light burst: its ground ring, streaks, cylinders and rings, and its
// end with the fourth cylinder.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_combo_test {

constexpr double kDt = 1.0 / 64.0;

class EffectCombo : public heal_testing::heal_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    // The registered models with `segments` around (12: cylinders, 24:
    // rings).
    std::vector<CEffectModel*> cylinders(std::uint32_t radiusTenths) const {
        std::vector<CEffectModel*> out;
        for (CEffectModel* m : models()) {
            if (m->base.uv[2] == (radiusTenths == 15 ? 3.0f : 4.0f))
                out.push_back(m);
        }
        return out;
    }
};

// Four cylinders (0.1 … 0.4 s), three rings (0.07, 0.14, 0.21 s), 20
// streaks at dt 1/64 and the end with the fourth cylinder; the ground ring
// and "ef802" in the first update.
TEST_F(EffectCombo, BurstMakesFourCylindersThreeRingsAndTwentyStreaks) {
    auto* const combo = new efEffect::CCombo(runtime, 1.0f, kAt, 0x64C85050u, 0x78C83232u, true, 5);
    EXPECT_EQ(sounds.size(), 0u);
    std::vector<double> cylinderTimes;
    std::vector<double> ringTimes;
    std::size_t streaks = 0;
    std::size_t previousCylinders = 0;
    std::size_t previousRings = 0;
    for (int i = 0; i < 100 && alive(combo); ++i) {
        step(i == 0 ? 0.0 : kDt);
        const double t = i * kDt;
        if (i == 0) {
            EXPECT_EQ(played(u"ef802"), 1u);
            const std::vector<CBillboard*> ground = made("circle_02");
            ASSERT_EQ(ground.size(), 1u);
            auto* const p = dynamic_cast<CPrimitive*>(ground[0]);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->mode, 0);
            EXPECT_DOUBLE_EQ(p->lifetime, 0.7);
            EXPECT_EQ(p->base.colour, 0xFFC85050u);
            EXPECT_FLOAT_EQ(p->base.position[1], 2.3f);
            EXPECT_FLOAT_EQ(p->base.size[0], 2.0f);
        }
        streaks += made("effect06").size();
        const std::size_t c = cylinders(15).size();
        const std::size_t r = cylinders(13).size();
        if (c > previousCylinders)
            cylinderTimes.push_back(t);
        if (r > previousRings)
            ringTimes.push_back(t);
        previousCylinders = std::max(previousCylinders, c);
        previousRings = std::max(previousRings, r);
    }
    EXPECT_FALSE(alive(combo));
    ASSERT_EQ(cylinderTimes.size(), 4u);
    EXPECT_DOUBLE_EQ(cylinderTimes[0], 7 * kDt);   // passes 0.1
    EXPECT_DOUBLE_EQ(cylinderTimes[3], 26 * kDt);  // passes 0.4: the last update
    ASSERT_EQ(ringTimes.size(), 3u);
    EXPECT_DOUBLE_EQ(ringTimes[0], 5 * kDt);   // passes 0.07
    EXPECT_DOUBLE_EQ(ringTimes[1], 9 * kDt);   // passes 0.14
    EXPECT_DOUBLE_EQ(ringTimes[2], 14 * kDt);  // passes 0.21
    EXPECT_EQ(streaks, 20u);
    EXPECT_EQ(played(u"ef802"), 1u);
}

// The pieces: a cylinder model of the colour at 0.8 of its alpha, its top
// faded out, widening and sinking; a streak primitive along its flight in
// the streak colour with an alpha from 0.6 to 1.
TEST_F(EffectCombo, CylindersAndStreaksTakeTheirColoursAndTracks) {
    auto* const combo =
        new efEffect::CCombo(runtime, 2.0f, kAt, 0x64C85050u, 0x78C83232u, false, 2);
    step(0.0);
    step(0.105);
    EXPECT_EQ(played(u"ef802"), 0u);
    const std::vector<CEffectModel*> c = cylinders(15);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->category, 2);
    EXPECT_EQ(c[0]->base.first_colour, 0x00C85050u);
    EXPECT_EQ(c[0]->base.last_colour, 0x50C85050u);
    EXPECT_FLOAT_EQ(c[0]->base.scale[1], 8.0f);
    EXPECT_EQ(c[0]->scale_track.first[1], 0.0f);
    EXPECT_FLOAT_EQ(c[0]->scale_track.first[0], 2.0f);
    EXPECT_NEAR(c[0]->angle_track.first[0] - c[0]->base.angle, 0.15707964f, 1e-6f);
    EXPECT_EQ(c[0]->alpha_track.function, TrackFadeInHoldOut);
    const std::vector<CBillboard*> streaks = keyed("effect06");
    ASSERT_EQ(streaks.size(), 5u);
    for (CBillboard* b : streaks) {
        auto* const p = dynamic_cast<CPrimitive*>(b);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->category, 2);
        EXPECT_EQ(p->mode, 1);
        EXPECT_EQ(p->face_camera, 1);
        EXPECT_EQ(p->base.colour & 0x00FFFFFFu, 0xC83232u);
        EXPECT_GE(p->base.colour >> 24, 153u);
        EXPECT_LE(p->base.colour >> 24, 255u);
        EXPECT_GT(p->position_track.first[1], p->base.position[1]);
    }
    (void)combo;
}

}  // namespace effect_combo_test
