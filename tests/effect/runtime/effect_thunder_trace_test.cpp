// The golden traces of a volt, a run, a thunder ball and a beam: seed 1,
// 2, 3, 4, steps of 1/60 s, the registry's, strips' and billboards' lines
// after every step. The goldens were checked against the formulas by an
// independent replay (fixtures/check_strip_traces.py) before they were
// stored.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_trace.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/trace_text.h"

using namespace tavrin::effect;

namespace effect_thunder_trace_test {

const float kPathStart[3] = {0.0f, 0.0f, 0.0f};
const float kPathBend[3] = {5.0f, 0.0f, 0.0f};
const float kPathEnd[3] = {10.0f, 0.0f, 0.0f};

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `steps` steps of 1/60 s after `make` built its effects on a seeded
// runtime; `each_step` (may be empty) runs before every update. The trace
// of every step.
std::string trace_of(int steps, const std::function<void(runtime_t&)>& make,
                     const std::function<void(runtime_t&, int)>& each_step = {}) {
    screen_kit::driver_options_t options;
    options.dt = 1.0 / 60.0;
    options.steps = steps;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    screen_kit::frame_driver_t driver(options);
    effect_testing::fake_device_t device;
    effect_testing::aim_camera(device);
    runtime_t runtime(&device, sound_env_t{}, driver.options().seed);
    runtime.view.Refresh(device);
    screen_kit::trace_text_t trace;
    screen_kit::effect_trace_t effects(trace, &driver);
    make(runtime);
    while (driver.step() < options.steps) {
        const screen_kit::step_t step = driver.advance();
        if (each_step)
            each_step(runtime, step.index);
        UpdateAllEffects(runtime, step.dt);
        effects.registry(runtime);
        effects.strips(runtime);
        effects.billboards(runtime);
        effects.random_words(runtime);
    }
    ClearAllEffects(runtime);
    return trace.text();
}

// Compares with the stored golden; with STRIP_TRACES_OUT set, also writes
// the trace there (for the replay and for a look before storing).
void expect_golden(const std::string& text, const char* name) {
    if (const char* out = std::getenv("STRIP_TRACES_OUT"))
        std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << text;
    const std::filesystem::path golden =
        testing_support::test_source_dir() / "effect" / "runtime" / "fixtures" / name;
    const std::string expected = read_file(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_EQ(text, expected);
}

}  // namespace effect_thunder_trace_test

using namespace effect_thunder_trace_test;

// A volt of lifetime 0.09 s: regenerates in steps 3 and 5 (times 0.0333 and
// 0.0667 cross 0.03 and 0.06), fades by (1 - f) × 255, freezes past f = 0.8
// and is gone in step 7 (time 0.1).
TEST(ThunderTrace, AVoltMatchesTheGolden) {
    const std::string text = trace_of(8, [](runtime_t& rt) {
        new CLightningVolt(rt, kPathStart, kPathBend, kPathEnd, 0.5f, 0.0f, 0, 0.09);
    });
    expect_golden(text, "volt_seed_1_2_3_4.trace");
    EXPECT_EQ(text, trace_of(8,
                             [](runtime_t& rt) {
                                 new CLightningVolt(rt, kPathStart, kPathBend, kPathEnd, 0.5f, 0.0f,
                                                    0, 0.09);
                             }))
        << "two runs differ";
}

// A run over 8 segments, run length 0.25, lifetime 0.1 s: its window moves
// along the path step by step.
TEST(ThunderTrace, ARunMatchesTheGolden) {
    expect_golden(trace_of(8,
                           [](runtime_t& rt) {
                               SpawnLightningRun(rt, u"thunder_00", kPathStart, kPathBend, kPathEnd,
                                                 0.25f, 0.0f, 0, 0.25f, 0.1);
                           }),
                  "run_seed_1_2_3_4.trace");
}

// A ball of lifetime 0.1 (three emissions, in steps 2, 3 and 4), size 18
// (unit 1): each emission a volt and two sparks.
TEST(ThunderTrace, ABallMatchesTheGolden) {
    expect_golden(trace_of(5,
                           [](runtime_t& rt) {
                               const float at[3] = {0.0f, 1.0f, 0.0f};
                               SpawnThunderBall(rt, at, 0, 0.1, 18.0f, 1.0f);
                           }),
                  "ball_seed_1_2_3_4.trace");
}

// A beam fed one point a step along x (0.25 apart), point lifetime 0.05,
// fade mode, with one head of lifetime 0.1.
TEST(ThunderTrace, ABeamMatchesTheGolden) {
    CEffectBeam* beam = nullptr;
    expect_golden(
        trace_of(
            10,
            [&beam](runtime_t& rt) {
                beam = new CEffectBeam(rt, 0xFF80C0FFu, 1, 0.05, 0.5f, 1.0f);
                beam->AddHead(new CBillboard(rt, effect_testing::billboard_param(), 5, 0.1));
            },
            [&beam](runtime_t& rt, int step) {
                if (step <= 6 && IsEffectRegistered(rt, beam)) {
                    const float p[3] = {0.25f * static_cast<float>(step - 1), 0.0f, 0.0f};
                    beam->AddPoint(p);
                }
            }),
        "beam_seed_1_2_3_4.trace");
}
