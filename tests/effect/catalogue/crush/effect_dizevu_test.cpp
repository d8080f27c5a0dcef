// The ice bomb (212): its closing rings, the pulse at 0.2 L, the fragments
// and the seven crystals at 0.3 L with their start times, tilts, sizes and
// common end, and the fragments' embers.

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/crush/crush_fixture.h"
#include "effect/catalogue/crush/dizevu.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/shared/ramp_curves.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/tracks.h"

namespace effect_dizevu_test {

using tavrin::effect::CBillboard;
using tavrin::effect::CPrimitive;
using tavrin::effect::efEffect::CCrushIce;
using tavrin::effect::efEffect::CDizevuBomb;
using tavrin::effect::efEffect::CDizevuBombFire;

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
constexpr double kDt = 1.0 / 60.0;

class EffectDizevu : public crush_testing::crush_test {
protected:
    void SetUp() override {
        crush_test::SetUp();
        WriteFile("bmp/effect/s_ring0.png",
                  image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }
    // 212 at kAt with scale 1.
    void spawn_212() {
        tavrin::effect::EffectRequest request;
        request.number = 212;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kAt[i];
        request.scale[0] = 1.0f;
        EXPECT_FALSE(tavrin::effect::SpawnEffect(runtime, request));
    }
    // One frame of `dt`; the clock counts the time since the spawn.
    void frame(double dt) {
        step(dt);
        clock += dt;
    }
    double clock = 0.0;
};

// Three "s_ring0" rings 6 r out at π/3, -π/3 and π, 0.1 above the point,
// sliding into it within the first fifth of L while turning blue between
// 0.2 and 0.5 of it.
TEST_F(EffectDizevu, RingsCloseInOnThePoint) {
    new CDizevuBomb(runtime, kAt, 2.0f, 3.0);
    const std::vector<CPrimitive*> rings = primitives("s_ring0");
    ASSERT_EQ(rings.size(), 3u);
    const float angles[3] = {1.0471976f, -1.0471976f, 3.1415927f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CPrimitive* const ring = rings[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(ring->base.position[0], 1.0f + 12.0f * std::cos(angles[i]));
        EXPECT_FLOAT_EQ(ring->base.position[1], 2.1f);
        EXPECT_FLOAT_EQ(ring->base.position[2], 3.0f + 12.0f * std::sin(angles[i]));
        EXPECT_EQ(ring->base.size[0], 2.0f);
        EXPECT_EQ(ring->base.colour, 0x8C141450u);
        EXPECT_EQ(ring->lifetime, 3.0);
        EXPECT_EQ(ring->mode, 0);
        EXPECT_EQ(ring->face_camera, 0);
        EXPECT_EQ(ring->axis[1], 1.0f);
        EXPECT_EQ(ring->position_track.argument,
                  tavrin::effect::track_argument_t(
                      tavrin::effect::curve_t(tavrin::effect::CurveSqrtRamp)));
        EXPECT_FLOAT_EQ(ring->position_track.first[1], 2.1f);
        EXPECT_EQ(ring->rotation_track.first[0], 0.21991149f);
        EXPECT_EQ(ring->colour_track.function, &tavrin::effect::TrackLerpColor);
        EXPECT_EQ(ring->colour_track.argument,
                  tavrin::effect::track_argument_t(
                      tavrin::effect::curve_t(tavrin::effect::CurveDelayedRamp)));
        EXPECT_EQ(ring->colour_track.first[0], 80.0f / 255.0f);
        EXPECT_EQ(ring->colour_track.first[2], 200.0f / 255.0f);
        EXPECT_EQ(ring->alpha_track.first[0], 0.2f);
        EXPECT_EQ(ring->alpha_track.second[0], 0.9f);
    }
}

// 212: the aria four above the point and the bomb (r 17, L 3); the pulse
// ring at 0.6 s; at 0.9 s 32 fragments, seven crystals and three sounds,
// and the bomb ends.
TEST_F(EffectDizevu, PulseAtTwoTenthsAndCrystalsAtThreeTenths) {
    spawn_212();
    ASSERT_EQ(effects_of<tavrin::effect::efEffect::CAria>().size(), 1u);
    const std::vector<CDizevuBomb*> bombs = effects_of<CDizevuBomb>();
    ASSERT_EQ(bombs.size(), 1u);
    CDizevuBomb* const bomb = bombs[0];
    EXPECT_EQ(bomb->size, 17.0f);
    EXPECT_EQ(bomb->lifetime, 3.0);
    frame(0.0);
    while (bomb->time + kDt < 0.6)
        frame(kDt);
    EXPECT_EQ(primitives("s_ring0").size(), 3u);
    frame(kDt);
    ASSERT_GE(bomb->time, 0.6);
    const std::vector<CPrimitive*> rings = primitives("s_ring0");
    ASSERT_EQ(rings.size(), 4u);
    EXPECT_EQ(rings[3]->base.colour, 0x64141450u);
    EXPECT_EQ(rings[3]->lifetime, 0.7);
    EXPECT_EQ(rings[3]->size_track.first[0], 1.8f * 17.0f);

    sounds.clear();
    while (bomb->time + kDt < 0.9)
        frame(kDt);
    EXPECT_TRUE(effects_of<CCrushIce>().empty());
    frame(kDt);
    EXPECT_FALSE(alive(bomb));
    EXPECT_EQ(effects_of<CDizevuBombFire>().size(), 32u);
    EXPECT_EQ(effects_of<CCrushIce>().size(), 7u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef063", u"ef064", u"ef077"}));
}

// The crystals of the table: start delays 0.30 .. 0.82 L, lifetimes L less
// the delay, sizes 0.4 r and 0.6 r for the last (the centre); the centre
// stands straight up, the others 0.5 r from the centre leaning outward.
TEST_F(EffectDizevu, CrystalsFollowTheTable) {
    auto* const bomb = new CDizevuBomb(runtime, kAt, 17.0f, 3.0);
    step(0.0);
    step(0.95);
    ASSERT_FALSE(alive(bomb));
    const std::vector<CCrushIce*> crystals = effects_of<CCrushIce>();
    ASSERT_EQ(crystals.size(), 7u);
    const double delays[7] = {0.30, 0.36, 0.42, 0.48, 0.54, 0.62, 0.82};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        const CCrushIce* const c = crystals[static_cast<std::size_t>(k)];
        EXPECT_EQ(c->lifetime, 3.0 - delays[k] * 3.0);
        EXPECT_EQ(c->time, -(delays[k] * 3.0));
        EXPECT_EQ(c->last, k == 6);
        EXPECT_FLOAT_EQ(c->size, k == 6 ? 10.2f : 6.8f);
        const float dx = c->position[0] - kAt[0];
        const float dz = c->position[2] - kAt[2];
        EXPECT_EQ(c->position[1], kAt[1]);
        if (k == 6) {
            EXPECT_EQ(c->tilt[0], 0.0f);
            EXPECT_EQ(c->tilt[1], 1.0f);
            EXPECT_EQ(c->tilt[2], 0.0f);
            EXPECT_EQ(dx, 0.0f);
            EXPECT_EQ(dz, 0.0f);
            continue;
        }
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 8.5f, 1e-4f);
        EXPECT_NEAR(c->tilt[0] * c->tilt[0] + c->tilt[1] * c->tilt[1] + c->tilt[2] * c->tilt[2],
                    1.0f, 1e-6f);
        EXPECT_NEAR(c->tilt[1], 2.0f / std::sqrt(5.0f), 1e-6f);
        // Horizontally the tilt runs the way of the line from the centre.
        EXPECT_NEAR(c->tilt[0] * dz, c->tilt[2] * dx, 1e-4f);
        EXPECT_GE(c->tilt[0] * dx + c->tilt[2] * dz, 0.0f);
    }
}

// At 1/60 s from 212: each crystal starts its delay × L after the step at
// 0.9 s that made it, so they come up at 1.8, 1.98, 2.16, 2.34, 2.52, 2.76
// and 3.36 s, and all end L after that step, at 3.9 s; the last plays
// "ef095", "ef376", "ef806" and "ef803" as it ends.
TEST_F(EffectDizevu, CrystalsComeUpInTurnAndEndTogether) {
    spawn_212();
    frame(0.0);
    while (effects_of<CCrushIce>().empty())
        frame(kDt);
    const std::vector<CCrushIce*> crystals = effects_of<CCrushIce>();
    ASSERT_EQ(crystals.size(), 7u);
    const double appear[7] = {1.8, 1.98, 2.16, 2.34, 2.52, 2.76, 3.36};
    std::map<const CCrushIce*, double> built;
    std::map<const CCrushIce*, double> ended;
    std::size_t before_end = 0;
    while (ended.size() < 7 && clock < 5.0) {
        for (const CCrushIce* c : crystals) {
            if (ended.count(c) != 0)
                continue;
            if (!alive(c))
                ended[c] = clock;
            else if (c->built != 0 && built.count(c) == 0)
                built[c] = clock;
        }
        if (clock < 3.85)
            before_end = sounds.size();
        frame(kDt);
    }
    ASSERT_EQ(ended.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        const CCrushIce* const c = crystals[static_cast<std::size_t>(k)];
        ASSERT_EQ(built.count(c), 1u);
        // The crystal comes up in the first step past a 0.01 s boundary
        // after its start; the runtime gives that start a step of no time.
        EXPECT_GE(built[c], appear[k] - 1e-9);
        EXPECT_LE(built[c], appear[k] + 3.0 * kDt);
        EXPECT_GE(ended[c], 3.9 - 1e-9);
        EXPECT_LE(ended[c], 3.9 + 3.0 * kDt);
    }
    const std::vector<std::u16string> closing(
        sounds.begin() + static_cast<std::ptrdiff_t>(before_end), sounds.end());
    EXPECT_EQ(closing, (std::vector<std::u16string>{u"ef095", u"ef376", u"ef806", u"ef803"}));
}

// A fragment throws an ember of its colour per 0.05 s boundary while its
// step began within its lifetime, and ends at its lifetime; odd fragments
// are 0xC83232C8, even ones 0xC85032C8.
TEST_F(EffectDizevu, FragmentsTrailEmbers) {
    auto* const fire = new CDizevuBombFire(runtime);
    fire->lifetime = 0.3;
    fire->position[1] = 1.0f;
    fire->size = 1.7f;
    fire->emberColour = 0xC83232C8u;
    step(0.0);
    EXPECT_TRUE(keyed("ball_02").empty());
    step(0.12);
    EXPECT_EQ(keyed("ball_02").size(), 2u);
    step(0.2);
    EXPECT_FALSE(alive(fire));
    EXPECT_EQ(keyed("ball_02").size(), 6u);
    for (const CBillboard* ember : keyed("ball_02"))
        EXPECT_EQ(ember->base.colour & 0x00FFFFFFu, 0x3232C8u);

    auto* const bomb = new CDizevuBomb(runtime, kAt, 17.0f, 3.0);
    step(0.0);
    step(0.95);
    ASSERT_FALSE(alive(bomb));
    const std::vector<CDizevuBombFire*> fires = effects_of<CDizevuBombFire>();
    ASSERT_EQ(fires.size(), 32u);
    for (std::size_t n = 0; n < fires.size(); ++n) {
        SCOPED_TRACE(n);
        const std::size_t i = n / 2;
        EXPECT_EQ(fires[n]->emberColour, i % 2 == 1 ? 0xC83232C8u : 0xC85032C8u);
        EXPECT_GE(fires[n]->lifetime, 0.9);
        EXPECT_LT(fires[n]->lifetime, 2.1);
        EXPECT_EQ(fires[n]->secondDuration, 1.0);
        EXPECT_FLOAT_EQ(fires[n]->size, 1.7f);
        const float dx = fires[n]->position[0] - kAt[0];
        const float dz = fires[n]->position[2] - kAt[2];
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), n % 2 == 0 ? 17.0f : 8.5f, 1e-4f);
    }
}

}  // namespace effect_dizevu_test
