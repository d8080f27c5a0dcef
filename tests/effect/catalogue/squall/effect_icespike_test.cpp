// The ice spike burst and the ice tower: the star of nine crystals at any
// size, their tilt and turn, what each crystal brings with it, what is
// still made when a mesh cannot be built, the sounds, and the tower's
// levels.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/squall/squall_fixture.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/tracks.h"

namespace effect_icespike_test {

using tavrin::effect::CBillboard;
using tavrin::effect::CEffectModel;
using tavrin::effect::SpawnIceSpikeBurst;
using tavrin::effect::SpawnIceTower;

constexpr float kAt[3] = {2.0f, 1.0f, -3.0f};
constexpr float kPi = 3.1415927f;

// The offsets of the star, in the order the crystals are made.
std::vector<std::array<float, 3>> offsets(float b) {
    const float h = 0.5f * b;
    return {{0, 0, 0},  {0, 0, b},  {0, 0, -b},  {b, 0, 0}, {-b, 0, 0},
            {h, 0, -h}, {-h, 0, h}, {-h, 0, -h}, {h, 0, h}};
}

class EffectIceSpike : public squall_testing::squall_test {};

// With spread 4 the outer crystals stand 4 units out along the axes (2 each
// way on the diagonals) whatever the size; crystal i lives 0.8 - 0.01 i s,
// grows to (z, 24 s, z) from its width z in (0.9 .. 1.1) × 4 s, and
// shatters with the strength trunc(17 s).
TEST_F(EffectIceSpike, TheStarKeepsItsSpreadAtAnySize) {
    for (const float s : {0.25f, 0.6f, 1.0f, 3.0f}) {
        SCOPED_TRACE(s);
        tavrin::effect::ClearAllEffects(runtime);
        EXPECT_EQ(SpawnIceSpikeBurst(runtime, kAt, s, 0.0f, 0.0f, 1.0f, 4.0f, 0.0), 0.8);
        const std::vector<CEffectModel*> crystals = models();
        ASSERT_EQ(crystals.size(), 9u);
        const auto star = offsets(4.0f);
        for (std::size_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            const CEffectModel& c = *crystals[i];
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(c.base.position[k], kAt[k] + star[i][k]);
            EXPECT_EQ(c.lifetime, 0.8 - 0.01 * static_cast<double>(i));
            const float z = c.base.scale[0];
            EXPECT_GE(z, 0.9f * 4.0f * s * 0.9999f);
            EXPECT_LE(z, 1.1f * 4.0f * s * 1.0001f);
            EXPECT_EQ(c.scale_track.first[0], z);
            EXPECT_EQ(c.scale_track.first[1], 24.0f * s);
            EXPECT_EQ(c.scale_track.first[2], z);
            EXPECT_EQ(c.scale_track.argument,
                      tavrin::effect::track_argument_t(
                          tavrin::effect::curve_t(tavrin::effect::CurveRoot2ThreeTwentieths)));
            EXPECT_EQ(c.end_hook, &tavrin::effect::ShatterIceSpike);
            EXPECT_EQ(c.end_hook_word, static_cast<std::uint32_t>(17.0f * s));
            EXPECT_TRUE(c.model.segments == 3u || c.model.segments == 4u);
            EXPECT_EQ(c.model.rings, 2u);
            EXPECT_EQ(texture_key(c.texture.get()), "ice_00");
            EXPECT_EQ(c.base.first_colour, 0x006464C8u);
            EXPECT_EQ(c.base.last_colour, 0x006464C8u);
            EXPECT_EQ(c.turn_to_axis, 1);
            EXPECT_EQ(c.uv_track.function, &tavrin::effect::TrackLerpRect);
            EXPECT_LT(c.uv_track.first[0], 0.1f);
            EXPECT_GE(c.uv_track.first[1], 0.1f);
            EXPECT_LT(c.uv_track.first[1], 0.3f);
        }
    }
}

// Each axis is the unit vector of tilt × offset + (0, 14, 0); a turn of 0
// leaves it, π/4 turns its ground part by 45 degrees and keeps its height.
TEST_F(EffectIceSpike, TurnAndTiltSetTheAxes) {
    const float tilt = 2.5f;
    const auto star = offsets(4.0f);
    SpawnIceSpikeBurst(runtime, kAt, 1.0f, 0.0f, 0.0f, tilt, 4.0f, 0.0);
    const std::vector<CEffectModel*> straight = models();
    ASSERT_EQ(straight.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const float raw[3] = {tilt * star[i][0], tilt * star[i][1] + 14.0f, tilt * star[i][2]};
        const float length = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(straight[i]->axis[k], raw[k] / length, 1e-6f);
    }
    std::vector<std::array<float, 3>> before;
    for (const CEffectModel* m : straight)
        before.push_back({m->axis[0], m->axis[1], m->axis[2]});

    tavrin::effect::ClearAllEffects(runtime);
    SpawnIceSpikeBurst(runtime, kAt, 1.0f, 0.0f, kPi / 4.0f, tilt, 4.0f, 0.0);
    const std::vector<CEffectModel*> turned = models();
    ASSERT_EQ(turned.size(), 9u);
    EXPECT_NEAR(turned[0]->axis[1], 1.0f, 1e-6f);
    for (std::size_t i = 1; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(turned[i]->axis[1], before[i][1], 1e-6f);
        const float was = std::atan2(before[i][0], before[i][2]);
        const float now = std::atan2(turned[i]->axis[0], turned[i]->axis[2]);
        float turn = now - was;
        if (turn < -kPi)
            turn += 2.0f * kPi;
        EXPECT_NEAR(turn, kPi / 4.0f, 1e-5f);
        // The crystals themselves stay where they were.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(turned[i]->base.position[k], kAt[k] + star[i][k]);
    }
}

// Per crystal: a "ball_02" glow of 1.2 z and two glints of 0.8 z in their
// colours somewhere up its height, drawn over the scene; a cross flash; and
// with wind two pairs of white wind puffs in category 2. Everything waits
// out the delay; two sounds at the delay and two 0.8 s after it.
TEST_F(EffectIceSpike, EachCrystalBringsGlowsFlashAndWind) {
    const double d = 0.25;
    SpawnIceSpikeBurst(runtime, kAt, 0.5f, 0.9f, 0.0f, 1.0f, 4.0f, d);
    const std::vector<CEffectModel*> crystals = models();
    ASSERT_EQ(crystals.size(), 9u);
    for (const CEffectModel* c : crystals)
        EXPECT_EQ(c->time, -d);

    const std::vector<CBillboard*> glows = keyed("ball_02");
    ASSERT_EQ(glows.size(), 27u);
    const std::uint32_t colours[3] = {0x406464C8u, 0xA0643296u, 0xA03232C8u};
    for (std::size_t i = 0; i < glows.size(); ++i) {
        SCOPED_TRACE(i);
        const CBillboard& g = *glows[i];
        const CEffectModel& c = *crystals[i / 3];
        EXPECT_EQ(g.base.colour, colours[i % 3]);
        EXPECT_EQ(g.base.size[0], (i % 3 == 0 ? 1.2f : 0.8f) * c.base.scale[0]);
        EXPECT_EQ(g.lifetime, c.lifetime);
        EXPECT_EQ(g.time, -d);
        EXPECT_EQ(g.depth_test, 0);
        EXPECT_EQ(g.base.position[0], c.base.position[0]);
        EXPECT_EQ(g.base.position[2], c.base.position[2]);
        EXPECT_GE(g.base.position[1], c.base.position[1]);
        EXPECT_LE(g.base.position[1], c.base.position[1] + 24.0f * 0.5f);
        if (i % 3 == 0) {
            EXPECT_EQ(g.base.position[1], c.base.position[1]);
        }
    }
    EXPECT_EQ(keyed("cross_01").size(), 9u);
    const auto puffs = primitives("wind_00");
    ASSERT_EQ(puffs.size(), 36u);
    for (const auto* puff : puffs) {
        EXPECT_EQ(puff->base.colour, 0xC8FFFFFFu);
        EXPECT_EQ(puff->category, 2);
        EXPECT_EQ(puff->time, -d);
    }
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(waiting_sounds(),
              (std::vector<std::pair<std::u16string, double>>{
                  {u"ef376", d}, {u"ef051", d}, {u"ef095", d + 0.8}, {u"ef376", d + 0.8}}));
}

// No wind (0 or below) makes no puffs; without a delay the first two
// sounds play at once.
TEST_F(EffectIceSpike, NoWindNoPuffs) {
    for (const float w : {0.0f, -1.0f}) {
        tavrin::effect::ClearAllEffects(runtime);
        sounds.clear();
        SpawnIceSpikeBurst(runtime, kAt, 1.0f, w, 0.0f, 1.0f, 4.0f, 0.0);
        EXPECT_TRUE(primitives("wind_00").empty()) << w;
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef376", u"ef051"}));
    }
}

// A crystal whose mesh cannot be built is deleted; its glows, glints,
// flash and wind are still made and the sounds still play.
TEST_F(EffectIceSpike, WithoutMeshesTheRestIsStillMade) {
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    SpawnIceSpikeBurst(runtime, kAt, 1.0f, 0.9f, 0.0f, 1.0f, 4.0f, 0.0);
    recorder_.ClearFailures();
    EXPECT_TRUE(models().empty());
    EXPECT_EQ(keyed("ball_02").size(), 27u);
    EXPECT_EQ(keyed("cross_01").size(), 9u);
    EXPECT_EQ(primitives("wind_00").size(), 36u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef376", u"ef051"}));
    EXPECT_EQ(waiting_sounds().size(), 2u);
}

// A crystal runs out at its lifetime and shatters into fragments.
TEST_F(EffectIceSpike, CrystalsEndAndShatter) {
    SpawnIceSpikeBurst(runtime, kAt, 1.0f, 0.0f, 0.0f, 1.0f, 4.0f, 0.0);
    const std::vector<CEffectModel*> crystals = models();
    ASSERT_EQ(crystals.size(), 9u);
    run_out(crystals[0], 1.0 / 60.0);
    EXPECT_TRUE(models().empty());
}

// The tower: five bursts 4 units apart whatever the scale, level i 0.1 i
// s after the delay; the bottom one of 0.75 s size (tilted 2.5), the others
// of 0.5 s, all turned by π/4 with spread 4; two rounds of four wind puffs
// per level, the second 0.1 s later; "ef806" and "ef803" 0.8 s after the
// delay.
TEST_F(EffectIceSpike, TheTowerStacksFiveLevels) {
    for (const float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        tavrin::effect::ClearAllEffects(runtime);
        const double d = 0.5;
        SpawnIceTower(runtime, kAt, s, d);
        const std::vector<CEffectModel*> crystals = models();
        ASSERT_EQ(crystals.size(), 45u);
        for (std::size_t level = 0; level < 5; ++level) {
            SCOPED_TRACE(level);
            const CEffectModel& centre = *crystals[level * 9];
            EXPECT_EQ(centre.base.position[0], kAt[0]);
            EXPECT_EQ(centre.base.position[1], kAt[1] + 4.0f * static_cast<float>(level));
            EXPECT_EQ(centre.base.position[2], kAt[2]);
            EXPECT_EQ(centre.time, -(d + 0.1 * static_cast<double>(level)));
            const float size = (level == 0 ? 1.5f : 1.0f) * 0.5f * s;
            EXPECT_EQ(centre.scale_track.first[1], 24.0f * size);
            // The first outer crystal along +z, tilted by the level's
            // factor and turned by π/4.
            const CEffectModel& outer = *crystals[level * 9 + 1];
            EXPECT_EQ(outer.base.position[2], kAt[2] + 4.0f);
            const float a = level == 0 ? 2.5f : 1.0f;
            const float length = std::sqrt(196.0f + 16.0f * a * a);
            EXPECT_NEAR(outer.axis[0], 4.0f * a / length * std::sin(kPi / 4.0f), 1e-6f);
            EXPECT_NEAR(outer.axis[2], 4.0f * a / length * std::cos(kPi / 4.0f), 1e-6f);
        }
        const auto puffs = primitives("wind_00");
        ASSERT_EQ(puffs.size(), 20u);
        for (std::size_t i = 0; i < puffs.size(); ++i) {
            const std::size_t level = i / 4;
            const std::size_t round = (i % 4) / 2;
            EXPECT_EQ(puffs[i]->time,
                      -(d + 0.1 * static_cast<double>(level) + 0.1 * static_cast<double>(round)))
                << i;
            EXPECT_EQ(puffs[i]->base.position[1], kAt[1] + 4.0f * static_cast<float>(level));
        }
        int closing = 0;
        for (const auto& [key, late] : waiting_sounds()) {
            if (key == u"ef806" || key == u"ef803") {
                EXPECT_EQ(late, 0.8 + d);
                ++closing;
            }
        }
        EXPECT_EQ(closing, 2);
    }
}

}  // namespace effect_icespike_test
