// The breath fan, the fire burst, the ground flame and its flames: how
// many pieces, where, when they end, and the spawn scope they leave.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/fire/fire_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_fire_ground_test {

class EffectFireGround : public fire_testing::fire_test {
protected:
    static EffectRequest flame_request(float p1, float angle, float scale) {
        EffectRequest request;
        request.number = 97;
        request.position[0] = 2.0f;
        request.position[2] = -1.0f;
        request.rotation[0] = angle;
        request.scale[0] = scale;
        request.set_param1(p1);
        return request;
    }

    static EffectRequest burst_request(float y, float p1, float angle, float p2) {
        EffectRequest request;
        request.number = 121;
        request.position[1] = y;
        request.rotation[0] = angle;
        request.scale[0] = 1.0f;
        request.set_param1(p1);
        request.param2 = p2;
        return request;
    }
};

}  // namespace effect_fire_ground_test

using namespace effect_fire_ground_test;

// Duration 0.5: two breaths per direction (0.2 s apart), ten in all; 0.1
// still one per direction. The five directions lie 18 degrees apart about
// the vertical, each travelling |d| / 100 s, in the type's colour.
TEST_F(EffectFireGround, FanMakesTwoBreathsPerDirectionForHalfASecond) {
    struct row_t {
        double duration;
        std::size_t breaths;
    };
    const float origin[3] = {0.0f, 1.0f, 0.0f};
    const float target[3] = {0.0f, 1.0f, 50.0f};
    for (const row_t& row : {row_t{0.5, 10}, row_t{0.1, 5}, row_t{1.0, 25}, row_t{-3.0, 5}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        SpawnFireBreathFan(runtime, 2, origin, target, row.duration, 1.5f);
        const std::vector<efEffect::CFireBreath*> breaths = effects_of<efEffect::CFireBreath>();
        ASSERT_EQ(breaths.size(), row.breaths) << row.duration;
        // By direction, the start delays of its breaths.
        std::map<long, std::vector<double>> delays;
        for (const efEffect::CFireBreath* b : breaths) {
            EXPECT_EQ(b->colour, 0xC86464C8u);
            EXPECT_EQ(b->puffCategoryFlag, 1);
            EXPECT_EQ(b->category, 16);
            EXPECT_NEAR(b->flight, 0.5, 1e-6);
            const double turn = std::atan2(b->end[0] - origin[0], b->end[2] - origin[2]);
            const long k = std::lround(turn / 0.31415927);
            EXPECT_NEAR(turn, static_cast<double>(k) * 0.31415927, 1e-5);
            delays[k].push_back(b->time);
        }
        ASSERT_EQ(delays.size(), 5u);
        EXPECT_EQ(delays.begin()->first, -2);
        EXPECT_EQ(delays.rbegin()->first, 2);
        for (auto& [k, times] : delays) {
            std::sort(times.begin(), times.end());
            ASSERT_EQ(times.size(), row.breaths / 5) << k;
            for (std::size_t i = 0; i < times.size(); ++i)
                EXPECT_NEAR(times[times.size() - 1 - i], -0.2 * static_cast<double>(i), 1e-12);
        }
        // Later rows fall within the sounds' repeat guard.
        if (row.breaths == 10) {
            EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef064", u"ef063"}));
        }
    }
    EXPECT_EQ(FireBreathColour(0), 0xC8C85032u);
    EXPECT_EQ(FireBreathColour(3), 0xA064FA14u);
    EXPECT_EQ(FireBreathColour(7), 0xC8C85032u);
}

// From y 9 with p1 0.5 (straight down) the ball flies 0.5 s; then a ring,
// four sounds and eight trails 45 degrees apart, offset 0 or 22.5 degrees,
// each 30 units long over 1.5 s; the burst ends with its last trail.
TEST_F(EffectFireGround, BurstFromNineFliesHalfASecondThenThrowsEightTrails) {
    for (int run = 0; run < 4; ++run) {
        ClearAllEffects(runtime);
        runtime.random = RandomState128{1u + run, 2u, 3u + 7u * run, 4u};
        efEffect::CFireBurst* burst =
            SpawnFireBurst(runtime, burst_request(9.0f, 0.5f, 0.0f, 0.0f), 0xC832C832u);
        ASSERT_NE(burst->ball, nullptr);
        EXPECT_FLOAT_EQ(static_cast<float>(burst->ball->lifetime), 0.5f);
        EXPECT_NEAR(burst->ball->position_track.first[1], 0.0f, 1e-5);
        sounds.clear();
        step(0.0);
        double t = 0.0;
        while (burst->ball != nullptr && t < 1.0) {
            step(0.01);
            t += 0.01;
        }
        EXPECT_NEAR(t, 0.5, 0.011);
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef060", u"ef061", u"ef064", u"ef063"}));
        ASSERT_EQ(burst->trails.size(), 8u);
        const float* const from = burst->trails[0]->base.position;
        const double first = std::atan2(burst->trails[0]->position_track.first[1] - from[1],
                                        burst->trails[0]->position_track.first[0] - from[0]);
        EXPECT_TRUE(std::fabs(first) < 1e-5 || std::fabs(first - std::numbers::pi / 8) < 1e-5)
            << first;
        for (std::size_t i = 0; i < 8; ++i) {
            const CBillboard& trail = *burst->trails[i];
            const float dx = trail.position_track.first[0] - trail.base.position[0];
            const float dy = trail.position_track.first[1] - trail.base.position[1];
            EXPECT_NEAR(std::hypot(dx, dy), 30.0f, 1e-3);
            double a = std::atan2(dy, dx) - first - std::numbers::pi / 4 * static_cast<double>(i);
            a = std::remainder(a, 2 * std::numbers::pi);
            EXPECT_NEAR(a, 0.0, 1e-5) << i;
            EXPECT_EQ(trail.lifetime, 1.5);
            EXPECT_EQ(trail.base.size[0], 0.3f);
        }
        EXPECT_EQ(models().size(), 1u);
        EXPECT_NEAR(run_out(burst, 0.01), 1.5, 0.03);
    }
}

// The scope for group 2 comes back as the caller had it: from the burst's
// builder (set for a non-zero p2) and from its update.
TEST_F(EffectFireGround, BurstGivesTheSpawnScopeBack) {
    runtime.spawn_scope = 1;
    efEffect::CFireBurst* plain =
        SpawnFireBurst(runtime, burst_request(9.0f, 0.5f, 0.0f, 0.0f), 0xC832C832u);
    EXPECT_EQ(runtime.spawn_scope, 1);
    runtime.spawn_scope = 0;
    efEffect::CFireBurst* grouped =
        SpawnFireBurst(runtime, burst_request(9.0f, 0.5f, 0.0f, 1.0f), 0xC832C832u);
    EXPECT_EQ(runtime.spawn_scope, 0);
    EXPECT_EQ(grouped->updateMask, 2u);
    EXPECT_EQ(plain->updateMask, 1u) << "p2 0 clears the scope while the burst is made";
    // The update sets the scope for a group-2 burst, and gives back 0 or 1.
    for (const std::uint8_t caller : {std::uint8_t{0}, std::uint8_t{1}}) {
        runtime.spawn_scope = caller;
        grouped->time += 0.6;
        EXPECT_TRUE(grouped->Update(0.6));
        EXPECT_EQ(runtime.spawn_scope, caller);
    }
    ASSERT_EQ(grouped->trails.size(), 8u);
    for (CBillboard* b : keyed("smoke")) {
        if (dynamic_cast<CBBAfter*>(b) != nullptr && b->lifetime == 1.5) {
            EXPECT_EQ(b->update_group, 2u);
        }
    }
}

// A level flight (a sine of 0) flies 20 units in 1 s instead of an
// infinite distance; a ball thrown up flies its distance the same way.
TEST_F(EffectFireGround, LevelBurstFliesTwentyUnitsInOneSecond) {
    efEffect::CFireBurst* level =
        SpawnFireBurst(runtime, burst_request(9.0f, 0.0f, 0.0f, 0.0f), 0xC832C832u);
    EXPECT_EQ(level->ball->lifetime, 1.0);
    EXPECT_NEAR(level->ball->position_track.first[0] - level->ball->base.position[0], 20.0f, 1e-4);
    for (const float v : level->ball->position_track.first)
        EXPECT_TRUE(std::isfinite(v));
    // p1 0.25 with a negative request angle: -π/4 mirrored to
    // π - (-π/4) = 5π/4, down and to the left.
    efEffect::CFireBurst* mirrored =
        SpawnFireBurst(runtime, burst_request(9.0f, 0.25f, -1.0f, 0.0f), 0xC832C832u);
    EXPECT_NEAR(mirrored->angle, 5.0f * std::numbers::pi_v<float> / 4.0f, 1e-5);
    EXPECT_LT(mirrored->ball->position_track.first[0], mirrored->position[0]);
    EXPECT_LT(mirrored->ball->position_track.first[1], 9.0f);
}

// p1 -3 and angle 2: the step is -2, so the columns stand at x offsets 0,
// -3 and -6 times the scale, started 0.1 s apart; the flame ends at 1.0.
TEST_F(EffectFireGround, FlameOfMinusThreeStepsBackAndEndsAtOne) {
    auto* flame =
        new efEffect::CGroundFlame(runtime, flame_request(-3.0f, 2.0f, 1.5f), 0xC8C85032u, 0);
    EXPECT_EQ(flame->count, 3u);
    EXPECT_EQ(flame->step, -2.0f);
    EXPECT_EQ(flame->category, 5);
    step(0.0);
    std::vector<double> starts;
    double t = 0.0;
    while (alive(flame) && t < 3.0) {
        const std::size_t before = flame->columns.size();
        step(0.01);
        t += 0.01;
        if (alive(flame) && flame->columns.size() > before)
            starts.push_back(t);
    }
    EXPECT_NEAR(t, 1.0, 0.011);
    ASSERT_EQ(starts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(starts[i], 0.1 * static_cast<double>(i + 1), 0.011);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef064", u"ef064", u"ef064"}));
}

// The columns' x offsets, their sizes and pivot; the flames and wind puffs
// each column brings; strong columns are taller and end with "ef063".
TEST_F(EffectFireGround, ColumnsStandAlongTheStepAndGrowFromTheirFoot) {
    auto* flame =
        new efEffect::CGroundFlame(runtime, flame_request(-3.0f, 2.0f, 1.5f), 0xC8C85032u, 1);
    step(0.0);
    step(0.35);
    ASSERT_EQ(flame->columns.size(), 3u);
    const float xs[] = {2.0f, 2.0f - 3.0f * 1.5f, 2.0f - 6.0f * 1.5f};
    for (std::size_t i = 0; i < 3; ++i) {
        const CBillboard& column = *flame->columns[i];
        EXPECT_FLOAT_EQ(column.base.position[0], xs[i]);
        EXPECT_FLOAT_EQ(column.base.position[1], 0.3f);
        EXPECT_EQ(column.base.pivot[1], 1.0f);
        EXPECT_EQ(column.base.size[1], 0.0f);
        EXPECT_FLOAT_EQ(column.size_track.first[0], 1.2f * 1.5f);
        EXPECT_FLOAT_EQ(column.size_track.first[1], 1.2f * 1.5f * 1.5f);
        EXPECT_EQ(column.slot, -1) << "owned, not registered";
    }
    EXPECT_EQ(effects_of<efEffect::CFlame>().size(), 3u);
    EXPECT_EQ(keyed("wind_00").size(), 12u);
    EXPECT_EQ(sounds.back(), u"ef063");
}

// A column is full height at a quarter of its 0.8 s life and starts from
// nothing, pivoted at its foot.
TEST_F(EffectFireGround, ColumnIsFullAtAQuarterOfItsLife) {
    EXPECT_EQ(CurveRoot2Quarter(0.0), 0.0f);
    EXPECT_FLOAT_EQ(CurveRoot2Quarter(0.0625), 0.5f);
    EXPECT_EQ(CurveRoot2Quarter(0.25), 1.0f);
    EXPECT_EQ(CurveRoot2Quarter(0.9), 1.0f);
    auto* flame =
        new efEffect::CGroundFlame(runtime, flame_request(1.0f, 1.0f, 2.0f), 0xC8C85032u, 0);
    step(0.0);
    step(0.1);
    ASSERT_EQ(flame->columns.size(), 1u);
    CBillboard& column = *flame->columns[0];
    at(column, 0.05);
    EXPECT_LT(column.current.size[1], 3.0f);
    at(column, 0.2);
    EXPECT_FLOAT_EQ(column.current.size[1], 3.0f);
    EXPECT_FLOAT_EQ(column.current.size[0], 2.0f);
}

// A first parameter that truncates to 0 starts no column and ends at its
// first update (not some 4.3e8 s later); a huge one is held to 1000.
TEST_F(EffectFireGround, FlameOfNoColumnEndsAtItsFirstUpdate) {
    for (const float p1 : {0.0f, 0.9f, -0.5f, std::nanf("")}) {
        auto* flame =
            new efEffect::CGroundFlame(runtime, flame_request(p1, 1.0f, 1.0f), 0xC8C85032u, 0);
        EXPECT_EQ(flame->count, 0u) << p1;
        step(0.0);
        EXPECT_FALSE(alive(flame)) << p1;
    }
    efEffect::CGroundFlame huge(runtime, flame_request(1e9f, 1.0f, 1.0f), 0xC8C85032u, 0, 0);
    EXPECT_EQ(huge.count, 1000u);
}

// Time 0.1 to 0.2 in one update: floor(0.2 / 0.03) - floor(0.1 / 0.03) =
// 3 rising puffs; the flame ends at its life.
TEST_F(EffectFireGround, FlameFromATenthToTwoTenthsMakesThreePuffs) {
    const float at_point[3] = {0.0f, 0.3f, 0.0f};
    auto* flame = new efEffect::CFlame(runtime, 0.4, 0.4, 0.03, at_point, 1.5f, 3.0f, 0xC8C85032u);
    flame->time = 0.1;
    step(0.0);
    EXPECT_TRUE(fresh("smoke_00").empty());
    step(0.1);
    const std::vector<CBillboard*> puffs = fresh("smoke_00");
    ASSERT_EQ(puffs.size(), 3u);
    for (CBillboard* b : puffs) {
        EXPECT_EQ(b->category, 5);
        EXPECT_EQ(b->lifetime, 0.4);
        EXPECT_EQ(b->position_track.function, TrackBallistic);
        // Rising: 0.8 × rise / lifetime up, and more.
        EXPECT_FLOAT_EQ(b->position_track.first[1], 0.8f * 3.0f / 0.4f);
        EXPECT_GT(b->position_track.second[1], 0.0f);
    }
    // From 0.2: two further steps reach its life of 0.4.
    EXPECT_NEAR(run_out(flame, 0.1), 0.2, 1e-9);
}
