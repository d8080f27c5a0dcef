// The floor trap marker: its pieces per step window, the black-to-white
// layer 6 rule, the domes of the first step, the alpha that stops and
// resumes it, the tall motes, the crosses and the factory's markers.

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/math/random_range.h"
#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/circles/circles_fixture.h"
#include "effect/runtime/tracks.h"

namespace trapmarker_test {

using namespace tavrin::effect;

class TrapMarker : public circles_testing::circles_test {
protected:
    efEffect::CTrap* make(std::uint32_t colour, bool crosses = false, bool domes = false,
                          float size = 1.0f) {
        return new efEffect::CTrap(runtime, kOrigin, colour, crosses, domes, size);
    }

    // The pieces made by the steps after the last call, by texture.
    struct counts_t {
        std::size_t discs, runes, pulses, motes, tall, crosses;
    };
    counts_t counted() {
        std::map<std::pair<const CBillboard*, double>, bool> now;
        counts_t n{0, 0, 0, 0, 0, 0};
        for (CBillboard* b : all_billboards()) {
            const std::pair<const CBillboard*, double> id{b, b->lifetime};
            now[id] = true;
            if (seen_.count(id) != 0)
                continue;
            const std::string key = texture_key(*b);
            n.discs += key == "circle_02" ? 1 : 0;
            n.runes += key == "s_ring0" ? 1 : 0;
            n.pulses += key == "circle_04" ? 1 : 0;
            n.motes += key == "ball_02" ? 1 : 0;
            n.tall += key == "ball_03" ? 1 : 0;
            n.crosses += key == "cross_00" ? 1 : 0;
        }
        seen_ = std::move(now);
        return n;
    }

private:
    std::map<std::pair<const CBillboard*, double>, bool> seen_;
};

// The windows of (t - dt, t]: shadow discs per 0.2 s, rune rings and motes
// per 0.1 s, pulse rings per 0.6 s, crosses per 0.25 s.
TEST_F(TrapMarker, EachStepMakesThePiecesOfItsWindow) {
    struct row_t {
        double first;  // the step before the counted one
        double dt;
        bool crosses;
        counts_t want;
    };
    const row_t rows[] = {
        {0.05, 0.4, false, {2, 4, 0, 4, 0, 0}}, {0.05, 0.4, true, {2, 4, 0, 4, 0, 1}},
        {0.55, 0.1, false, {1, 1, 1, 1, 0, 0}}, {0.05, 1.2, true, {6, 12, 2, 12, 0, 5}},
        {0.05, 0.0, true, {0, 0, 0, 0, 0, 0}},
    };
    for (const row_t& row : rows) {
        efEffect::CTrap* const trap = make(0xB4F01414u, row.crosses);
        step(0.0);
        step(row.first);
        counted();
        step(row.dt);
        const counts_t got = counted();
        EXPECT_EQ(got.discs, row.want.discs) << row.first << " " << row.dt;
        EXPECT_EQ(got.runes, row.want.runes) << row.first << " " << row.dt;
        EXPECT_EQ(got.pulses, row.want.pulses) << row.first << " " << row.dt;
        EXPECT_EQ(got.motes, row.want.motes) << row.first << " " << row.dt;
        EXPECT_EQ(got.tall, row.want.tall) << row.first << " " << row.dt;
        EXPECT_EQ(got.crosses, row.want.crosses) << row.first << " " << row.dt;
        EXPECT_TRUE(alive(trap));
        delete trap;
        ClearAllEffects(runtime);
        counted();
    }
}

// The marker's colours: A = alpha × the colour's alpha byte / 255, the
// rune rings and motes at 0.6 A, the pulse rings at 0.7 A, the shadow discs
// black in layer 2.
TEST_F(TrapMarker, PiecesTakeTheirShareOfTheMarkerAlpha) {
    efEffect::CTrap* const trap = make(0xB4F01414u);
    EXPECT_EQ(trap->marker_layer, 5);
    EXPECT_EQ(trap->category, 16);
    trap->SetAlpha(128);
    step(0.0);
    step(0.6);
    // A = 128 × 180 / 255 = 90.
    for (CBillboard* b : keyed("s_ring0")) {
        EXPECT_EQ(b->base.colour, 0x36F01414u);
        EXPECT_EQ(b->category, 5);
        EXPECT_EQ(b->lifetime, 0.5);
        EXPECT_EQ(b->time, 0.0);
        EXPECT_FLOAT_EQ(b->base.rotation, 0.6f);
        EXPECT_FLOAT_EQ(b->rotation_track.first[0], 0.8f);
    }
    ASSERT_EQ(keyed("circle_04").size(), 1u);
    EXPECT_EQ(keyed("circle_04")[0]->base.colour, 0x3EF01414u);  // trunc(90 × 0.7) = 62
    EXPECT_EQ(keyed("circle_04")[0]->size_track.first[0], 1.4f);
    for (CBillboard* b : keyed("circle_02")) {
        EXPECT_EQ(b->base.colour, 0x78000000u);
        EXPECT_EQ(b->category, 2);
        EXPECT_FLOAT_EQ(b->base.size[0], 1.2f);
    }
    for (CBillboard* b : keyed("ball_02")) {
        EXPECT_EQ(b->base.colour, 0x36F01414u);
        EXPECT_EQ(b->lifetime, 1.4);
        EXPECT_FLOAT_EQ(b->base.size[1], 2.0f * b->base.size[0]);
    }
}

// A black request is drawn white in layer 6: "ball_03" motes, lighter
// shadow discs.
TEST_F(TrapMarker, BlackDrawsWhiteInLayerSix) {
    efEffect::CTrap* const trap = make(0x78000000u);
    EXPECT_EQ(trap->colour, 0x78FFFFFFu);
    EXPECT_EQ(trap->marker_layer, 6);
    step(0.0);
    step(0.2);
    ASSERT_EQ(keyed("circle_02").size(), 1u);
    EXPECT_EQ(keyed("circle_02")[0]->base.colour, 0x3C000000u);
    EXPECT_TRUE(keyed("ball_02").empty());
    ASSERT_EQ(keyed("ball_03").size(), 2u);
    for (CBillboard* b : keyed("ball_03")) {
        EXPECT_EQ(b->category, 6);
        EXPECT_EQ(b->base.colour, 0x48FFFFFFu);  // 120 × 0.6
    }
    for (CBillboard* b : keyed("s_ring0"))
        EXPECT_EQ(b->category, 6);
}

// The mote replayed from its draws: angle, distance, width, then the rise.
TEST_F(TrapMarker, TheMoteFollowsItsDraws) {
    mix_seed();
    make(0x64FFFFFFu, false, false, 2.0f);
    step(0.0);
    RandomState128 replay = runtime.random;
    step(0.1);
    const auto u = [&] { return RandomFloatRange({0.0f, 1.0f}, replay); };
    const float a = u() * 6.2831855f;
    const float r = u() * 2.0f;
    const float w = (u() * 0.2f + 0.2f) * 2.0f;
    const float rise = (u() * 0.5f + 2.0f) * 2.0f;
    ASSERT_EQ(keyed("ball_02").size(), 1u);
    const CBillboard& m = *keyed("ball_02")[0];
    EXPECT_FLOAT_EQ(m.base.position[0], r * std::cos(a));
    EXPECT_FLOAT_EQ(m.base.position[2], r * std::sin(a));
    EXPECT_FLOAT_EQ(m.base.size[0], w);
    EXPECT_FLOAT_EQ(m.base.size[1], 2.0f * w);
    EXPECT_FLOAT_EQ(m.position_track.first[1], rise);
    EXPECT_NE(m.size_track.function, TrackLerp2);
    EXPECT_EQ(runtime.random, replay);
}

// Tall motes: 1.5 times wider, four times as tall as wide, rounding off to
// a square, with a later fade.
TEST_F(TrapMarker, TallMotesAreWiderTallerAndRoundOff) {
    mix_seed();
    efEffect::CTrap* const trap = make(0xAA3CC8F0u, false, false, 2.0f);
    trap->tall_motes = true;
    step(0.0);
    RandomState128 replay = runtime.random;
    step(0.1);
    const auto u = [&] { return RandomFloatRange({0.0f, 1.0f}, replay); };
    u();
    u();
    const float w = (u() * 0.2f + 0.2f) * 2.0f * 1.5f;
    ASSERT_EQ(keyed("ball_02").size(), 1u);
    const CBillboard& m = *keyed("ball_02")[0];
    EXPECT_FLOAT_EQ(m.base.size[0], w);
    EXPECT_FLOAT_EQ(m.base.size[1], w * 4.0f);
    EXPECT_EQ(m.size_track.function, TrackLerp2);
    EXPECT_FLOAT_EQ(m.size_track.first[0], w);
    EXPECT_FLOAT_EQ(m.size_track.first[1], w);
    EXPECT_FLOAT_EQ(m.alpha_track.first[0], 0.2f);
    EXPECT_FLOAT_EQ(m.alpha_track.second[0], 0.8f);
}

// With domes, the first step that moves the time on makes a pair though no
// 0.5 s mark was crossed; then a pair per 0.5 s, and neither pulse rings
// nor motes.
TEST_F(TrapMarker, DomesComeInTheFirstStepAndPerHalfSecond) {
    make(0x64FFFFFFu, false, true);
    step(0.0);
    EXPECT_TRUE(models().empty());
    step(0.05);
    ASSERT_EQ(models_keyed("effect06").size(), 2u);
    step(0.1);
    EXPECT_EQ(models().size(), 2u);
    step(0.35);
    EXPECT_EQ(models().size(), 4u);
    EXPECT_TRUE(keyed("circle_04").empty());
    EXPECT_TRUE(keyed("ball_02").empty());
    for (CBillboard* b : keyed("s_ring0"))
        EXPECT_EQ(b->base.colour, 0x1EFFFFFFu);  // 100 × 0.3
    const std::vector<CEffectModel*> pair = models();
    for (int i = 0; i < 2; ++i) {
        const CEffectModel& m = *pair[static_cast<std::size_t>(i)];
        EXPECT_EQ(m.model.segments, 16u);
        EXPECT_EQ(m.model.rings, 16u);
        EXPECT_EQ(m.lifetime, 1.0);
        EXPECT_EQ(m.category, 5);
        EXPECT_EQ(m.base.first_colour, 0x3CFFFFFFu);
        EXPECT_EQ(m.base.last_colour, 0x00FFFFFFu);
        EXPECT_FLOAT_EQ(m.base.scale[1], 1.8f);
        EXPECT_FLOAT_EQ(m.base.uv[3], 3.0f);
        EXPECT_EQ(m.uv_track.function, TrackRate4);
        EXPECT_FLOAT_EQ(m.uv_track.first[0], 0.1f);
        EXPECT_FLOAT_EQ(m.uv_track.first[1], 1.0f + 0.4f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(m.alpha_track.first[0], 0.2f);
        EXPECT_EQ(m.depth_test, 1);
    }
}

// A dome whose sphere cannot be built is deleted at once.
TEST_F(TrapMarker, AnUnbuiltDomeIsDropped) {
    make(0x64FFFFFFu, false, true);
    step(0.0);
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    step(0.05);
    recorder_.ClearFailures();
    EXPECT_TRUE(models().empty());
    EXPECT_EQ(keyed("s_ring0").size(), 0u);
}

// Alpha 0 stops every piece, the shadow discs too; set again, the marker
// resumes with no more than one step's window.
TEST_F(TrapMarker, AlphaZeroStopsAndResumesWithoutCatchUp) {
    efEffect::CTrap* const trap = make(0xF02828FFu, true);
    trap->SetAlpha(0);
    step(0.0);
    step(0.5);
    step(0.5);
    EXPECT_TRUE(all_billboards().empty());
    EXPECT_TRUE(alive(trap));
    trap->SetAlpha(255);
    step(0.1);
    const counts_t got = counted();
    EXPECT_EQ(got.discs, 0u);
    EXPECT_EQ(got.runes, 1u);
    EXPECT_EQ(got.motes, 1u);
    EXPECT_EQ(got.crosses, 0u);
}

// The alpha is held to 0..255: -1 stops the marker, 300 is full.
TEST_F(TrapMarker, TheAlphaIsHeldToAByte) {
    efEffect::CTrap* const trap = make(0xB4F01414u);
    struct row_t {
        std::int32_t set;
        std::int32_t held;
    };
    for (const row_t row : {row_t{-1, 0}, row_t{300, 255}, row_t{0, 0}, row_t{17, 17},
                            row_t{255, 255}, row_t{-2147483647 - 1, 0}}) {
        trap->SetAlpha(row.set);
        EXPECT_EQ(trap->alpha, row.held) << row.set;
    }
    trap->SetAlpha(-1);
    step(0.0);
    step(1.0);
    EXPECT_TRUE(all_billboards().empty());
}

// The setters move, resize and recolour the next pieces.
TEST_F(TrapMarker, TheSettersChangeTheNextPieces) {
    efEffect::CTrap* const trap = make(0xB4F01414u);
    const float moved[3] = {3.0f, 1.0f, -2.0f};
    trap->SetPosition(moved);
    trap->SetScale(2.0f);
    trap->SetColour(0xFF102030u);
    step(0.0);
    step(0.1);
    ASSERT_EQ(keyed("s_ring0").size(), 1u);
    const CBillboard& ring = *keyed("s_ring0")[0];
    EXPECT_EQ(ring.base.position[0], 3.0f);
    EXPECT_EQ(ring.base.position[2], -2.0f);
    EXPECT_FLOAT_EQ(ring.base.size[0], 1.8f);
    EXPECT_EQ(ring.base.colour, 0x99102030u);  // 255 × 0.6
}

// The crosses: "cross_00" in layer 5 without alpha, flickering toward half
// to full of the marker alpha.
TEST_F(TrapMarker, CrossesFlickerTowardHalfToFullAlpha) {
    make(0xF02828FFu, true);
    step(0.0);
    step(1.0);
    const std::vector<CBillboard*> crosses = keyed("cross_00");
    ASSERT_EQ(crosses.size(), 4u);
    for (CBillboard* b : crosses) {
        EXPECT_EQ(b->base.colour, 0x00505050u);
        EXPECT_EQ(b->category, 5);
        EXPECT_EQ(b->time, 0.0);
        const float target = b->alpha_track.first[0];
        EXPECT_GE(target, static_cast<float>(128 * 240 / 255) / 255.0f);
        EXPECT_LE(target, 240.0f / 255.0f);
    }
}

// The factory's markers: their colours, options and layers, handed back
// active.
TEST_F(TrapMarker, TheFactoryHandsBackItsMarkers) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colour;
        bool crosses;
        bool domes;
        bool tall;
        std::int32_t layer;
    };
    const row_t rows[] = {
        {469, 0xB4F01414u, false, false, false, 5}, {470, 0x6400FF00u, false, false, false, 5},
        {471, 0x64FFFF00u, false, false, false, 5}, {472, 0x78FFFFFFu, false, false, false, 6},
        {473, 0xF02828FFu, true, false, false, 5},  {474, 0xF01E30FFu, true, false, false, 5},
        {475, 0xF02A1EFFu, true, false, false, 5},  {476, 0xF03C14F0u, true, false, false, 5},
        {477, 0xF01450F0u, true, false, false, 5},  {478, 0x64FFFFFFu, false, false, false, 5},
        {479, 0x64FFFFFFu, false, true, false, 5},  {480, 0xAA3CC8F0u, true, false, true, 5},
    };
    for (const row_t& row : rows) {
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number, 2.0f));
        ASSERT_TRUE(handle) << row.number;
        auto* const trap = dynamic_cast<efEffect::CTrap*>(handle.get());
        ASSERT_NE(trap, nullptr) << row.number;
        EXPECT_TRUE(alive(trap)) << row.number;
        EXPECT_EQ(trap->colour, row.colour) << row.number;
        EXPECT_EQ(trap->crosses, row.crosses) << row.number;
        EXPECT_EQ(trap->domes, row.domes) << row.number;
        EXPECT_EQ(trap->tall_motes, row.tall) << row.number;
        EXPECT_EQ(trap->marker_layer, row.layer) << row.number;
        EXPECT_EQ(trap->scale, 2.0f) << row.number;
        EXPECT_EQ(trap->position[0], 4.0f) << row.number;
        EXPECT_EQ(trap->alpha, 255) << row.number;
    }
}

}  // namespace trapmarker_test
