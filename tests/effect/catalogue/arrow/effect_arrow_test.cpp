// The arrow: its path and spin, launch sounds, arrival compositions, ribbon
// points with streaks and tubes, tip sparkles and its end, with the spawn
// helpers that belong to it and the arrow helpers that make arrows.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/arrow/arrow.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/arrow/flash_fixture.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_light.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;
using efEffect::CArrow;

namespace effect_arrow_test {

constexpr float kFrom[3] = {0.0f, 0.0f, 0.0f};
constexpr float kControl[3] = {4.0f, 3.0f, 0.0f};
constexpr float kTo[3] = {8.0f, 0.0f, 0.0f};

class EffectArrow : public flash_testing::flash_test {
protected:
    CArrow* arrow(float trail, float streak, std::int32_t charge, std::int32_t impact,
                  std::uint8_t energy, double flight) {
        return new CArrow(runtime, kFrom, kControl, kTo, 1.0f, trail, streak, charge, impact,
                          energy, flight);
    }
    // Steps of dt until the time reaches `until` (the first step 0).
    void run_to(const CArrow* a, double dt, double until) {
        step(0.0);
        while (alive(a) && a->time < until)
            step(dt);
    }
    std::size_t count(const std::u16string& key) const {
        std::size_t n = 0;
        for (const std::u16string& s : sounds)
            n += s == key ? 1 : 0;
        return n;
    }
};

}  // namespace effect_arrow_test

using namespace effect_arrow_test;

// The path runs from the start through the control point to the end; the
// direction is a unit vector.
TEST_F(EffectArrow, Path) {
    CArrow* const a = arrow(0.0f, 0.0f, 0, 0, 1, 1.0);
    float p[3];
    a->PathPoint(0.0f, p);
    EXPECT_EQ(p[0], 0.0f);
    a->PathPoint(0.5f, p);
    EXPECT_FLOAT_EQ(p[0], 4.0f);
    EXPECT_FLOAT_EQ(p[1], 3.0f);
    a->PathPoint(1.0f, p);
    EXPECT_FLOAT_EQ(p[0], 8.0f);
    EXPECT_NEAR(p[1], 0.0f, 1e-6f);
    for (const float at : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        float d[3];
        a->FlightDirection(at, d);
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5f) << at;
        EXPECT_GT(d[0], 0.0f) << at;
    }
}

// trunc(64 × flight) half turns over the flight: 0.5 and 0.51 s both give
// 32 π; a huge flight time saturates the count.
TEST_F(EffectArrow, SpinTurns) {
    struct row_t {
        double flight;
        double halfTurns;
    };
    for (const row_t& row :
         {row_t{0.5, 32.0}, row_t{0.51, 32.0}, row_t{0.52, 33.0}, row_t{1e30, 2147483647.0}}) {
        CArrow* const a = arrow(0.0f, 0.0f, 0, 0, 1, row.flight);
        EXPECT_FLOAT_EQ(a->SpinAngle(1.0f), static_cast<float>(row.halfTurns * 3.1415927))
            << row.flight;
        EXPECT_TRUE(std::isfinite(a->SpinAngle(0.5f)));
    }
}

// The launch sounds play once, in the update that passes 0.01 s, for any
// dt; the list grows with the charge.
TEST_F(EffectArrow, LaunchSoundsOnce) {
    struct row_t {
        std::int32_t charge;
        std::int32_t impact;
        std::vector<std::u16string> sounds;
    };
    const std::vector<row_t> rows{
        {0, 0, {u"ef037"}},
        {0, 1, {u"ef044", u"ef037"}},
        {1, 0, {u"ef933", u"ef037"}},
        {2, 0, {u"ef933", u"ef037", u"ef044", u"ef048"}},
        {3, 2, {u"ef933", u"ef037", u"ef044", u"ef048", u"ef082", u"ef703", u"ef931"}},
    };
    for (const row_t& row : rows) {
        for (const double dt : {0.004, 0.01, 0.3, 5.0}) {
            sounds.clear();
            CArrow* const a = arrow(0.0f, 0.0f, row.charge, row.impact, 1, 10.0);
            step(0.0);
            for (int i = 0; i < 6 && alive(a); ++i)
                step(dt);
            // Only the launch: a charged arrow or a long flight adds nothing.
            std::vector<std::u16string> launch(
                sounds.begin(), sounds.begin() + std::min(sounds.size(), row.sounds.size()));
            EXPECT_EQ(launch, row.sounds) << row.charge << " " << dt;
            EXPECT_EQ(count(u"ef037"), 1u) << row.charge << " " << dt;
            ClearAllEffects(runtime);
        }
    }
}

// A charged arrow makes nothing at its arrival, whatever its impact and
// flags.
TEST_F(EffectArrow, ChargedArrivesQuietly) {
    for (const std::int32_t charge : {1, 2, 3}) {
        for (const std::int32_t impact : {0, 1, 3}) {
            CArrow* const a = arrow(0.0f, 0.0f, charge, impact, 1, 0.2);
            a->arrivalBurst = impact == 3 ? 1 : 0;
            a->leafBurst = 1;
            step(0.0);
            step(0.1);
            const std::int32_t before = runtime.effect_count;
            sounds.clear();
            step(0.15);
            EXPECT_EQ(a->arrived, 1);
            EXPECT_TRUE(sounds.empty()) << charge << " " << impact;
            EXPECT_EQ(runtime.effect_count, before) << charge << " " << impact;
            EXPECT_TRUE(keyed("circle_11").empty());
            EXPECT_TRUE(keyed("hit2").empty());
            ClearAllEffects(runtime);
        }
    }
}

// The arrival of a plain shot by impact level; the leaf flag adds leaves
// only to an impact; the arrival burst (a charged spark ball, whose
// sounds of the moment start) replaces composition and leaves.
TEST_F(EffectArrow, ArrivalCompositions) {
    struct row_t {
        std::int32_t impact;
        std::uint8_t burst;
        std::uint8_t leaf;
        std::vector<std::u16string> sounds;
        std::size_t explodes;
        std::size_t leaves;  // the maple hit's four leaf emitters
    };
    const std::vector<row_t> rows{
        {0, 0, 0, {}, 0, 0},
        {0, 0, 1, {}, 0, 0},
        {1, 0, 0, {u"sb023"}, 0, 0},
        {2, 0, 0, {u"sb023", u"ef060"}, 1, 0},
        {3, 0, 0, {u"sb023", u"ef060", u"ef803"}, 1, 0},
        {2, 0, 1, {u"sb023", u"ef060"}, 1, 4},
        {3, 1, 1, {u"ef909", u"ef933", u"ef082"}, 0, 0},
        {0, 1, 0, {u"ef909", u"ef933", u"ef082"}, 0, 0},
    };
    for (const row_t& row : rows) {
        CArrow* const a = arrow(0.0f, 0.0f, 0, row.impact, 0, 0.2);
        a->arrivalBurst = row.burst;
        a->leafBurst = row.leaf;
        step(0.0);
        step(0.1);
        const std::size_t billboards_before = all_billboards().size();
        sounds.clear();
        step(0.1);
        EXPECT_EQ(a->arrived, 1);
        EXPECT_EQ(sounds, row.sounds) << row.impact << " " << int(row.burst) << int(row.leaf);
        const std::vector<efEffect::CExplode*> explode = effects_of<efEffect::CExplode>();
        ASSERT_EQ(explode.size(), row.explodes) << row.impact;
        if (!explode.empty()) {
            EXPECT_EQ(explode[0]->position[1], 1.0f);  // the end lifted by s
            EXPECT_EQ(explode[0]->puffSize, 2.5f);
            EXPECT_EQ(explode[0]->colour, 0xC8C85032u);
            EXPECT_EQ(explode[0]->lifetime, static_cast<double>(0.1f));
        }
        EXPECT_EQ(effects_of<efEffect::CAutoLight>().size(), row.explodes) << row.impact;
        const std::vector<efEffect::CRotateHit*> rotate = effects_of<efEffect::CRotateHit>();
        ASSERT_EQ(rotate.size(), row.impact >= 3 && row.burst == 0 ? 1u : 0u) << row.impact;
        if (!rotate.empty()) {
            EXPECT_EQ(rotate[0]->colour, 0xC8FF6446u);
            EXPECT_EQ(rotate[0]->lifetime, 0.3);
            EXPECT_EQ(rotate[0]->size, 7.0f);
        }
        EXPECT_EQ(effects_of<efEffect::CSakura>().size(), row.leaves)
            << row.impact << " " << int(row.burst) << int(row.leaf);
        EXPECT_TRUE(effects_of<efEffect::CSmokeTest>().empty());
        if (row.burst != 0) {
            // The spark ball's two flashes, and no composition.
            EXPECT_EQ(keyed("hit1").size(), 2u) << row.impact;
            EXPECT_TRUE(keyed("circle_30").empty()) << row.impact;
        } else if (row.impact == 0) {
            EXPECT_EQ(all_billboards().size(), billboards_before) << row.impact;
        }
        // Once only.
        sounds.clear();
        step(0.05);
        EXPECT_TRUE(sounds.empty());
        ClearAllEffects(runtime);
    }
}

// Without a ribbon: no streaks or tubes, category 0 unless charged, and the
// end at the first update with time >= flight + 0.2.
TEST_F(EffectArrow, NoRibbon) {
    for (const std::int32_t charge : {0, 3}) {
        CArrow* const a = arrow(0.0f, 2.0f, charge, 0, 1, 0.5);
        EXPECT_EQ(a->trail, nullptr);
        EXPECT_EQ(a->category, charge == 0 ? 0 : 5);
        step(0.0);
        double t = 0.0;
        while (t + 0.0625 < 0.7) {
            step(0.0625);
            t += 0.0625;
            ASSERT_TRUE(alive(a)) << t;
        }
        EXPECT_TRUE(keyed("effect06").empty());
        EXPECT_TRUE(models().empty());
        step(0.0625);  // 0.75
        EXPECT_FALSE(alive(a));
        ClearAllEffects(runtime);
    }
    EXPECT_EQ(arrow(0.3f, 0.0f, 0, 0, 1, 0.5)->category, 5);
}

// With dt = 0.1 the ribbon gets three or four points per update, sampled
// from time - dt every 0.03 s; three streaks per sample, none for samples
// within 0.03 s of the arrival; tubes at charge 3 only.
TEST_F(EffectArrow, RibbonPointsAndStreaks) {
    for (const std::int32_t charge : {0, 3}) {
        CArrow* const a = arrow(0.3f, 1.0f, charge, 0, 1, 1.0);
        ASSERT_NE(a->trail, nullptr);
        EXPECT_EQ(a->trail->heads.size(), 2u);
        EXPECT_EQ(a->trail->flags & CEffect::kRegistered, 0u);  // out of the registry
        step(0.0);
        fresh("effect06");
        int total_streaks = 0;
        std::size_t tubes = 0;
        for (int i = 0; i < 10; ++i) {
            const std::int32_t before = a->trail->point_count();
            step(0.1);
            const std::int32_t added = a->trail->point_count() - before;
            EXPECT_TRUE(added == 3 || added == 4) << i << " " << added;
            int expected = 0;
            for (int k = 0; k < added; ++k)
                expected += a->time - 0.1 + 0.03 * k + 0.03 < 1.0 ? 1 : 0;
            const std::size_t streaks = fresh("effect06").size();
            EXPECT_EQ(streaks, 3u * static_cast<std::size_t>(expected)) << i;
            total_streaks += static_cast<int>(streaks);
            tubes += models().size();
        }
        EXPECT_GT(total_streaks, 0);
        EXPECT_EQ(tubes > 0, charge >= 3);
        ClearAllEffects(runtime);
    }
}

// A charged arrow sprays one glow and two cross sparkles in each update
// that crosses a 0.02 s boundary, however many it crosses.
TEST_F(EffectArrow, TipSparklesOncePerUpdate) {
    CArrow* const a = arrow(0.0f, 0.0f, 1, 0, 1, 2.0);
    step(0.0);
    // Nothing of these dies within the steps (lives of 0.7 s and more).
    std::size_t glows = keyed("ball_02").size();
    std::size_t crosses = keyed("cross_00").size();
    struct row_t {
        double dt;
        std::size_t glows;
    };
    // Steps that end off the boundaries: 0.11, 0.115, 0.119, 0.121, 0.191.
    for (const row_t& row :
         {row_t{0.11, 1u}, row_t{0.005, 0u}, row_t{0.004, 0u}, row_t{0.002, 1u}, row_t{0.07, 1u}}) {
        step(row.dt);
        EXPECT_EQ(keyed("ball_02").size() - glows, row.glows) << a->time;
        EXPECT_EQ(keyed("cross_00").size() - crosses, 2u * row.glows) << a->time;
        glows = keyed("ball_02").size();
        crosses = keyed("cross_00").size();
    }
}

// A flight time of 0 or below, or NaN, arrives in the first update with a
// finite path and matrix.
TEST_F(EffectArrow, FlightTimeNotAboveZero) {
    for (const double flight : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()}) {
        CArrow* const a = arrow(0.3f, 1.0f, 0, 1, 0, flight);
        sounds.clear();
        step(0.0);
        EXPECT_EQ(a->arrived, 1) << flight;
        step(0.05);
        EXPECT_EQ(count(u"sb023"), 1u) << flight;
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(a->world.m[i / 4][i % 4])) << flight;
        EXPECT_FLOAT_EQ(a->trail->points[static_cast<std::size_t>(a->trail->last)][0], 8.0f);
        while (alive(a))
            step(0.05);
        ClearAllEffects(runtime);
    }
}

// The spray: 24 sparks of the colour (alpha 128..254) starting invisible
// and thrown upward, and a light.
TEST_F(EffectArrow, SparkSpray) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    efEffect::CAutoLight* const light = SpawnSparkSpray(runtime, at, 0xC8C86432u, 2.0f);
    EXPECT_NE(light, nullptr);
    const std::vector<CBillboard*> sparks = keyed("ball_03");
    ASSERT_EQ(sparks.size(), 24u);
    for (const CBillboard* b : sparks) {
        EXPECT_GE(b->base.colour >> 24, 128u);
        EXPECT_LE(b->base.colour >> 24, 254u);
        EXPECT_EQ(b->base.colour & 0xFFFFFFu, 0xC86432u);
        EXPECT_EQ(b->current.colour >> 24, 0u);
        EXPECT_GE(b->position_track.first[1], 2.0f);
        EXPECT_EQ(b->depth_test, 0);
    }
}

// The tube runs from alpha 150 to 100 over its rings (their colours are
// set white to sky blue); it lies along the flight and stretches.
TEST_F(EffectArrow, TrailTube) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    const float dir[3] = {1.0f, 0.0f, 0.0f};
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    CEffectModel* const tube = SpawnTrailTube(runtime, at, dir, red, 2.0f);
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(tube->base.first_colour >> 24, 150u);
    EXPECT_EQ(tube->base.last_colour >> 24, 100u);
    EXPECT_EQ(tube->turn_to_axis, 1);
    EXPECT_EQ(tube->axis[0], 1.0f);
    EXPECT_EQ(tube->lifetime, 0.225);
    EXPECT_EQ(tube->scale_track.first[1], 6.0f);
    EXPECT_EQ(tube->base.scale[1], 2.0f);
    EXPECT_EQ(tube->base.first_colour & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(tube->base.uv[1], 0.98f);
    EXPECT_EQ(tube->base.uv[2], 3.0f);
}

// A streak beside the path drifts outward and backward and lies along its
// own motion; its colour takes a drawn alpha.
TEST_F(EffectArrow, TrailStreak) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    const float dir[3] = {0.0f, 1.0f, 0.0f};
    const float colour[4] = {200.0f / 255.0f, 80.0f / 255.0f, 50.0f / 255.0f, 0.2f};
    CPrimitive* const p = SpawnTrailStreak(runtime, at, dir, colour, 1.0f, 2.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->base.colour & 0xFFFFFFu, 0xC85032u);
    EXPECT_GE(p->base.colour >> 24, 153u);
    const float spread = std::hypot(p->base.position[0], p->base.position[2]);
    EXPECT_GE(spread, 0.7f - 1e-5f);
    EXPECT_LE(spread, 0.9f + 1e-5f);
    EXPECT_LT(p->position_track.first[1], -3.99f);  // back along the flight
    EXPECT_EQ(p->mode, 1);
    EXPECT_EQ(p->face_camera, 1);
    EXPECT_LT(p->axis[1], 0.0f);
}

// The arrow helpers' arrows and their start bursts.
TEST_F(EffectArrow, ArrowHelpers) {
    struct row_t {
        int helper;
        float trail;
        float streak;
        std::int32_t charge;
        std::int32_t impact;
        std::uint8_t energy;
        std::uint8_t burst;
    };
    const float up[3] = {0.0f, 0.0f, 0.0f};
    const float to[3] = {0.0f, 0.0f, 10.0f};
    for (const row_t& row : {row_t{0, 1.4f, 8.0f, 2, 0, 1, 0}, row_t{1, 4.2f, 12.0f, 3, 0, 0, 0},
                             row_t{2, 0.4f, 0.0f, 0, 1, 0, 0}, row_t{3, 0.6f, 0.0f, 0, 2, 0, 0},
                             row_t{4, 0.8f, 6.0f, 0, 3, 0, 1}, row_t{5, 0.4f, 0.0f, 0, 1, 1, 0}}) {
        switch (row.helper) {
            case 0:
                EXPECT_NE(SpawnArrowHit(runtime, true, 0.5, up, to, 2.0f), nullptr);
                break;
            case 1:
                EXPECT_NE(SpawnArrowHitLarge(runtime, false, 0.5, up, to, 2.0f), nullptr);
                break;
            case 2:
                SpawnArrowShot1(runtime, up, to, 3.0f, 2.0f, 0.5);
                break;
            case 3:
                SpawnArrowShot2(runtime, up, to, 3.0f, 2.0f, 0.5);
                break;
            case 4:
                SpawnArrowShot3(runtime, true, 0.5, up, to, 3.0f, 2.0f);
                break;
            default:
                SpawnEnergyArrowShot(runtime, up, to, 3.0f, 2.0f, 0.5);
                break;
        }
        const std::vector<CArrow*> arrows = effects_of<CArrow>();
        ASSERT_EQ(arrows.size(), 1u) << row.helper;
        const CArrow& a = *arrows[0];
        EXPECT_FLOAT_EQ(a.trailWidth, row.trail) << row.helper;
        EXPECT_FLOAT_EQ(a.streakWidth, row.streak) << row.helper;
        EXPECT_EQ(a.chargeLevel, row.charge) << row.helper;
        EXPECT_EQ(a.impactLevel, row.impact) << row.helper;
        EXPECT_EQ(a.energy, row.energy) << row.helper;
        EXPECT_EQ(a.arrivalBurst, row.burst) << row.helper;
        EXPECT_EQ(a.flightTime, 0.5);
        EXPECT_EQ(a.control[1], row.helper < 2 ? 0.0f : 3.0f) << row.helper;
        EXPECT_EQ(a.control[2], 5.0f);
        const std::vector<CBillboard*> hits = keyed("hit1");
        EXPECT_EQ(hits.size(), row.helper < 2 ? 4u : 0u) << row.helper;
        if (row.helper < 2) {
            EXPECT_EQ(hits[0]->size_track.first[0], row.helper == 0 ? 6.0f : 8.0f);
            EXPECT_EQ(hits[0]->base.colour, row.energy ? 0x646464C8u : 0x64C86432u);
            const std::vector<CBillboard*> glows = keyed("circle_04");
            ASSERT_EQ(glows.size(), 1u);
            EXPECT_EQ(glows[0]->size_track.first[0], row.helper == 0 ? 30.0f : 40.0f);
            EXPECT_EQ(keyed("circle_11").size(), 2u);
        }
        ClearAllEffects(runtime);
    }
}

// The small arrow hit: charge 1, no impact, a 0.7 size ribbon, 4.0 bursts.
TEST_F(EffectArrow, ArrowHitSmall) {
    const float to[3] = {0.0f, 0.0f, 10.0f};
    EXPECT_NE(SpawnArrowHitSmall(runtime, false, 0.4, kFrom, to, 2.0f), nullptr);
    const std::vector<CArrow*> arrows = effects_of<CArrow>();
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_FLOAT_EQ(arrows[0]->trailWidth, 1.4f);
    EXPECT_EQ(arrows[0]->chargeLevel, 1);
    EXPECT_EQ(arrows[0]->impactLevel, 0);
    EXPECT_EQ(keyed("hit1").at(0)->size_track.first[0], 4.0f);
    EXPECT_EQ(keyed("circle_04").at(0)->size_track.first[0], 20.0f);
    // A shot onto its own start stands its glows upright.
    ClearAllEffects(runtime);
    EXPECT_NE(SpawnArrowHitSmall(runtime, true, 0.4, kFrom, kFrom, 2.0f), nullptr);
    for (CBillboard* b : keyed("circle_11"))
        EXPECT_EQ(dynamic_cast<CPrimitive*>(b)->mode, 0);
}

// The names the rows call the arrow helpers by make the same arrows.
TEST_F(EffectArrow, AliasesMakeTheSame) {
    const float to[3] = {0.0f, 0.0f, 10.0f};
    SpawnArrowShotC(runtime, true, 0.5, kFrom, to, 3.0f, 2.0f);
    SpawnArrowShotD(runtime, kFrom, to, 3.0f, 2.0f, 0.5);
    const std::vector<CArrow*> arrows = effects_of<CArrow>();
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0]->impactLevel, 3);
    EXPECT_EQ(arrows[0]->arrivalBurst, 1);
    EXPECT_EQ(arrows[1]->energy, 1);
    SpawnArrowHit2(runtime, false, 0.5, kFrom, to, 1.0f);
    SpawnArrowHit3(runtime, false, 0.5, kFrom, to, 1.0f);
    SpawnArrowShotA(runtime, kFrom, to, 3.0f, 2.0f, 0.5);
    SpawnArrowShotB(runtime, kFrom, to, 3.0f, 2.0f, 0.5);
    const std::vector<CArrow*> all = effects_of<CArrow>();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[2]->chargeLevel, 2);
    EXPECT_EQ(all[3]->chargeLevel, 3);
    EXPECT_EQ(all[4]->impactLevel, 1);
    EXPECT_EQ(all[5]->impactLevel, 2);
}
