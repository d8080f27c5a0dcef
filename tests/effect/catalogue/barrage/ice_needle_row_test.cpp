// The row of ice needles: the needles due by the period and where they
// stand, the crystals with their tracks and shatter strength, glows, puffs
// and rings, the closing sounds once, the end, the held textures, and
// number 190's count and size from the request.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/barrage/barrage.h"
#include "effect/catalogue/barrage/barrage_fixture.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/factory/factory.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace ice_needle_row_test {

constexpr float kStart[3] = {1.0f, 0.0f, 2.0f};
constexpr float kAlongX[3] = {1.0f, 0.0f, 0.0f};

class IceNeedleRow : public barrage_testing::barrage_test {
protected:
    efEffect::CIceNeedle2* row(float size, std::int32_t count, const float* direction = kAlongX) {
        return new efEffect::CIceNeedle2(runtime, kStart, direction, size, count);
    }
    // The crystals made so far, slot order.
    std::vector<CEffectModel*> crystals() const {
        std::vector<CEffectModel*> out;
        for (CEffectModel* m : models()) {
            if (m->end_hook == ShatterIceModel)
                out.push_back(m);
        }
        return out;
    }
};

// Steps of 1/16 s: exact sums.
constexpr double kStep = 1.0 / 16.0;

}  // namespace ice_needle_row_test

using namespace ice_needle_row_test;

// One needle at the first step past 0.05 s; false at 0.5 s.
TEST_F(IceNeedleRow, OneNeedleEndsAtHalfASecond) {
    efEffect::CIceNeedle2* const r = row(2.0f, 1);
    EXPECT_EQ(r->category, 5);
    tick(0.0);
    EXPECT_EQ(r->made, 0);
    tick(kStep);
    EXPECT_EQ(r->made, 1);
    EXPECT_EQ(crystals().size(), 2u);
    EXPECT_EQ(played(u"ef051"), 1u);
    for (int i = 2; i <= 7; ++i) {
        tick(kStep);
        ASSERT_TRUE(alive(r)) << i;
    }
    EXPECT_EQ(r->made, 1);
    tick(kStep);  // 0.5 s
    EXPECT_FALSE(alive(r));
    EXPECT_EQ(played(u"ef051"), 1u);
}

// A step over three periods makes three needles 1.5 l apart; each counts
// its time from its own due time, so the later ones are younger.
TEST_F(IceNeedleRow, AStepOverThreePeriodsMakesThreeNeedlesApart) {
    const float l = 2.0f;
    efEffect::CIceNeedle2* const r = row(l, 5);
    tick(0.0);
    tick(0.16);
    EXPECT_EQ(r->made, 3);
    const std::vector<CEffectModel*> c = crystals();
    ASSERT_EQ(c.size(), 6u);
    for (std::size_t g = 0; g < 3; ++g) {
        for (std::size_t k = 0; k < 2; ++k) {
            const CEffectModel& m = *c[2 * g + k];
            EXPECT_FLOAT_EQ(m.base.position[0], 1.0f + 1.5f * l * static_cast<float>(g)) << g;
            EXPECT_FLOAT_EQ(m.base.position[1], 0.3f) << g;
            EXPECT_EQ(m.base.position[2], 2.0f) << g;
            EXPECT_DOUBLE_EQ(m.time, 0.16 - 0.05 * static_cast<double>(g)) << g;
        }
    }
    EXPECT_GT(c[0]->time, c[2]->time);
    EXPECT_GT(c[2]->time, c[4]->time);
    // Each needle's two rings, the e-th of the step 0.08 e s late.
    const std::vector<CBillboard*> rings = keyed("circle_04");
    ASSERT_EQ(rings.size(), 6u);
    for (std::size_t e = 0; e < 3; ++e) {
        EXPECT_DOUBLE_EQ(rings[2 * e]->time, -0.08 * static_cast<double>(e)) << e;
        EXPECT_DOUBLE_EQ(rings[2 * e + 1]->time, -0.08 * static_cast<double>(e)) << e;
    }
    // One "ef051" a needle, which the repeat guard lets start once a step.
    EXPECT_EQ(played(u"ef051"), 1u);
}

// However long the step, no more than N needles.
TEST_F(IceNeedleRow, MadeNeverExceedsTheCount) {
    efEffect::CIceNeedle2* const r = row(1.0f, 3);
    r->time = 10.0;
    EXPECT_FALSE(r->Update(10.0));
    EXPECT_EQ(r->made, 3);
    EXPECT_EQ(crystals().size(), 6u);
    r->time = 20.0;
    r->Update(10.0);
    EXPECT_EQ(r->made, 3);
}

// Mended: "ef095" and "ef376" sound once, in the step that passes 0.5 s,
// not in every step after it.
TEST_F(IceNeedleRow, ClosingSoundsPlayOnceAtHalfASecond) {
    efEffect::CIceNeedle2* const r = row(1.0f, 4);
    tick(0.0);
    for (int i = 0; i < 200 && alive(r); ++i)
        tick(1.0 / 60.0);
    EXPECT_FALSE(alive(r));
    EXPECT_EQ(played(u"ef095"), 1u);
    EXPECT_EQ(played(u"ef376"), 1u);
    for (const auto& [key, when] : timed) {
        if (key == u"ef095" || key == u"ef376") {
            EXPECT_GE(when, 0.5);
            EXPECT_LT(when - 1.0 / 60.0, 0.5);
        }
    }
    // Alive while below 3 × 0.05 + 0.5.
    EXPECT_GE(clock, 0.65 - 1e-9);
    EXPECT_LT(clock - 1.0 / 60.0, 0.65);
}

TEST_F(IceNeedleRow, CrystalsShootUpAndShatter) {
    const float l = 2.6f;
    row(l, 2);
    tick(0.0);
    tick(kStep);
    const std::vector<CEffectModel*> c = crystals();
    ASSERT_EQ(c.size(), 2u);
    for (const CEffectModel* m : c) {
        EXPECT_EQ(m->category, 5);
        EXPECT_EQ(m->lifetime, 0.5);
        EXPECT_EQ(m->base.scale[0], l);
        EXPECT_EQ(m->base.scale[1], 0.0f);
        EXPECT_EQ(m->base.scale[2], l);
        EXPECT_EQ(m->base.first_colour, 0x006464C8u);
        EXPECT_EQ(m->base.last_colour, 0x006464C8u);
        EXPECT_EQ(m->base.uv[2], 2.0f);
        EXPECT_EQ(m->base.uv[3], 3.0f);
        EXPECT_TRUE(m->model.segments == 3u || m->model.segments == 4u);
        EXPECT_EQ(m->model.rings, 2u);
        EXPECT_EQ(texture_key(m->texture.get()), "ice_00");
        EXPECT_EQ(m->end_hook_word, 5u);
        EXPECT_EQ(m->alpha_track.function, TrackLerpScalar);
        EXPECT_EQ(m->alpha_track.first[0], 1.0f);
        EXPECT_EQ(m->uv_track.function, TrackLerpRect);
        EXPECT_LT(m->uv_track.first[0], 0.1f);
        EXPECT_GE(m->uv_track.first[1], 0.1f);
        EXPECT_LT(m->uv_track.first[1], 0.3f);
        EXPECT_EQ(m->axis[1], 1.0f);
        EXPECT_EQ(m->turn_to_axis, 1);
        EXPECT_EQ(m->scale_track.function, TrackLerp3);
        EXPECT_EQ(curve_of(m->scale_track.argument).plain(), curve_t(CurveRoot2Quarter).plain());
        EXPECT_EQ(m->scale_track.first[1], 3.0f * l);
    }
    const std::vector<CBillboard*> glows = keyed("ball_02");
    ASSERT_EQ(glows.size(), 2u);
    EXPECT_EQ(glows[0]->base.colour, 0xA0643296u);
    EXPECT_EQ(glows[1]->base.colour, 0xA06464C8u);
    EXPECT_FLOAT_EQ(glows[0]->base.size[0], 1.4f * l);
    EXPECT_EQ(keyed("wind_00").size(), 4u);
}

// Mended: the shatter strength (int)(2 l) was unchecked; a negative or NaN
// size gives 0, a huge one the largest word.
TEST_F(IceNeedleRow, ShatterStrengthIsCheckedAndSaturates) {
    const struct {
        float size;
        std::uint32_t word;
    } cases[] = {
        {-3.0f, 0u},
        {std::numeric_limits<float>::quiet_NaN(), 0u},
        {0.4f, 0u},
        {3e9f, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        ClearAllEffects(runtime);
        efEffect::CIceNeedle2* const r = row(c.size, 1);
        r->time = 0.05;
        r->Update(0.05);
        const std::vector<CEffectModel*> made = crystals();
        ASSERT_EQ(made.size(), 2u) << c.size;
        EXPECT_EQ(made[0]->end_hook_word, c.word) << c.size;
    }
}

// The three textures are held for the effect's life in the effect format;
// the load scale goes back to 1; without file kinds nothing is held.
TEST_F(IceNeedleRow, HoldsItsThreeTexturesWhileItLives) {
    runtime.texture_reduction = 1;
    efEffect::CIceNeedle2* const r = row(1.0f, 1);
    EXPECT_EQ(r->resources.textures.size(), 3u);
    EXPECT_TRUE(r->resources.meshes.empty());
    EXPECT_EQ(D3D_TextureSizeDivisor, 1);
    runtime.file_kinds = nullptr;
    efEffect::CIceNeedle2* const bare = row(1.0f, 1);
    EXPECT_TRUE(bare->resources.textures.empty());
}

// 190: n = int(s / 5) needles (at least one; NaN and infinities count 0,
// held to 1000) of size 3 + n / 2 along (sin a, 0, cos a).
TEST_F(IceNeedleRow, NumberOneNinetyTakesItsCountAndSizeFromTheScale) {
    const struct {
        float scale;
        std::int32_t count;
    } cases[] = {
        {20.0f, 4},
        {4.0f, 1},
        {-30.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
        {std::numeric_limits<float>::infinity(), 1},
        {1e9f, 1000},
    };
    for (const auto& c : cases) {
        ClearAllEffects(runtime);
        EffectRequest request = request_of(190, c.scale);
        request.rotation[0] = 0.5f;
        EffectHandle handle = SpawnEffect(runtime, request);
        EXPECT_FALSE(handle);
        const auto rows = effects_of<efEffect::CIceNeedle2>();
        ASSERT_EQ(rows.size(), 1u) << c.scale;
        EXPECT_EQ(rows[0]->count, c.count) << c.scale;
        EXPECT_EQ(rows[0]->size, 3.0f + 0.5f * static_cast<float>(c.count)) << c.scale;
        EXPECT_EQ(rows[0]->direction[0], std::sin(0.5f));
        EXPECT_EQ(rows[0]->direction[1], 0.0f);
        EXPECT_EQ(rows[0]->direction[2], std::cos(0.5f));
        EXPECT_EQ(rows[0]->start[0], 4.0f);
    }
}
