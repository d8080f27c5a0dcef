// The golden trace of the level-up label: effect 705 at (0, 1, 0) on the
// words 1, 2, 3, 4, then 30 steps of 1/60 s: the pop-up after the spawn,
// then the label and its two echoes after the last step (the label 28 steps
// of age in, the echoes 0.36 s and 0.46 s behind it), and the random words,
// which the label leaves alone. The trace was checked against the label's
// rules by an independent replay (fixtures/check_rising_traces.py).

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/rising/golden_files.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"

namespace popup_trace_test {

screen_kit::driver_options_t golden_options() {
    screen_kit::driver_options_t options;
    options.steps = 30;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    return options;
}

TEST(PopupTrace, LevelUpLabelOnSeedOneTwoThreeFourMatchesItsGolden) {
    tavrin::effect::EffectRequest request;
    request.number = 705;
    request.position[1] = 1.0f;
    request.scale[0] = 1.0f;
    const std::string trace = screen_kit::trace_effect_request(request, golden_options(), nullptr);
    const char* const name = "effect_trace_705_seed_1_2_3_4.trace";
    rising_testing::write_fresh(name, trace);
    const std::string golden = rising_testing::read_golden(name);
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(trace, golden);
}

// A number twice gives the same trace.
TEST(PopupTrace, TwoRunsAreAlike) {
    tavrin::effect::EffectRequest request;
    request.number = 708;
    request.set_param1_int(-9876);
    request.param2 = 1.0f;
    EXPECT_EQ(screen_kit::trace_effect_request(request, golden_options(), nullptr),
              screen_kit::trace_effect_request(request, golden_options(), nullptr));
}

}  // namespace popup_trace_test
