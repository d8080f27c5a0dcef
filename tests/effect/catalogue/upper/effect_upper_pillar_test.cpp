// The rising pillar: its constructor's height scale and sounds, its shells
// and streaks, the end at the 60th streak, the rainbow of black pillars in
// category 5 and its reset, a moved pillar, and the spawns that make it.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/upper/upper.h"
#include "effect/catalogue/upper/upper_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_upper_pillar_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

class UpperPillar : public upper_testing::upper_test {
protected:
    efEffect::CUpper* pillar(std::uint32_t colour, float h = 1.0f, std::int32_t layer = 5,
                             bool sounds = false) {
        return new efEffect::CUpper(runtime, kAt, 2.0f, colour, h, sounds, layer);
    }
    // The streaks registered in `layer`.
    std::vector<CPrimitive*> streaks(std::int32_t layer = 5) const {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : billboards(layer)) {
            if (auto* p = dynamic_cast<CPrimitive*>(b))
                out.push_back(p);
        }
        return out;
    }
    std::vector<CEffectModel*> shells() const { return models_of("effect09"); }
};

// A height scale of exactly 0 is taken as 1; others are kept.
TEST_F(UpperPillar, AHeightScaleOfZeroIsOne) {
    EXPECT_EQ(pillar(0xC8C83232u, 0.0f)->heightScale, 1.0f);
    EXPECT_EQ(pillar(0xC8C83232u, 0.3f)->heightScale, 0.3f);
    EXPECT_EQ(pillar(0xC8C83232u, -1.0f)->heightScale, -1.0f);
}

// The sounds only when asked for.
TEST_F(UpperPillar, SoundsOnlyWhenAskedFor) {
    pillar(0xC8C83232u, 1.0f, 5, false);
    EXPECT_TRUE(sounds.empty());
    pillar(0xC8C83232u, 1.0f, 5, true);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef064", u"ef109", u"ef802"}));
}

// The first update has no time and makes nothing.
TEST_F(UpperPillar, TheFirstUpdateEmitsNothing) {
    efEffect::CUpper* const p = pillar(0xC8C83232u);
    step(0.0);
    EXPECT_TRUE(alive(p));
    EXPECT_TRUE(models().empty());
    EXPECT_TRUE(all_billboards().empty());
}

// One 0.31 s step: all six shells first, then 60 of the 62 streaks due,
// and the pillar ends in that step.
TEST_F(UpperPillar, OneLongStepMakesSixShellsAndSixtyStreaksAndEnds) {
    efEffect::CUpper* const p = pillar(0xC8C83232u);
    const effect_handle_t handle = p->handle();
    step(0.0);
    step(0.31);
    EXPECT_FALSE(IsEffectAlive(runtime, handle));
    EXPECT_EQ(shells().size(), 6u);
    EXPECT_EQ(streaks().size(), 60u);
}

// At the usual frame rate the pillar lives 0.3 s with six shells and 60
// streaks.
TEST_F(UpperPillar, AtSixtyFramesASecondItLivesThreeTenths) {
    efEffect::CUpper* const p = pillar(0xC8C83232u);
    const double t = run_out(p, 1.0 / 60.0);
    EXPECT_NEAR(t, 0.3, 1.0 / 60.0);
    EXPECT_EQ(streaks().size(), 60u);
}

// A shell: lifetime 0.3, scale (0.7 r, 4 r h, 0.7 r) widening to (r, 0, r),
// colour alpha trunc(A × 0.8) with its top ring clear, turning by π/20,
// both sides drawn.
TEST_F(UpperPillar, AShellWidensAsItSinks) {
    pillar(0xC8C83232u, 0.5f);
    step(0.0);
    step(0.051);
    const std::vector<CEffectModel*> made = shells();
    ASSERT_EQ(made.size(), 1u);
    const CEffectModel& m = *made[0];
    EXPECT_EQ(m.lifetime, 0.3);
    EXPECT_EQ(m.category, 5);
    EXPECT_FLOAT_EQ(m.base.scale[0], 1.4f);
    EXPECT_FLOAT_EQ(m.base.scale[1], 4.0f);
    EXPECT_EQ(m.scale_track.first[0], 2.0f);
    EXPECT_EQ(m.scale_track.first[1], 0.0f);
    EXPECT_EQ(m.base.first_colour, 0x00C83232u);
    EXPECT_EQ(m.base.last_colour, 0xA0C83232u);
    EXPECT_FLOAT_EQ(m.angle_track.first[0], m.base.angle + 0.15707964f);
    EXPECT_EQ(m.cull, 0);
    EXPECT_EQ(m.model.segments, 12u);
}

// A streak flies up and out along its own axis, turning toward the camera;
// with a negative height scale it flies down.
TEST_F(UpperPillar, StreaksFlyUpOrDownByTheHeightScale) {
    for (const float h : {1.0f, -1.0f}) {
        pillar(0xC8C83232u, h);
        step(0.0);
        step(0.004);
        step(0.002);
        const std::vector<CPrimitive*> made = streaks();
        ASSERT_EQ(made.size(), 1u) << h;
        const CPrimitive& s = *made[0];
        EXPECT_EQ(s.base.position[1], kAt[1]);
        EXPECT_EQ(s.mode, 1);
        EXPECT_EQ(s.face_camera, 1);
        EXPECT_EQ(s.lifetime, 0.3);
        if (h > 0.0f) {
            EXPECT_GT(s.position_track.first[1], kAt[1]);
            EXPECT_GT(s.axis[1], 0.0f);
        } else {
            EXPECT_LT(s.position_track.first[1], kAt[1]);
            EXPECT_LT(s.axis[1], 0.0f);
        }
        EXPECT_NEAR(
            std::sqrt(s.axis[0] * s.axis[0] + s.axis[1] * s.axis[1] + s.axis[2] * s.axis[2]), 1.0f,
            1e-6f);
        ClearAllEffects(runtime);
    }
}

// Black in category 5: shells and streaks take the rainbow in order, and a
// second pillar goes on where the first stopped; a battle's end (the
// effects cleared) starts both cycles again.
TEST_F(UpperPillar, BlackInCategoryFiveCyclesTheRainbowAcrossPillars) {
    pillar(0xC8000000u);
    step(0.0);
    step(0.051);  // one shell, ten streaks
    std::vector<CEffectModel*> first = shells();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->base.last_colour & 0xFFFFFFu, UpperRainbowPalette(0));
    std::vector<CPrimitive*> lit = streaks();
    ASSERT_EQ(lit.size(), 10u);
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(lit[i]->base.colour, 0xC8000000u | UpperRainbowPalette(i)) << i;
    EXPECT_EQ(runtime.upper_shell_rainbow, 1u);
    EXPECT_EQ(runtime.upper_streak_rainbow, 3u);

    ClearAllEffects(runtime);
    EXPECT_EQ(runtime.upper_shell_rainbow, 0u);
    EXPECT_EQ(runtime.upper_streak_rainbow, 0u);

    // A pillar carries the cycle on to the next.
    runtime.upper_shell_rainbow = 4;
    runtime.upper_streak_rainbow = 6;
    pillar(0xC8000000u);
    step(0.0);
    step(0.051);
    EXPECT_EQ(shells()[0]->base.last_colour & 0xFFFFFFu, UpperRainbowPalette(4));
    EXPECT_EQ(streaks()[0]->base.colour & 0xFFFFFFu, UpperRainbowPalette(6));
    EXPECT_EQ(streaks()[1]->base.colour & 0xFFFFFFu, UpperRainbowPalette(0));
}

// The same colour in category 2 stays black, and a coloured pillar leaves
// the cycles alone.
TEST_F(UpperPillar, BlackElsewhereStaysBlack) {
    pillar(0xC8000000u, 1.0f, 2);
    pillar(0xC8C83232u, 1.0f, 5);
    step(0.0);
    step(0.051);
    for (CEffectModel* m : shells()) {
        if (m->category == 2) {
            EXPECT_EQ(m->base.last_colour, 0xA0000000u);
        }
    }
    for (CPrimitive* s : streaks(2))
        EXPECT_EQ(s->base.colour, 0xC8000000u);
    EXPECT_EQ(runtime.upper_shell_rainbow, 0u);
    EXPECT_EQ(runtime.upper_streak_rainbow, 0u);
}

TEST_F(UpperPillar, ThePaletteInItsOrder) {
    const std::uint32_t want[7] = {0xC83232u, 0xC86432u, 0x969632u, 0x32C832u,
                                   0x5FBEFFu, 0x3232C8u, 0x643296u};
    for (std::uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(UpperRainbowPalette(i), want[i]);
        EXPECT_EQ(UpperRainbowPalette(i + 7), want[i]);
    }
}

// A moved pillar makes its later pieces at the new point.
TEST_F(UpperPillar, SetPositionMovesLaterPieces) {
    efEffect::CUpper* const p = pillar(0xC8C83232u);
    step(0.0);
    const float moved[3] = {-5.0f, 0.0f, 7.0f};
    p->SetPosition(moved);
    step(0.051);
    EXPECT_EQ(shells()[0]->base.position[0], -5.0f);
    EXPECT_EQ(shells()[0]->base.position[2], 7.0f);
}

// Without a device a shell stays a bare model for its life; the streaks go
// on and the pillar still ends at its 60th.
TEST_F(UpperPillar, ABareShellDoesNotEndThePillar) {
    runtime_t bare{nullptr, sound_env_t{}, effect_testing::kTestSeed};
    auto* const p = new efEffect::CUpper(bare, kAt, 1.0f, 0xC8C83232u, 1.0f, false, 5);
    const effect_handle_t handle = p->handle();
    UpdateAllEffects(bare, 0.0);
    UpdateAllEffects(bare, 0.101);
    ASSERT_TRUE(IsEffectAlive(bare, handle));
    EXPECT_EQ(p->streakCount, 20);
    UpdateAllEffects(bare, 0.3);
    EXPECT_FALSE(IsEffectAlive(bare, handle));
    ClearAllEffects(bare);
}

// The coloured spawns: one pillar of height scale 1 in category 5 with
// sounds.
TEST_F(UpperPillar, TheColouredSpawns) {
    struct row_t {
        efEffect::CUpper* (*spawn)(runtime_t&, const float*, float);
        std::uint32_t colour;
    };
    for (const row_t& row :
         {row_t{SpawnUpperOrange, 0xC8C85032u}, row_t{SpawnUpperRed, 0xC8C83232u},
          row_t{SpawnUpperWhite, 0xC8FFFFFFu}}) {
        efEffect::CUpper* const p = row.spawn(runtime, kAt, 1.5f);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->colour, row.colour);
        EXPECT_EQ(p->radius, 1.5f);
        EXPECT_EQ(p->heightScale, 1.0f);
        EXPECT_EQ(p->drawLayer, 5);
        EXPECT_EQ(heard(u"ef064"), 1);
        ClearAllEffects(runtime);
        sounds.clear();
    }
}

// The triples: six silent pillars in category 2, pair by pair 0.3 s later,
// then their sounds.
TEST_F(UpperPillar, TheTriplesMakeSixPillarsInThreeWaves) {
    struct row_t {
        void (*spawn)(runtime_t&, const float*, float);
        float h;
        std::uint32_t second;
        std::vector<std::u16string> heard;
    };
    const row_t rows[] = {
        {SpawnUpperTriple, 1.0f, 0xC8C85032u, {u"ef026", u"ef098"}},
        {SpawnUpperTripleLow, 0.3f, 0xC8C83232u, {u"ef026", u"ef098", u"sb022", u"sb023"}},
    };
    for (const row_t& row : rows) {
        row.spawn(runtime, kAt, 2.0f);
        const std::vector<efEffect::CUpper*> made = effects_of<efEffect::CUpper>();
        ASSERT_EQ(made.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_DOUBLE_EQ(made[i]->time, -0.3 * static_cast<double>(i / 2)) << i;
            EXPECT_EQ(made[i]->colour, i % 2 == 0 ? 0xC8000000u : row.second) << i;
            EXPECT_EQ(made[i]->drawLayer, 2);
            EXPECT_EQ(made[i]->heightScale, row.h);
        }
        EXPECT_EQ(sounds, row.heard);
        ClearAllEffects(runtime);
        sounds.clear();
    }
}

}  // namespace effect_upper_pillar_test
