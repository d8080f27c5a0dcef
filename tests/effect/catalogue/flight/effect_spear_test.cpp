// The flying spear: its path through rise, hover and flight, its throw
// and impact, the burning spear's flames counted one step late, its draw;
// the volleys made of it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/flight/flight_fixture.h"
#include "effect/catalogue/flight/spears.h"
#include "effect/catalogue/shared/spawn_billboards.h"

using namespace tavrin::effect;

namespace effect_spear_test {

class Spear : public flight_testing::flight_test {
protected:
    static constexpr float kA[3] = {0.0f, 0.0f, 0.0f};
    static constexpr float kH[3] = {0.0f, 10.0f, 0.0f};
    static constexpr float kC[3] = {8.0f, 0.0f, 6.0f};

    efEffect::CFireSpear* make(double rise, double hover, double flight, float impact = 0.0f,
                               std::int32_t wakes = 0, double ignition = -1.0) {
        return new efEffect::CFireSpear(runtime, u"spear_n", kA, kH, kC, 5.0f, impact, wakes, rise,
                                        hover, flight, ignition);
    }

    static void expect_at(const float got[3], const float want[3], const char* what) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " " << i;
    }
};

// The path: up to the hover point over the rise, held, then to the target;
// the direction is from the hover point to the target.
TEST_F(Spear, PathRisesHoversAndFlies) {
    efEffect::CFireSpear* const spear = make(0.5, 0.5, 1.0);
    EXPECT_EQ(spear->category, 2);
    EXPECT_EQ(spear->riseEnd, 0.25f);
    EXPECT_EQ(spear->flightStart, 0.5f);
    float at[3];
    spear->PathPoint(0.25, at);
    const float half_rise[3] = {0.0f, 5.0f, 0.0f};
    expect_at(at, half_rise, "half the rise");
    spear->PathPoint(0.75, at);
    expect_at(at, kH, "hovering");
    spear->PathPoint(1.5, at);
    const float half_flight[3] = {4.0f, 5.0f, 3.0f};
    expect_at(at, half_flight, "half the flight");
    spear->PathPoint(9.0, at);
    expect_at(at, kC, "past the end");
    const float n = std::sqrt(8.0f * 8.0f + 10.0f * 10.0f + 6.0f * 6.0f);
    EXPECT_NEAR(spear->direction[0], 8.0f / n, 1e-6f);
    EXPECT_NEAR(spear->direction[1], -10.0f / n, 1e-6f);
    // The sprite is the spear's own: never registered, a strip along the
    // direction, fading in over the rise.
    ASSERT_NE(spear->sprite, nullptr);
    EXPECT_EQ(spear->sprite->slot, -1);
    EXPECT_EQ(spear->sprite->face_camera, 1);
    EXPECT_EQ(spear->sprite->mode, 0);
    EXPECT_EQ(spear->sprite->base.size[0], 0.14432989f * 5.0f);
    EXPECT_EQ(spear->sprite->alpha_track.first[0], 0.25f);
    EXPECT_EQ(spear->sprite->alpha_track.second[0], 0.99f);
    EXPECT_EQ(spear->sprite->sprite.count, 8u);
    EXPECT_EQ(texture_key(*spear->sprite), "spear_n");
}

// Hover 0: the rise ends where the flight starts.
TEST_F(Spear, NoHoverGoesStraightFromTheRiseIntoTheFlight) {
    efEffect::CFireSpear* const spear = make(0.5, 0.0, 0.5);
    EXPECT_EQ(spear->riseEnd, spear->flightStart);
    float at[3];
    spear->PathPoint(0.5, at);
    expect_at(at, kH, "at the turn");
    spear->PathPoint(0.4999, at);
    EXPECT_GT(at[1], 9.9f);
    spear->PathPoint(0.75, at);
    const float half_flight[3] = {4.0f, 5.0f, 3.0f};
    expect_at(at, half_flight, "half the flight");
}

// Mended: no flight (1 - flight start = 0) and no time at all gave 0/0;
// the spear is at its target, never NaN.
TEST_F(Spear, NoFlightOrNoTimeLandsOnTheTarget) {
    for (const auto& [rise, hover, flight] :
         {std::tuple{0.5, 0.5, 0.0}, std::tuple{0.0, 0.0, 0.0}}) {
        efEffect::CFireSpear* const spear = make(rise, hover, flight, 1.0f, 1);
        float at[3];
        spear->PathPoint(rise + hover, at);
        expect_at(at, kC, "at the end");
        spear->PathPoint(5.0, at);
        expect_at(at, kC, "after");
        step(0.0);
        step(0.1);
        step(1.0);
        EXPECT_FALSE(alive(spear));
        for (CBillboard* b : all_billboards())
            EXPECT_TRUE(finite(b->base));
        ClearAllEffects(runtime);
    }
}

// One step over the throw and the end: the throw's sounds, the impact and
// the end, all in that step.
TEST_F(Spear, OneStepOverThrowAndEndThrowsImpactsAndEnds) {
    efEffect::CFireSpear* const spear = make(0.5, 0.5, 0.25, 2.0f, 1);
    step(0.0);
    step(0.5);
    EXPECT_EQ(heard(u"ef037"), 0);
    step(1.0);
    EXPECT_FALSE(alive(spear));
    EXPECT_EQ(heard(u"ef044"), 1);
    EXPECT_EQ(heard(u"ef037"), 1);
    EXPECT_EQ(heard(u"sb020"), 1);
    EXPECT_EQ(keyed("circle_04").size(), 1u) << "one wake's glow";
}

// Impact size 0: no impact and no impact sound; wake count 0: no "ef044".
TEST_F(Spear, NoImpactSizeNoImpact) {
    efEffect::CFireSpear* const spear = make(0.2, 0.2, 0.2, 0.0f, 0);
    step(0.0);
    step(1.0);
    EXPECT_FALSE(alive(spear));
    EXPECT_EQ(heard(u"ef037"), 1);
    EXPECT_EQ(heard(u"ef044"), 0);
    EXPECT_EQ(heard(u"sb020"), 0);
    EXPECT_TRUE(keyed("circle_04").empty());
    efEffect::CFireSpear* const burning = make(0.2, 0.2, 0.2, 0.0f, 0, 0.1);
    step(0.0);
    step(1.0);
    EXPECT_FALSE(alive(burning));
    EXPECT_EQ(heard(u"ef704"), 0);
    EXPECT_TRUE(effects_of<efEffect::CFire>().empty());
}

// Wake count 3: three wakes made at the throw, started 0, 0.1 and 0.2 s
// after it.
TEST_F(Spear, ThreeWakesStartATenthOfASecondApart) {
    // The glows' manager steps before the spear, so the wakes keep their
    // delays through the step that makes them.
    SpawnBillboard(runtime, u"ball_02", kA, 100.0, 1.0f, 0xFFFFFFFFu, 5);
    make(0.5, 0.5, 0.25, 0.0f, 3);
    step(0.0);
    step(0.9);
    EXPECT_TRUE(keyed("circle_04").empty());
    step(0.2);
    const auto glows = primitives("circle_04");
    ASSERT_EQ(glows.size(), 3u);
    std::vector<double> times;
    for (CPrimitive* g : glows) {
        times.push_back(g->time);
        EXPECT_EQ(g->depth_test, 0);
        EXPECT_EQ(g->mode, 1) << "along the direction";
    }
    std::sort(times.begin(), times.end());
    EXPECT_EQ(times, (std::vector<double>{-0.2, -0.1, 0.0}));
    EXPECT_EQ(primitives("wind_00").size(), 15u);
    EXPECT_EQ(heard(u"ef044"), 1);
}

// A burning spear: its ignition sounds once, its flames eight at a time,
// per 0.15 s before the throw counted one step late, per 0.025 s after;
// its impact a fire.
TEST_F(Spear, BurningSpearTrailsFlamesOneStepLate) {
    // Updated by hand, with no manager stepping between, so the flames of
    // long steps (whose start ages pass their lives) are all counted.
    efEffect::CFireSpear* const spear = make(0.5, 0.5, 0.25, 3.0f, 0, 0.0);
    spear->time = 0.0;
    EXPECT_TRUE(spear->Update(0.0));
    spear->time = 0.3;
    EXPECT_TRUE(spear->Update(0.3));  // (-0.3, 0]: none (a negative quotient counts 0)
    EXPECT_TRUE(keyed("smoke_00").empty());
    spear->time = 0.6;
    EXPECT_TRUE(spear->Update(0.3));  // the step before, (0, 0.3]: 0.15 and 0.3
    EXPECT_EQ(keyed("smoke_00").size(), 2u * 8u);
    spear->time = 1.05;
    EXPECT_TRUE(spear->Update(0.45));  // in flight, (0.15, 0.6] by 0.025
    const auto flames = keyed("smoke_00");
    EXPECT_EQ(flames.size(), (2u + 18u) * 8u);
    // Each flame is as old as the time since its moment: the moments run
    // from the step's start by the period, 0.6 .. 1.025.
    double oldest = 0.0;
    double youngest = 1.0;
    for (const CBillboard* f : flames) {
        oldest = std::max(oldest, f->time);
        youngest = std::min(youngest, f->time);
    }
    EXPECT_NEAR(oldest, 1.05 - 0.6, 1e-9);
    EXPECT_NEAR(youngest, 1.05 - 1.025, 1e-9);
    spear->time = 1.35;
    EXPECT_FALSE(spear->Update(0.3));
    EXPECT_EQ(effects_of<efEffect::CFire>().size(), 1u);
    EXPECT_EQ(heard(u"ef703"), 1);
    EXPECT_EQ(heard(u"ef704"), 1);
    EXPECT_EQ(heard(u"ef037"), 1);
    delete spear;
}

// The ignition sounds come in the step that reaches the ignition time.
TEST_F(Spear, IgnitionSoundsAtTheIgnitionTime) {
    make(0.5, 0.5, 0.25, 0.0f, 0, 0.4);
    step(0.0);
    step(0.3);
    EXPECT_EQ(heard(u"ef063"), 0);
    EXPECT_TRUE(keyed("smoke_00").empty()) << "no flames before the ignition";
    step(0.2);
    EXPECT_EQ(heard(u"ef063"), 1);
    EXPECT_EQ(heard(u"ef064"), 1);
    step(0.2);
    EXPECT_EQ(heard(u"ef063"), 1);
}

// The draw: lighting read and off, the world transform the identity, the
// sprite, lighting restored.
TEST_F(Spear, DrawsItsSpriteWithLightingOffAndTheIdentityWorld) {
    gfx::Device* const d = g_D3DApplication->device;
    d->SetRenderState(D3DRS_LIGHTING, 1);
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 3.0f, 4.0f, 5.0f);
    D3D_SetTransform(D3DTS_WORLD, &moved);
    efEffect::CFireSpear* const spear = make(0.5, 0.5, 0.25);
    step(0.0);
    step(0.5);
    recorder_.ClearCalls();
    EXPECT_TRUE(spear->Draw());
    const std::vector<std::string> golden{"GetRenderState(137)", "SetRenderState(137, 0)", "world",
                                          "draw", "SetRenderState(137, 1)"};
    EXPECT_EQ(lighting_calls(), golden);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&g_D3DApplication->world));
}

// Zero vectors stay zero: a target above the caster, a caster on its
// target.
TEST_F(Spear, ZeroDirectionsGiveFinitePaths) {
    const float caster[3] = {1.0f, 0.0f, 1.0f};
    const float above[3] = {1.0f, 5.0f, 1.0f};
    SpawnFlameSpearFan(runtime, caster, above, 2.0f);
    SpawnThrownSpear(runtime, u"spear_n", caster, above);
    SpawnBladeStorm(runtime, caster, caster, 2.0f);
    const auto spears = effects_of<efEffect::CFireSpear>();
    ASSERT_EQ(spears.size(), 9u + 1u + 60u);
    for (efEffect::CFireSpear* s : spears) {
        EXPECT_TRUE(finite3(s->hover));
        EXPECT_TRUE(finite3(s->direction));
    }
    for (int i = 0; i < 40; ++i)
        step(i == 0 ? 0.0 : 0.1);
    for (CBillboard* b : all_billboards())
        EXPECT_TRUE(finite(b->base) && finite(b->current));
}

// The rain and the storm: odd weapons are swords without impact or wake,
// even ones spears with both; each 0.01 s after the one before.
TEST_F(Spear, OddWeaponsOfRainAndStormHaveNoImpactNorWake) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    const float t[3] = {10.0f, 0.0f, 0.0f};
    SpawnSpearRain(runtime, p, 2.0f);
    SpawnBladeStorm(runtime, p, t, 3.0f);
    const auto spears = effects_of<efEffect::CFireSpear>();
    ASSERT_EQ(spears.size(), 90u);
    for (std::size_t i = 0; i < spears.size(); ++i) {
        const std::size_t k = i < 30 ? i : i - 30;
        const efEffect::CFireSpear* s = spears[i];
        const bool even = k % 2 == 0;
        EXPECT_EQ(s->impactSize, even ? (i < 30 ? 2.0f : 3.0f) : 0.0f) << i;
        EXPECT_EQ(s->wakeCount, even ? 1 : 0) << i;
        EXPECT_EQ(texture_key(*s->sprite), even ? "spear_n" : "sword_n") << i;
        EXPECT_NEAR(s->time, -0.01 * static_cast<double>(k), 1e-12) << i;
    }
    // The rain falls from 13 above the point onto a disc of radius 14.
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(spears[i]->start[1], 13.0f);
        EXPECT_EQ(spears[i]->target[1], 0.0f);
        const float r = std::hypot(spears[i]->target[0], spears[i]->target[2]);
        EXPECT_GE(r, 1.0f - 1e-5f);
        EXPECT_LE(r, 14.0f + 1e-4f);
    }
}

TEST_F(Spear, NumbersAreWired) {
    struct row_t {
        std::int32_t number;
        std::size_t spears;
    };
    for (const row_t& row : {row_t{436, 1}, row_t{438, 30}, row_t{439, 9}, row_t{440, 60},
                             row_t{448, 1}, row_t{449, 1}}) {
        ClearAllEffects(runtime);
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number, 1.0f));
        EXPECT_FALSE(handle) << row.number;
        EXPECT_EQ(effects_of<efEffect::CFireSpear>().size(), row.spears) << row.number;
    }
    ClearAllEffects(runtime);
    (void)SpawnEffect(runtime, request_of(436, 1.0f));
    const auto wake = effects_of<efEffect::CFireSpear>();
    ASSERT_EQ(wake.size(), 1u);
    EXPECT_EQ(wake[0]->wakeCount, 3);
    EXPECT_EQ(wake[0]->totalTime, 1.25);
    EXPECT_FALSE(wake[0]->burning);
    EXPECT_EQ(texture_key(*wake[0]->sprite), "spear_p");
    EXPECT_GE(wake[0]->hover[1], 2.0f + 4.5f - 1e-5f);
    EXPECT_LE(wake[0]->hover[1], 2.0f + 6.5f + 1e-5f);
}

// The charging aura: streaks, glows, cylinders and ten wind swirls, p1
// above the point.
TEST_F(Spear, PowerChargeRaisesItsGlowsByTheHeight) {
    EffectRequest request = request_of(444, 1.0f);
    request.set_param1(3.0f);
    (void)SpawnEffect(runtime, request);
    const auto glows = primitives("circle_11");
    ASSERT_EQ(glows.size(), 3u);
    for (CPrimitive* g : glows)
        EXPECT_EQ(g->base.position[1], 5.0f);
    EXPECT_EQ(primitives("circle_04").size(), 2u);
    EXPECT_EQ(primitives("wind_00").size(), 10u);
    EXPECT_EQ(heard(u"ef908"), 1);
    // Mended: a NaN or infinite height is read as 0.
    for (const float bad : {NAN, INFINITY}) {
        ClearAllEffects(runtime);
        request.set_param1(bad);
        (void)SpawnEffect(runtime, request);
        for (CBillboard* b : all_billboards())
            EXPECT_TRUE(finite(b->base));
        for (CPrimitive* g : primitives("circle_11"))
            EXPECT_EQ(g->base.position[1], 2.0f);
    }
}

}  // namespace effect_spear_test
