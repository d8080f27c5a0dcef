#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_trace.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/sound_recorder.h"
#include "tools/screen_kit/trace_text.h"

using namespace tavrin::effect;

namespace effect_runtime_trace_test {

// A flash that waits 0.1 s, lives a random 0.2 to 0.3 s after that (two
// draws at its making) and in its first update plays "ef060" twice (the
// repeat guard lets one through) and asks for "ef064" after 0.05 s.
class late_flash_t final : public CEffect {
public:
    explicit late_flash_t(runtime_t& runtime)
        : CEffect(runtime, 5, 1, 1, -0.1, 5), life_(RandomRealRange(0.2, 0.3, runtime.random)) {}

    bool Update(double) override {
        if ((flags & kUpdated) == 0) {
            PlaySE(runtime(), u"ef060", 100, 0.0);
            PlaySE(runtime(), u"ef060", 100, 0.0);
            PlaySE(runtime(), u"ef064", 100, 0.05);
        }
        return time < life_;
    }

private:
    double life_;
};

// Lives while its draw (one step of the runtime's state per update) is
// even.
class flicker_t final : public CEffect {
public:
    explicit flicker_t(runtime_t& runtime) : CEffect(runtime, 3, 1, 1, 0.0, 1) {}

    bool Update(double) override { return CurveFlicker(1.0, runtime().random) != 0.0f; }
};

// A burst of the presentation (made inside the spawn scope: update group 2)
// that lives 0.2 s and asks in its first update for "ef061" at 50 percent
// after 0.1 s.
class hud_burst_t final : public CEffect {
public:
    explicit hud_burst_t(runtime_t& runtime) : CEffect(runtime, 2, 1, 1, 0.0, 5) {}

    bool Update(double) override {
        if ((flags & kUpdated) == 0)
            PlaySE(runtime(), u"ef061", 50, 0.1);
        return time < 0.2;
    }
};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace effect_runtime_trace_test

using namespace effect_runtime_trace_test;

// Seed 1,2,3,4, 30 steps of 1/60 s: the battle presentation's mask
// (0xFFFFFFFD, group 2 stands still) for 15 steps, then every group. The
// golden was worked out from the registry's and the sound's rules by hand
// (tests/effect/runtime/fixtures/effect_runtime_seed_1_2_3_4.md) before it
// was compared with a run.
TEST(EffectRuntimeTrace, ADelayedEffectAGroupTwoEffectAndTheirSoundsMatchTheGolden) {
    screen_kit::driver_options_t options;
    options.dt = 1.0 / 60.0;
    options.steps = 30;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    screen_kit::frame_driver_t driver(options);
    screen_kit::sound_recorder_t recorder(&driver);
    effect_testing::fake_device_t device;
    sound_env_t sound;
    sound.play_file = recorder.function();
    runtime_t runtime(&device, sound, RandomState128{});
    runtime.random = driver.options().seed;

    screen_kit::trace_text_t trace;
    screen_kit::effect_trace_t effects(trace, &driver);
    runtime.se_listener = effects.se_listener();

    new late_flash_t(runtime);
    new flicker_t(runtime);
    runtime.spawn_scope = 1;
    new hud_burst_t(runtime);
    runtime.spawn_scope = 0;
    while (driver.step() < options.steps) {
        const screen_kit::step_t step = driver.advance();
        runtime.run_mask = step.index <= 15 ? 0xFFFFFFFDu : 0xFFFFFFFFu;
        UpdateAllEffects(runtime, step.dt);
        runtime.run_mask = 0xFFFFFFFFu;
        effects.registry(runtime);
    }

    const std::filesystem::path golden = testing_support::test_source_dir() / "effect" / "runtime" /
                                         "fixtures" / "effect_runtime_seed_1_2_3_4.trace";
    const std::string expected = read_text(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_EQ(trace.text(), expected);

    // The sound device heard the three sounds that started, at their steps.
    ASSERT_EQ(recorder.calls().size(), 3u);
    EXPECT_EQ(recorder.calls()[0].step, 7);
    EXPECT_EQ(recorder.calls()[0].attenuation, 0);
    EXPECT_EQ(recorder.calls()[1].step, 10);
    EXPECT_EQ(recorder.calls()[1].attenuation, 0);
    EXPECT_EQ(recorder.calls()[2].step, 22);
    EXPECT_EQ(recorder.calls()[2].attenuation, -5000);
    // The flash's life took two draws of the runtime's state and the flicker
    // three; the process-wide state (which the driver set to the seed) was
    // not drawn from.
    RandomState128 after = options.seed;
    for (int i = 0; i < 5; ++i)
        XorShift128Next(after);
    EXPECT_EQ(runtime.random, after);
    EXPECT_EQ(GetGlobalXorShift128(), options.seed);
}
