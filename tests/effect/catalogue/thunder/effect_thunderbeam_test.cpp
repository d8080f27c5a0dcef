// The thunder beam, the thunder bomb and the planet spark: the trails'
// points along the spiral and its mirror, the shared bend of the bolts,
// the flickering spark pairs, the end of the emission and of the beam; the
// bomb's growth and end; the planet's four beams, its bombs and sounds
// once, its end; and numbers 105 and 242 through the factory.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/thunder/thunder_beam.h"
#include "effect/catalogue/thunder/thunder_fixture.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_thunder.h"

using namespace tavrin::effect;

namespace effect_thunderbeam_test {

constexpr float kCentre[3] = {2.0f, 1.0f, -3.0f};

class EffectThunderBeam : public thunder_testing::thunder_test {
protected:
    // The bolts (runtime volts) registered now that were not in `before`.
    std::vector<CLightningVolt*> new_volts(const std::set<const CEffect*>& before) const {
        std::vector<CLightningVolt*> out;
        for (CLightningVolt* v : effects_of<CLightningVolt>()) {
            if (before.count(v) == 0)
                out.push_back(v);
        }
        return out;
    }
    std::set<const CEffect*> registered() const {
        std::set<const CEffect*> out;
        for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
            if (runtime.effects[slot] != nullptr)
                out.insert(runtime.effects[slot]);
        }
        return out;
    }
    static float distance(const float a[3], const float b[3]) {
        const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    std::size_t count_sound(const std::u16string& key) const {
        return static_cast<std::size_t>(std::count(sounds.begin(), sounds.end(), key));
    }
};

}  // namespace effect_thunderbeam_test

using namespace effect_thunderbeam_test;

// The trails leave the registry at once and carry two glows each of 1.5
// lifetimes and 8 sizes; the colour sets by the blue flag.
TEST_F(EffectThunderBeam, TrailsAreTheBeamsOwnWithGlowsOfTheColourSet) {
    struct row_t {
        bool blue;
        std::uint32_t glow;
        const char* trail;
        float v0;
        float v1;
    };
    for (const row_t& row : {row_t{true, 0xFF6464C8u, "beam_00", 0.5f, 0.75f},
                             row_t{false, 0xFF969632u, "beam_02", 0.75f, 1.0f}}) {
        auto* beam =
            new efEffect::CThunderBeam(runtime, kCentre, 0.5f, 20.0f, 0.0f, row.blue, false, 1.2);
        EXPECT_NE(beam->flags & CEffect::kRegistered, 0u);
        EXPECT_EQ(beam->category, 5);
        ASSERT_EQ(effects_of<CEffectBeam>().size(), 0u) << "trails are not registered";
        for (const auto& trail : beam->trails) {
            ASSERT_NE(trail, nullptr);
            EXPECT_NE(trail->flags & CEffect::kKeep, 0u);
            EXPECT_EQ(trail->colour, 0x96FFFFFFu);
            EXPECT_EQ(trail->fade_mode, 1);
            EXPECT_DOUBLE_EQ(trail->point_lifetime, 0.7);
            EXPECT_EQ(trail->width, 0.5f);
            EXPECT_EQ(trail->u_speed, -20.0f);
            EXPECT_EQ(texture_key(trail->texture.get()), row.trail);
            EXPECT_EQ(trail->v0, row.v0);
            EXPECT_EQ(trail->v1, row.v1);
            EXPECT_EQ(trail->depth_test, 0);
            ASSERT_EQ(trail->heads.size(), 2u);
            EXPECT_EQ(texture_key(*trail->heads[0]), "shine_00");
            EXPECT_EQ(texture_key(*trail->heads[1]), "ball_02");
            for (CBillboard* head : trail->heads) {
                EXPECT_DOUBLE_EQ(head->lifetime, 1.8);
                EXPECT_EQ(head->base.colour, row.glow);
                EXPECT_EQ(head->base.size[0], 4.0f);
                EXPECT_EQ(head->depth_test, 0);
            }
        }
        EXPECT_TRUE(all_billboards().empty()) << "the glows are not registered";
        ClearAllEffects(runtime);
    }
}

// Lifetime 1.2 at 60 steps a second: about forty points along the spiral
// on each trail (one per 0.03 s), then none once the emission is over;
// the two trails point-symmetric about the centre throughout; the beam
// lives until both trails have faded and their glows ended.
TEST_F(EffectThunderBeam, FortyPointsPointSymmetricAliveUntilTrailsEnd) {
    auto* beam = new efEffect::CThunderBeam(runtime, kCentre, 0.4f, 20.0f, 0.3f, false, false, 1.2);
    const double dt = 1.0 / 60.0;
    double t = 0.0;
    double finished_at = -1.0;
    std::int32_t points_at_finish = -1;
    step(0.0);
    for (int i = 0; i < 2000 && alive(beam); ++i) {
        for (std::int32_t k = 0; k <= beam->trails[0]->last; ++k) {
            const auto& a = beam->trails[0]->points[static_cast<std::size_t>(k)];
            const auto& b = beam->trails[1]->points[static_cast<std::size_t>(k)];
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(a[c] + b[c], 2.0f * kCentre[c], 1e-4f) << "point " << k;
        }
        if (beam->emissionFinished != 0 && finished_at < 0.0) {
            finished_at = t;
            points_at_finish = beam->trails[0]->point_count();
        }
        if (finished_at >= 0.0) {
            ASSERT_EQ(beam->trails[0]->point_count(), points_at_finish);
        }
        step(dt);
        t += dt;
    }
    EXPECT_FALSE(alive(beam));
    ASSERT_GE(finished_at, 1.2);
    EXPECT_LE(t, std::max(1.8, finished_at + 0.7) + 3.0 * dt);
    EXPECT_GE(t, 1.8);
}

// The points of one run counted along the spiral: one per 0.03 s until the
// fraction reaches 1, the rest held at the spiral's end.
TEST_F(EffectThunderBeam, PointsFollowTheSpiralThenHoldAtItsEnd) {
    auto* beam = new efEffect::CThunderBeam(runtime, kCentre, 0.4f, 20.0f, 0.0f, false, false, 1.2);
    step(0.0);
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 200 && beam->emissionFinished == 0; ++i)
        step(dt);
    ASSERT_NE(beam->emissionFinished, 0);
    const CEffectBeam& trail = *beam->trails[0];
    float end[3];
    beam->SpiralPoint(1.0f, end);
    std::int32_t along = 0;
    for (std::int32_t k = 0; k <= trail.last; ++k) {
        const auto& p = trail.points[static_cast<std::size_t>(k)];
        const float rel[3] = {p[0] - kCentre[0], p[1] - kCentre[1], p[2] - kCentre[2]};
        EXPECT_EQ(rel[1], 0.0f);
        if (distance(rel, end) > 1e-3f) {
            EXPECT_EQ(k, along) << "a point along the spiral after its end";
            ++along;
        }
    }
    EXPECT_GE(along, 39);
    EXPECT_LE(along, 41);
    // Radii grow along the spiral from 0 to the final radius.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float last_r = -1.0f;
    for (std::int32_t k = 1; k < along; ++k) {
        const auto& p = trail.points[static_cast<std::size_t>(k)];
        const float rel[3] = {p[0] - kCentre[0], p[1] - kCentre[1], p[2] - kCentre[2]};
        const float r = distance(rel, origin);
        EXPECT_GT(r, last_r) << k;
        last_r = r;
    }
    EXPECT_LE(last_r, 20.0f);
}

// The spiral: one and a half turns from the start angle, the radius
// growing with the fraction.
TEST_F(EffectThunderBeam, SpiralPointTable) {
    auto* beam = new efEffect::CThunderBeam(runtime, kCentre, 0.4f, 10.0f, 0.5f, true, true, 1.0);
    struct row_t {
        float o;
        float x;
        float z;
    };
    const float q0 = 1.5707964f + 0.5f;
    for (const row_t& row :
         {row_t{0.0f, 0.0f, 0.0f},
          row_t{0.5f, 5.0f * std::cos(q0 - 4.712389f), 5.0f * std::sin(q0 - 4.712389f)},
          row_t{1.0f, 10.0f * std::cos(q0 - 9.424778f), 10.0f * std::sin(q0 - 9.424778f)}}) {
        float p[3];
        beam->SpiralPoint(row.o, p);
        EXPECT_NEAR(p[0], row.x, 1e-4f) << row.o;
        EXPECT_EQ(p[1], 0.0f);
        EXPECT_NEAR(p[2], row.z, 1e-4f) << row.o;
    }
}

// Per 0.06 s: four bolts of 0.7 s, two on each side, the bend offset the
// same on both sides (not mirrored) and 6 sizes long; "thunder_04" unless
// the bolts are plain; five flickering spark pairs mirrored about the
// centre.
TEST_F(EffectThunderBeam, BoltsShareOneOffsetAndSparksComeInMirroredPairs) {
    for (const bool plain : {false, true}) {
        mix_seed();
        auto* beam =
            new efEffect::CThunderBeam(runtime, kCentre, 0.5f, 20.0f, 0.2f, false, plain, 1.2);
        const std::set<const CEffect*> before = registered();
        fresh("ball_02");
        beam->time = 0.61;
        ASSERT_TRUE(beam->Update(0.02));
        const std::vector<CLightningVolt*> bolts = new_volts(before);
        ASSERT_EQ(bolts.size(), 4u);
        const double s = 0.59;
        float p1[3];
        float p0[3];
        float p2[3];
        beam->SpiralPoint(static_cast<float>(s / 1.2), p1);
        beam->SpiralPoint(static_cast<float>((s - 0.06) / 1.2), p0);
        beam->SpiralPoint(static_cast<float>((s - 0.12) / 1.2), p2);
        float offset[3] = {};
        for (std::size_t b = 0; b < 4; ++b) {
            const float side = b < 2 ? 1.0f : -1.0f;
            const CLightningVolt& bolt = *bolts[b];
            EXPECT_DOUBLE_EQ(bolt.lifetime, 0.7);
            EXPECT_EQ(bolt.pointed_ends, 1);
            EXPECT_EQ(bolt.depth_test, 0);
            EXPECT_EQ(bolt_texture(bolt), plain ? "none" : "thunder_04");
            EXPECT_EQ(bolt.width, bolts[0]->width);
            EXPECT_GE(bolt.width, 0.5f / 0.4f * 0.3f);
            EXPECT_LE(bolt.width, 0.5f / 0.4f * 1.2f);
            EXPECT_GE(bolt.jitter, 2.0f);
            EXPECT_LE(bolt.jitter, 4.0f);
            EXPECT_GE(bolt.segments, 4);
            EXPECT_LE(bolt.segments, 7);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(bolt.start[i], kCentre[i] + side * p1[i], 1e-4f);
                EXPECT_NEAR(bolt.end[i], kCentre[i] + side * p2[i], 1e-4f);
                const float o = bolt.bend[i] - (kCentre[i] + side * p0[i]);
                if (b == 0)
                    offset[i] = o;
                EXPECT_NEAR(o, offset[i], 1e-4f) << "bolt " << b;
            }
        }
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        EXPECT_NEAR(distance(offset, origin), 3.0f, 1e-4f);
        const std::vector<CBillboard*> sparks = fresh("ball_02");
        ASSERT_EQ(sparks.size(), 10u);
        for (std::size_t k = 0; k < sparks.size(); k += 2) {
            const CBillboard& a = *sparks[k];
            const CBillboard& b = *sparks[k + 1];
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(a.base.position[i] + b.base.position[i], 2.0f * kCentre[i], 1e-4f);
            EXPECT_EQ(a.base.size[0], b.base.size[0]);
            EXPECT_GE(a.base.size[0], 1.2f * 0.5f);
            EXPECT_LE(a.base.size[0], 3.6f * 0.5f);
            EXPECT_GE(a.lifetime, 0.1);
            EXPECT_LE(a.lifetime, 0.3);
            EXPECT_EQ(a.base.colour, 0xFF969632u);
            EXPECT_EQ(a.depth_test, 0);
            const auto* curve = std::get_if<curve_t>(&a.alpha_track.argument);
            ASSERT_NE(curve, nullptr);
            EXPECT_EQ(curve->drawing(), CurveFlicker);
            EXPECT_EQ(a.alpha_track.first[0], 0.0f);
            EXPECT_EQ(a.alpha_track.second[0], 1.0f);
        }
        ClearAllEffects(runtime);
    }
}

// Once every spark fraction reaches 1 the emission is over: no further
// points, bolts or sparks, while the trails still fade.
TEST_F(EffectThunderBeam, EmissionEndsWhenTheSparksReachTheEnd) {
    auto* beam = new efEffect::CThunderBeam(runtime, kCentre, 0.4f, 20.0f, 0.0f, true, false, 1.2);
    beam->time = 1.95;
    ASSERT_TRUE(beam->Update(0.06));
    EXPECT_EQ(beam->emissionFinished, 1);
    const std::int32_t points = beam->trails[0]->point_count();
    const std::set<const CEffect*> before = registered();
    fresh("ball_02");
    beam->time = 2.1;
    EXPECT_TRUE(beam->Update(0.15));
    EXPECT_EQ(beam->trails[0]->point_count(), points);
    EXPECT_TRUE(new_volts(before).empty());
    EXPECT_TRUE(fresh("ball_02").empty());
}

// Without a trail the beam ends and draws nothing.
TEST_F(EffectThunderBeam, AMissingTrailEndsTheBeam) {
    auto* beam = new efEffect::CThunderBeam(runtime, kCentre, 0.4f, 20.0f, 0.0f, true, false, 1.2);
    beam->trails[1].reset();
    EXPECT_FALSE(beam->Update(0.0));
    EXPECT_FALSE(beam->Draw());
}

// The arcs' factor grows linearly from 0.4 to 1 over the 0.7 s and stays
// there.
TEST_F(EffectThunderBeam, BombGrowthTable) {
    struct row_t {
        double at;
        float f;
    };
    for (const row_t& row : {row_t{0.0, 0.4f}, row_t{0.35, 0.7f}, row_t{0.7, 1.0f},
                             row_t{1.0, 1.0f}, row_t{5.0, 1.0f}})
        EXPECT_FLOAT_EQ(ThunderBombGrowth(row.at, 0.7), row.f) << row.at;
}

// A bomb: its ring at once; arcs on a sphere of 0.4 of the full radius at
// the start and of the full one near the end; sparks half size on even
// steps, orange for the first two; it ends at 0.7 s.
TEST_F(EffectThunderBeam, BombArcsGrowSparksAndEndsAtSevenTenths) {
    mix_seed();
    auto* bomb = new efEffect::CThunderBomb(runtime, kCentre, 2.0f);
    EXPECT_EQ(bomb->category, 16);
    EXPECT_EQ(models().size(), 1u);
    struct row_t {
        double from;
        float f;
    };
    // Steps of 0.021 s that cross one arc, two ray and four spark
    // boundaries, at the start and near the end.
    for (const row_t& row : {row_t{0.0005, 0.4f}, row_t{0.6755, 1.0f}}) {
        const std::set<const CEffect*> before = registered();
        fresh("ball_02");
        bomb->time = row.from + 0.021;
        bomb->Update(0.021);
        std::size_t arcs = 0;
        for (CLightningRun* run : effects_of<CLightningRun>()) {
            if (before.count(run) != 0)
                continue;
            EXPECT_EQ(bolt_texture(*run), "thunder_04");
            EXPECT_EQ(run->depth_test, 0);
            if (run->segments != 15)
                continue;
            ++arcs;
            const float r = distance(run->start.data(), kCentre);
            const float f = ThunderBombGrowth(row.from, 0.7);
            EXPECT_NEAR(f, row.f, 0.03f);
            EXPECT_GE(r, 5.0f * 2.0f * 0.9f * f * 0.999f) << row.from;
            EXPECT_LE(r, 5.0f * 2.0f * 1.1f * f * 1.001f) << row.from;
            EXPECT_NEAR(distance(run->end.data(), kCentre), r, 1e-3f * r);
            EXPECT_EQ(run->jitter, 2.0f);
        }
        EXPECT_EQ(arcs, 1u) << row.from;
        const std::vector<CBillboard*> sparks = fresh("ball_02");
        ASSERT_EQ(sparks.size(), 4u) << row.from;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(sparks[k]->base.colour & 0x00FFFFFFu, k < 2 ? 0xC85032u : 0x969632u);
            EXPECT_EQ(sparks[k]->depth_test, 0);
            const float half = (k % 2 == 1) ? 1.0f : 0.5f;
            EXPECT_GE(sparks[k]->base.size[0], 2.0f * half);
            EXPECT_LE(sparks[k]->base.size[0], 4.0f * half);
        }
    }
    ClearAllEffects(runtime);
    auto* timed = new efEffect::CThunderBomb(runtime, kCentre, 1.0f);
    const double end = run_out(timed, 0.01);
    EXPECT_NEAR(end, 0.7, 0.011);
}

// A scale of 0 gives the rays the bolts' default jitter from their path.
TEST_F(EffectThunderBeam, BombRaysOfScaleZeroTakeTheDefaultJitter) {
    auto* bomb = new efEffect::CThunderBomb(runtime, kCentre, 0.0f);
    bomb->time = 0.5;
    bomb->Update(0.5);
    for (CLightningRun* run : effects_of<CLightningRun>())
        EXPECT_TRUE(std::isfinite(run->jitter));
}

// The planet spark is made unregistered with its billboard; its maker
// starts the first beam and counts it; once activated it starts a beam
// 10° further on each 0.2 s boundary up to four, sets off two bombs and two explosions with their
// sounds once at 1.4 s and ends at 3.2 s, for any step.
TEST_F(EffectThunderBeam, PlanetFourBeamsBombSoundsOnceEndsAtThreePointTwo) {
    for (const double dt : {1.0 / 60.0, 0.05, 0.25}) {
        sounds.clear();
        auto* spark = new efEffect::CPlanetThunderSpark(runtime, kCentre, 0.0);
        EXPECT_EQ(spark->flags & CEffect::kRegistered, 0u);
        EXPECT_EQ(spark->category, 5);
        ASSERT_NE(spark->billboard, nullptr);
        EXPECT_EQ(spark->billboard->base.size[0], 100.0f);
        EXPECT_EQ(spark->billboard->base.colour, 0xFFFFFFFFu);
        EXPECT_DOUBLE_EQ(spark->billboard->lifetime, 1.0);
        EXPECT_EQ(spark->beamsStarted, 0);
        EXPECT_TRUE(effects_of<efEffect::CThunderBeam>().empty());
        new efEffect::CThunderBeam(runtime, kCentre, 0.4f, 20.0f, 0.0f, false, false, 1.2);
        spark->beamsStarted = 1;
        spark->Activate(1);
        std::set<const efEffect::CThunderBeam*> beams;
        std::vector<float> angles;
        std::size_t bombs = 0;
        std::set<const CEffect*> seen_bombs;
        double t = 0.0;
        for (int i = 0; i < 1000 && alive(spark); ++i) {
            step(i == 0 ? 0.0 : dt);
            t += i == 0 ? 0.0 : dt;
            for (efEffect::CThunderBeam* beam : effects_of<efEffect::CThunderBeam>()) {
                if (beams.insert(beam).second) {
                    angles.push_back(beam->startAngle);
                    EXPECT_EQ(beam->size, 0.4f);
                    EXPECT_EQ(beam->radius, 20.0f);
                    EXPECT_DOUBLE_EQ(beam->lifetime, 1.2);
                    EXPECT_EQ(beam->blue, 0);
                    EXPECT_EQ(beam->plainBolts, 0);
                }
            }
            for (efEffect::CThunderBomb* bomb : effects_of<efEffect::CThunderBomb>())
                bombs += seen_bombs.insert(bomb).second ? 1 : 0;
            if (alive(spark)) {
                EXPECT_LE(spark->beamsStarted, 4);
            }
        }
        EXPECT_FALSE(alive(spark)) << dt;
        EXPECT_NEAR(t, 3.2, dt + 1e-9) << dt;
        EXPECT_GE(t, 3.2 - 1e-9) << dt;
        ASSERT_EQ(angles.size(), 4u) << dt;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(angles[k], 0.17453292f * static_cast<float>(k)) << dt;
        EXPECT_EQ(bombs, 2u) << dt;
        for (const char16_t* key : {u"ef146b", u"ef803"})
            EXPECT_EQ(count_sound(key), 1u) << dt;
        ClearAllEffects(runtime);
    }
}

// Mended: a spark whose time starts beyond 3.2 s ends at its first update
// instead of living on.
TEST_F(EffectThunderBeam, PlanetStartedPastItsEndEnds) {
    auto* spark = new efEffect::CPlanetThunderSpark(runtime, kCentre, 5.0);
    EXPECT_FALSE(spark->Update(0.0));
    delete spark;
}

// Without a billboard the spark ends; with one its rectangle is the
// billboard's.
TEST_F(EffectThunderBeam, PlanetRectangleIsItsBillboards) {
    auto* spark = new efEffect::CPlanetThunderSpark(runtime, kCentre, 0.0);
    std::vector<screen_rect_t> rects;
    spark->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    float r[4];
    spark->billboard->GetScreenRect(r);
    EXPECT_EQ(rects[0].left, r[0]);
    EXPECT_EQ(rects[0].bottom, r[3]);
    spark->billboard.reset();
    rects.clear();
    spark->CollectScreenRects(rects);
    EXPECT_TRUE(rects.empty());
    EXPECT_FALSE(spark->Update(0.0));
    delete spark;
}

// 105: the planet spark over the camera's look-at point, one nearer in z,
// its time t0, handed back unregistered with its first beam and three
// sounds.
TEST_F(EffectThunderBeam, Number105HandsBackThePlanetSparkUnregistered) {
    device.state.look_at = D3DXVECTOR3(1.5f, -2.0f, 9.0f);
    EffectRequest request;
    request.number = 105;
    request.position[0] = 4.0f;
    request.position[1] = 2.0f;
    request.position[2] = 6.0f;
    request.scale[0] = 3.0f;
    request.time = -0.25;
    EXPECT_TRUE(ReturnsEffect(105));
    EXPECT_TRUE(ReturnsInactive(105));
    EffectHandle handle = SpawnEffect(runtime, request);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle.owned());
    auto* spark = dynamic_cast<efEffect::CPlanetThunderSpark*>(handle.get());
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->centre[0], 1.5f);
    EXPECT_EQ(spark->centre[1], -2.0f);
    EXPECT_EQ(spark->centre[2], 5.0f);
    EXPECT_DOUBLE_EQ(spark->time, -0.25);
    EXPECT_EQ(spark->billboard->base.position[2], 5.0f);
    const std::vector<efEffect::CThunderBeam*> beams = effects_of<efEffect::CThunderBeam>();
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->centre[0], 1.5f);
    EXPECT_EQ(beams[0]->startAngle, 0.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef075", u"ef077b", u"ef940"}));
    EXPECT_EQ(handle.Activate(1), spark);
    EXPECT_TRUE(alive(spark));
}

// 242: the double whirl and a blue beam of plain bolts, 0.35 wide, of
// radius 20 / 14 of the scale, living 1 s, with four sounds after the
// whirl's; nothing handed back.
TEST_F(EffectThunderBeam, Number242MakesABluePlainBeam) {
    EffectRequest request;
    request.number = 242;
    request.position[0] = 4.0f;
    request.position[1] = 2.0f;
    request.position[2] = 6.0f;
    request.scale[0] = 1.4f;
    EffectHandle handle = SpawnEffect(runtime, request);
    EXPECT_FALSE(handle);
    const std::vector<efEffect::CThunderBeam*> beams = effects_of<efEffect::CThunderBeam>();
    ASSERT_EQ(beams.size(), 1u);
    const efEffect::CThunderBeam& beam = *beams[0];
    EXPECT_EQ(beam.centre[2], 6.0f);
    EXPECT_EQ(beam.size, 0.35f);
    EXPECT_FLOAT_EQ(beam.radius, 2.0f);
    EXPECT_EQ(beam.startAngle, 0.0f);
    EXPECT_EQ(beam.blue, 1);
    EXPECT_EQ(beam.plainBolts, 1);
    EXPECT_DOUBLE_EQ(beam.lifetime, 1.0);
    EXPECT_EQ(effects_of<efEffect::CRotateAttack>().size(), 2u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef060", u"ef073", u"ef704", u"ef810", u"ef933",
                                                   u"ef146b", u"ef153", u"ef931", u"ef803"}));
}

// Mended: a beam of no lifetime stands at the spiral's end: its points,
// bolts and sparks are finite.
TEST_F(EffectThunderBeam, NoLifetimeGivesFinitePoints) {
    for (const double lifetime : {0.0, -1.0, std::nan("")}) {
        auto* beam =
            new efEffect::CThunderBeam(runtime, kCentre, 0.4f, 20.0f, 0.0f, false, false, lifetime);
        const std::set<const CEffect*> before = registered();
        beam->time = 0.1;
        beam->Update(0.1);
        for (std::int32_t k = 0; k <= beam->trails[0]->last; ++k) {
            for (const float v : beam->trails[0]->points[static_cast<std::size_t>(k)])
                EXPECT_TRUE(std::isfinite(v)) << lifetime;
        }
        for (const CLightningVolt* bolt : new_volts(before)) {
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(std::isfinite(bolt->bend[i])) << lifetime;
        }
        for (const CBillboard* b : all_billboards())
            EXPECT_TRUE(finite(b->base)) << lifetime;
        ClearAllEffects(runtime);
    }
}
