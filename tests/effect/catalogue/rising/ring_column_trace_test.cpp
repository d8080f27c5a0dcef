// The golden trace of the ring-column burst: effect 235 at (1, 0, -1),
// scale 1, on the words 1, 2, 3, 4, then 30 steps of 1/60 s: its ten rings
// and twenty sparks after the spawn, its three sounds, what lives after the
// last step and the random words. The spawn's pieces and the final words
// were checked against the column's rules by an independent replay of the
// draws (fixtures/check_rising_traces.py).

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/rising/golden_files.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"

namespace ring_column_trace_test {

screen_kit::driver_options_t golden_options() {
    screen_kit::driver_options_t options;
    options.steps = 30;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    return options;
}

TEST(RingColumnTrace, BurstOnSeedOneTwoThreeFourMatchesItsGolden) {
    tavrin::effect::EffectRequest request;
    request.number = 235;
    request.position[0] = 1.0f;
    request.position[2] = -1.0f;
    request.scale[0] = 1.0f;
    const std::string trace = screen_kit::trace_effect_request(request, golden_options(), nullptr);
    const char* const name = "effect_trace_235_seed_1_2_3_4.trace";
    rising_testing::write_fresh(name, trace);
    const std::string golden = rising_testing::read_golden(name);
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(trace, golden);
}

// The cluster twice gives the same trace.
TEST(RingColumnTrace, TwoRunsAreAlike) {
    tavrin::effect::EffectRequest request;
    request.number = 236;
    request.scale[0] = 1.5f;
    EXPECT_EQ(screen_kit::trace_effect_request(request, golden_options(), nullptr),
              screen_kit::trace_effect_request(request, golden_options(), nullptr));
}

}  // namespace ring_column_trace_test
