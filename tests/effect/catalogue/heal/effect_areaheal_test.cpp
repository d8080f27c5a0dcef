// The area heal: its rising crosses, the crossing moment at 7/15 s with or
// without the central flash, the bursts its clock counts and the end with
// the sixth; the cross scale by radius, SetAlpha, and its numbers.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_areaheal_test {

constexpr float kBase[3] = {1.0f, 2.0f, 3.0f};

class EffectAreaHeal : public heal_testing::heal_test {
protected:
    efEffect::CAreaHealing* make(float radius = 2.0f, float flashSize = 1.5f) {
        return new efEffect::CAreaHealing(runtime, kBase, radius, 4.0f, 1.0f, flashSize);
    }
};

TEST_F(EffectAreaHeal, ConstructionHoldsItsTexturesAndPlaysItsSound) {
    auto* const area = make();
    EXPECT_TRUE(alive(area));
    EXPECT_EQ(area->category, 16);
    EXPECT_EQ(area->alpha, 200);
    EXPECT_EQ(area->bursts, 6);
    EXPECT_EQ(area->colourRGB, 0x6464C8u);
    EXPECT_EQ(played(u"ef071"), 1u);
}

// The first update has dt 0: no crosses. A step of 0.1 s then makes two per
// 1/150 s: 15 steps, 30 crosses of alpha 0, rising, turning, flickering and
// aging 1.5 times faster.
TEST_F(EffectAreaHeal, CrossesTwoPerStepOfOneHundredFiftieth) {
    auto* const area = make(2.0f);
    step(0.0);
    EXPECT_TRUE(made("cross_00").empty());
    step(0.1);
    const std::vector<CBillboard*> crosses = made("cross_00");
    ASSERT_EQ(crosses.size(), 30u);
    for (CBillboard* b : crosses) {
        EXPECT_EQ(b->base.colour, 0x006464C8u);
        EXPECT_EQ(b->category, 5);
        EXPECT_EQ(b->speed, 1.5);
        EXPECT_GE(b->lifetime, 1.0);
        EXPECT_LT(b->lifetime, 1.6);
        // Inside the disc of radius 2 and the lower half of the height 4.
        const float dx = b->base.position[0] - kBase[0];
        const float dz = b->base.position[2] - kBase[2];
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 2.0f + 1e-5f);
        EXPECT_GE(b->base.position[1], kBase[1]);
        EXPECT_LE(b->base.position[1], kBase[1] + 2.0f);
        // Rising by half to all of the height.
        const float rise = b->position_track.first[1] - b->base.position[1];
        EXPECT_GE(rise, 2.0f - 1e-5f);
        EXPECT_LE(rise, 4.0f + 1e-5f);
        EXPECT_EQ(b->alpha_track.function, TrackLerpScalar);
        EXPECT_GT(b->alpha_track.first[0], 0.0f);
        EXPECT_LE(b->alpha_track.first[0], 200.0f / 255.0f);
        // Sizes 0.4 to 1 × the cross scale (1 for radius 2).
        EXPECT_GE(b->base.size[0], 0.4f);
        EXPECT_LT(b->base.size[0], 1.0f);
    }
    EXPECT_TRUE(alive(area));
}

// One step from 0.4 s to just past 0.6 s makes its crosses (90 - 60 steps),
// the central flash with "ef112" and the four bursts its clock counts (two
// cross flashes each); the area lives on with two bursts left.
TEST_F(EffectAreaHeal, OneLongStepMakesCrossesFlashAndDueBursts) {
    auto* const area = make(2.0f, 1.5f);
    step(0.0);
    step(0.4);
    made("cross_00");
    made("cross_01");
    step(0.2);
    EXPECT_EQ(made("cross_00").size(), 60u);
    const std::vector<CBillboard*> flashes = made("cross_01");
    ASSERT_EQ(flashes.size(), 1u + 4u * 2u);
    EXPECT_EQ(played(u"ef112"), 1u);
    EXPECT_EQ(played(u"ef108"), 0u);
    ASSERT_TRUE(alive(area));
    EXPECT_EQ(area->burstsDone, 4);
    EXPECT_DOUBLE_EQ(area->burstClock, 0.2);
    // The central flash of size 1.5 at the middle of the height.
    int central = 0;
    for (CBillboard* b : flashes) {
        if (b->base.position[0] == kBase[0] && b->base.position[1] == kBase[1] + 2.0f &&
            b->base.position[2] == kBase[2]) {
            ++central;
            EXPECT_EQ(b->size_track.first[0], 1.5f);
            EXPECT_DOUBLE_EQ(b->lifetime, 0.83333333333333337);
        }
        EXPECT_EQ(b->base.colour, 0xFF6464C8u);
        EXPECT_EQ(b->base.rotation, 0.7853982f);
    }
    EXPECT_EQ(central, 1);
    // No crosses once the steps start past 7/15 s; the fifth burst at the
    // clock's 0.25 s, then the sixth (past 0.3 s) ends it.
    step(0.05);
    EXPECT_TRUE(made("cross_00").empty());
    EXPECT_EQ(made("cross_01").size(), 2u);
    EXPECT_TRUE(alive(area));
    step(0.06);
    EXPECT_EQ(made("cross_01").size(), 2u);
    EXPECT_FALSE(alive(area));
}

// A step that passes many burst periods makes bursts only up to the sixth.
TEST_F(EffectAreaHeal, BurstsStopAtTheCountWithinAStep) {
    auto* const area = make(2.0f, 1.5f);
    step(0.0);
    step(0.4);
    made("cross_01");
    step(1.0);
    EXPECT_FALSE(alive(area));
    EXPECT_EQ(made("cross_01").size(), 1u + 6u * 2u);
}

// Burst flashes land 0.6 to 1.3 radii from the middle, sized 0.8 to 1.2
// times 2.6 or 4 cross scales.
TEST_F(EffectAreaHeal, BurstFlashesAroundTheMiddle) {
    auto* const area = make(6.0f, 0.0f);
    const float scale = area->crossScale;
    step(0.0);
    step(0.4);
    made("cross_01");
    step(0.1);
    const std::vector<CBillboard*> flashes = made("cross_01");
    ASSERT_EQ(flashes.size(), 4u);
    for (std::size_t i = 0; i < flashes.size(); ++i) {
        const CBillboard& b = *flashes[i];
        const float dx = b.base.position[0] - kBase[0];
        const float dz = b.base.position[2] - kBase[2];
        const float rho = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(rho, 0.6f * 6.0f - 1e-4f);
        EXPECT_LE(rho, 1.3f * 6.0f + 1e-4f);
        EXPECT_EQ(b.base.position[1], kBase[1] + 2.0f);
        EXPECT_GE(b.lifetime, 1.0 / 1.5);
        EXPECT_LE(b.lifetime, 1.5 / 1.5);
        const float k = b.size_track.first[0] / scale;
        EXPECT_TRUE((k >= 0.8f * 2.6f - 1e-4f && k <= 1.2f * 2.6f + 1e-4f) ||
                    (k >= 0.8f * 4.0f - 1e-4f && k <= 1.2f * 4.0f + 1e-4f))
            << k;
    }
}

// Flash size 0: "ef108" at the crossing and no central flash (the clock's
// 0.02 s makes no burst yet); no bursts: the area ends at the crossing,
// silent.
TEST_F(EffectAreaHeal, CrossingWithoutFlashOrBursts) {
    make(2.0f, 0.0f);
    step(0.0);
    step(0.45);
    made("cross_01");
    step(0.02);
    EXPECT_EQ(played(u"ef108"), 1u);
    EXPECT_EQ(played(u"ef112"), 0u);
    EXPECT_TRUE(made("cross_01").empty());
    ClearAllEffects(runtime);
    sounds.clear();
    auto* const none = make(2.0f, 1.5f);
    none->bursts = 0;
    step(0.0);
    step(0.5);
    EXPECT_FALSE(alive(none));
    EXPECT_EQ(played(u"ef112"), 0u);
    EXPECT_EQ(played(u"ef108"), 0u);
    EXPECT_TRUE(made("cross_01").empty());
}

// The cross scale: radius at most 3 gives the size factor, 9 twice it.
TEST_F(EffectAreaHeal, CrossScaleByRadius) {
    struct row_t {
        float radius;
        float factor;
        float scale;
    };
    for (const row_t& row :
         {row_t{2.0f, 1.0f, 1.0f}, row_t{3.0f, 0.9f, 0.9f}, row_t{9.0f, 1.0f, 2.0f},
          row_t{9.0f, 0.5f, 1.0f}, row_t{6.0f, 1.0f, 1.5f}}) {
        auto* const area =
            new efEffect::CAreaHealing(runtime, kBase, row.radius, 1.0f, row.factor, 0.0f);
        EXPECT_FLOAT_EQ(area->crossScale, row.scale) << row.radius << " " << row.factor;
    }
}

// SetAlpha(0): later crosses flicker to 0, the area runs on; values past
// 255 are held to 255.
TEST_F(EffectAreaHeal, SetAlphaZeroHidesLaterCrosses) {
    auto* const area = make();
    area->SetAlpha(0);
    EXPECT_EQ(area->alpha, 0);
    step(0.0);
    step(0.05);
    const std::vector<CBillboard*> crosses = made("cross_00");
    ASSERT_FALSE(crosses.empty());
    for (CBillboard* b : crosses)
        EXPECT_EQ(b->alpha_track.first[0], 0.0f);
    EXPECT_TRUE(alive(area));
    area->SetParam3(100000u);
    EXPECT_EQ(area->alpha, 255);
}

// SetPosition moves later crosses.
TEST_F(EffectAreaHeal, SetPositionMovesLaterCrosses) {
    auto* const area = make(0.0f);
    const float moved[3] = {-5.0f, 0.0f, 7.0f};
    area->SetPosition(moved);
    step(0.0);
    step(0.02);
    for (CBillboard* b : made("cross_00")) {
        EXPECT_EQ(b->base.position[0], -5.0f);
        EXPECT_EQ(b->base.position[2], 7.0f);
    }
}

// 23: the area heal of radius s, height p1, flash 1.2 s; 20, 24 and 621
// the healings without bursts (base size 0.9, spread s, height p1).
TEST_F(EffectAreaHeal, Numbers) {
    EffectRequest request;
    request.number = 23;
    for (int i = 0; i < 3; ++i)
        request.position[i] = kBase[i];
    request.scale[0] = 2.5f;
    request.set_param1(3.0f);
    EXPECT_FALSE(SpawnEffect(runtime, request));
    const auto areas = effects_of<efEffect::CAreaHealing>();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0]->radius, 2.5f);
    EXPECT_EQ(areas[0]->height, 3.0f);
    EXPECT_EQ(areas[0]->flashSize, 1.2f * 2.5f);
    EXPECT_EQ(areas[0]->crossScale, 1.0f);
    struct row_t {
        std::int32_t number;
        std::uint32_t rgb;
    };
    for (const row_t& row : {row_t{20, 0x6464C8u}, row_t{24, 0xA050F0u}, row_t{621, 0xA050F0u}}) {
        ClearAllEffects(runtime);
        request.number = row.number;
        EXPECT_FALSE(SpawnEffect(runtime, request));
        const auto healings = effects_of<efEffect::CHealing>();
        ASSERT_EQ(healings.size(), 1u) << row.number;
        EXPECT_EQ(healings[0]->colourRGB, row.rgb);
        EXPECT_EQ(healings[0]->alpha, 0xC8);
        EXPECT_EQ(healings[0]->flashSteps, 0);
        EXPECT_EQ(healings[0]->flashSize, 0.0f);
        EXPECT_EQ(healings[0]->spread, 2.5f);
        EXPECT_EQ(healings[0]->height, 3.0f);
        EXPECT_EQ(healings[0]->crossSize, 0.9f);
    }
}

// 392: the blue healing without bursts, then two leaf fountains at the point
// (spread 1.82 s, 13 s leaves each), the second 0.2 s late; 393: the area
// heal with three fountains 0.7 p1 above the point (spread 1.26 s, 9 s
// leaves each), 0.2 s apart.
TEST_F(EffectAreaHeal, LeafHealingNumbers) {
    EffectRequest request;
    for (int i = 0; i < 3; ++i)
        request.position[i] = kBase[i];
    request.scale[0] = 2.5f;
    request.set_param1(3.0f);
    struct row_t {
        std::int32_t number;
        std::size_t fountains;
        float y;
        float spread;
        std::int32_t limit;
    };
    const row_t rows[] = {{392, 2, 2.0f, 1.82f * 2.5f, 32},
                          {393, 3, 2.0f + 0.7f * 3.0f, 0.9f * 2.5f * 1.4f, 22}};
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        request.number = row.number;
        EXPECT_FALSE(SpawnEffect(runtime, request));
        if (row.number == 392) {
            const auto healings = effects_of<efEffect::CHealing>();
            ASSERT_EQ(healings.size(), 1u);
            EXPECT_EQ(healings[0]->colourRGB, 0x6464C8u);
            EXPECT_EQ(healings[0]->flashSteps, 0);
            EXPECT_EQ(healings[0]->spread, 2.5f);
            EXPECT_EQ(healings[0]->height, 3.0f);
            EXPECT_TRUE(effects_of<efEffect::CAreaHealing>().empty());
        } else {
            const auto areas = effects_of<efEffect::CAreaHealing>();
            ASSERT_EQ(areas.size(), 1u);
            EXPECT_EQ(areas[0]->radius, 2.5f);
            EXPECT_EQ(areas[0]->height, 3.0f);
            EXPECT_EQ(areas[0]->flashSize, 1.2f * 2.5f);
            EXPECT_TRUE(effects_of<efEffect::CHealing>().empty());
        }
        const auto fountains = effects_of<efEffect::CSakura>();
        ASSERT_EQ(fountains.size(), row.fountains) << row.number;
        for (std::size_t i = 0; i < fountains.size(); ++i) {
            const efEffect::CSakura& f = *fountains[i];
            EXPECT_EQ(f.texture, u"leaf00");
            EXPECT_EQ(f.position[0], 1.0f);
            EXPECT_EQ(f.position[1], row.y);
            EXPECT_EQ(f.position[2], 3.0f);
            EXPECT_EQ(f.petal_size, 0.5f);
            EXPECT_EQ(f.colour, 0xD2FFFFFFu);
            EXPECT_EQ(f.spread, row.spread);
            EXPECT_EQ(f.limit, row.limit);
            EXPECT_EQ(f.ground_height, 2.0f);
            EXPECT_EQ(f.layer, 2);
            EXPECT_TRUE(f.hold);
            EXPECT_EQ(f.lifetime, 3.0);
            EXPECT_EQ(f.category, 16);
            EXPECT_EQ(f.time, -0.2 * static_cast<double>(i)) << row.number << " " << i;
        }
    }
}

// The leaf counts of 392 and 393 come from the scale through the checked
// conversion: NaN and infinities count 0, others are truncated and held to
// 0..1000 (a fountain still makes its first petal, then ends).
TEST_F(EffectAreaHeal, LeafCountsFromTheScaleAreChecked) {
    struct row_t {
        float scale;
        std::int32_t leaves392;
        std::int32_t leaves393;
    };
    const row_t rows[] = {{std::numeric_limits<float>::quiet_NaN(), 0, 0},
                          {std::numeric_limits<float>::infinity(), 0, 0},
                          {-std::numeric_limits<float>::infinity(), 0, 0},
                          {1e30f, 1000, 1000},
                          {-2.0f, 0, 0},
                          {1.0f, 13, 9}};
    for (const row_t& row : rows) {
        for (std::int32_t number : {392, 393}) {
            ClearAllEffects(runtime);
            EffectRequest request;
            request.number = number;
            request.scale[0] = row.scale;
            request.set_param1(2.0f);
            EXPECT_FALSE(SpawnEffect(runtime, request));
            const auto fountains = effects_of<efEffect::CSakura>();
            ASSERT_EQ(fountains.size(), number == 392 ? 2u : 3u);
            for (const efEffect::CSakura* f : fountains)
                EXPECT_EQ(f->limit, number == 392 ? row.leaves392 : row.leaves393)
                    << number << " at scale " << row.scale;
            // The first fountain runs out within its first second.
            std::int32_t steps = 0;
            while (alive(fountains[0]) && steps < 200) {
                step(1.0 / 60.0);
                ++steps;
            }
            EXPECT_FALSE(alive(fountains[0])) << number << " at scale " << row.scale;
        }
    }
}

}  // namespace effect_areaheal_test
