#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_trace.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/trace_text.h"

using namespace tavrin::effect;

namespace billboard_trace_test {

BillboardParam at(float x, float y, std::uint32_t colour = 0xFFFFFFFFu) {
    return effect_testing::billboard_param(colour, x, y, 0.0f);
}

template <std::size_t N>
void set(BillboardTrack<N>& track, TrackFunction function, track_argument_t argument,
         std::array<float, N> first, std::array<float, N> second = {}) {
    track.function = function;
    track.argument = argument;
    track.first = first;
    track.second = second;
}

// One billboard per track family, an after-image maker and a sprite, made
// in this order (the runtime's random state gives the first billboard's
// life and the dash's phase).
void make_billboards(runtime_t& rt) {
    const curve_t linear(CurveLinear);

    // Lerps: colour and size; its life from two draws.
    auto* lerp =
        new CBillboard(rt, at(-2.0f, 1.0f, 0xFF000000u), 5, RandomRealRange(0.4, 0.6, rt.random));
    set<4>(lerp->colour_track, TrackLerpColor, linear, {1.0f, 0.0f, 0.0f, 1.0f});
    set<2>(lerp->size_track, TrackLerp2, linear, {2.0f, 2.0f});
    CBillboard::Register(lerp);

    // Rates: a spin and a scrolling rectangle.
    auto* spin = new CBillboard(rt, at(-1.0f, 1.0f), 5, 0.4);
    set<1>(spin->rotation_track, TrackRateScalar, linear, {3.0f});
    set<4>(spin->uv_track, TrackRate4, linear, {0.5f, 0.0f, 0.5f, 0.0f});
    CBillboard::Register(spin);

    // The envelope on alpha.
    auto* fade = new CBillboard(rt, at(0.0f, 1.0f, 0x80FFFFFFu), 5, 0.5);
    set<1>(fade->alpha_track, TrackFadeInHoldOut, linear, {0.25f}, {0.75f});
    CBillboard::Register(fade);

    // Ballistic.
    auto* thrown = new CBillboard(rt, at(1.0f, 1.0f), 5, 0.3);
    set<3>(thrown->position_track, TrackBallistic, linear, {1.0f, 2.0f, 0.0f}, {0.0f, -4.0f, 0.0f});
    CBillboard::Register(thrown);

    // The arc, running past its life until it lands.
    auto* arc = new CBillboard(rt, at(0.0f, 0.5f), 5, 0.4);
    set<3>(arc->position_track, TrackArcThroughMid, curve_t{}, {2.0f, 0.5f, 0.0f},
           {0.0f, 1.0f, 0.0f});
    arc->running = CBillboard::kRunPosition;
    CBillboard::Register(arc);

    // Hops.
    auto* hop = new CBillboard(rt, at(2.0f, 0.0f), 5, 0.5);
    set<3>(hop->position_track, TrackDoubleHop, linear, {1.0f, 1.0f, 0.0f});
    CBillboard::Register(hop);

    // The blinking size.
    auto* blink = new CBillboard(rt, at(-2.0f, -1.0f), 5, 0.6);
    set<2>(blink->size_track, TrackSizeGrowBlink, curve_t{}, {1.0f, 0.5f});
    CBillboard::Register(blink);

    // The dash and flip pair; the phase from the next draw.
    const auto phase = static_cast<std::int32_t>(XorShift128Next(rt.random) % 200u) - 100;
    auto* leaf = new CBillboard(rt, at(-1.0f, -1.0f), 5, 0.5);
    set<3>(leaf->position_track, TrackDashDriftHold, track_phase_t{phase}, {0.0f, 0.0f, 0.0f},
           {0.0f, 1.0f, 0.0f});
    set<2>(leaf->size_track, TrackFlipHold, curve_t{}, {0.25f, 1.0f}, {0.0f, 6.2831855f});
    CBillboard::Register(leaf);

    // The orbit.
    auto* orbit = new CBillboard(rt, at(0.0f, -1.0f), 5, 0.5);
    set<3>(orbit->position_track, TrackOrbit, linear, {0.0f, 0.0f, 1.0f}, {3.1415927f, 0.0f, 1.0f});
    CBillboard::Register(orbit);

    // A parabola with a two-stage size and an alpha that arrives early,
    // waiting 0.1 s at double speed.
    auto* curve = new CBillboard(rt, at(1.0f, -1.0f), 5, 0.5);
    set<3>(curve->position_track, TrackParabolaLerp, linear, {2.0f, -1.0f, 0.0f},
           {0.0f, 1.0f, 0.0f});
    set<2>(curve->size_track, TrackLerp2TwoStage, linear, {2.0f, 2.0f}, {0.5f, 1.0f});
    set<1>(curve->alpha_track, TrackLerpScalarUntil, linear, {0.0f}, {0.5f});
    curve->time = -0.1;
    curve->speed = 2.0;
    CBillboard::Register(curve);

    // After-images in category 6, one every 0.1 s, each living 0.15 s.
    auto* streak = new CBBAfter(rt, at(-3.0f, 0.0f, 0x80FF8000u), 6, 0.3);
    set<3>(streak->position_track, TrackRate3, linear, {3.0f, 0.0f, 0.0f});
    streak->after_lifetime = 0.15;
    CBillboard::Register(streak);

    // A 2 x 2 sheet of four frames looping every 0.2 s.
    auto* sprite = new CBBSprite(rt, at(3.0f, 0.0f), 5, 0.5);
    sprite->sprite = SpriteAnimParam{1, 0.2, 0.5f, 0.5f, 2, 2, 4, 0, linear};
    CBillboard::Register(sprite);
}

std::string read_golden(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace billboard_trace_test

using namespace billboard_trace_test;

// Seed 1,2,3,4, 40 steps of 1/60 s, traced after steps 1, 8, 16, 24, 32 and
// 40. The golden's numbers were checked against the track formulas
// (tests/effect/runtime/fixtures/billboard_seed_1_2_3_4.md).
TEST(BillboardTrace, OneBillboardPerTrackFamilyAnAfterImageAndASpriteMatchTheGolden) {
    screen_kit::driver_options_t options;
    options.dt = 1.0 / 60.0;
    options.steps = 40;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    screen_kit::frame_driver_t driver(options);
    effect_testing::fake_device_t device;
    effect_testing::aim_camera(device);
    runtime_t runtime(&device, sound_env_t{}, driver.options().seed);
    runtime.view.Refresh(device);

    screen_kit::trace_text_t trace;
    screen_kit::effect_trace_t effects(trace, &driver);
    make_billboards(runtime);
    while (driver.step() < options.steps) {
        const screen_kit::step_t step = driver.advance();
        UpdateAllEffects(runtime, step.dt);
        if (step.index == 1 || step.index % 8 == 0) {
            effects.registry(runtime);
            effects.billboards(runtime);
        }
    }

    const std::filesystem::path golden = testing_support::test_source_dir() / "effect" / "runtime" /
                                         "fixtures" / "billboard_seed_1_2_3_4.trace";
    const std::string expected = read_golden(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_EQ(trace.text(), expected);
    // Three draws of the runtime's state: two for the first life, one for
    // the phase.
    RandomState128 after = options.seed;
    for (int i = 0; i < 3; ++i)
        XorShift128Next(after);
    EXPECT_EQ(runtime.random, after);
}
