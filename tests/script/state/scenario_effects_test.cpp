// The scenario's use of the effect runtime: the frame's step and `_skip`
// refresh the view and the lights and advance the scene manager's update
// group only, putting the mask back; the draw refreshes and draws layer 5
// of the scene manager's draw group.

#include "script/state/scenario_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/effect_runtime_fake.h"

namespace {

// Writes the calls as text into a single list, because the tests check their order relative to
// each other and not just that they happened.
class recording_effects_t final : public effect_testing::quiet_effects_t {
public:
    void update(double seconds) override {
        // The mask is noted during the call, as it is put back afterwards and could not be seen
        // from outside. The unsigned cast prints a mask of bit 31 alone as 2147483648 and not as a
        // negative number.
        calls.push_back("update " + std::to_string(seconds) + " mask " +
                        std::to_string(static_cast<std::uint32_t>(mask_)));
    }
    void draw_layer(std::int32_t layer, std::uint32_t draw_mask) override {
        calls.push_back("draw " + std::to_string(layer) + " mask " + std::to_string(draw_mask));
    }
    void refresh_view() override { calls.push_back("view"); }
    void end_view_frame() override { calls.push_back("end frame"); }
    void apply_lights() override { calls.push_back("lights"); }

    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

class ScenarioEffects : public ::testing::Test {
protected:
    // 5 differs from the mask used during the step, so a mask that was not put back would show.
    ScenarioEffects() { effects_.set_update_mask(5); }

    // Declared before the installation, so the runtime outlives it: members are destroyed in
    // reverse order.
    recording_effects_t effects_;
    PortInstallation<tavrin::effect::runtime_port_t> installed_{effects_};
};

TEST_F(ScenarioEffects, TheFrameStepAdvancesTheSceneManagersGroupOnly) {
    UpdateScenarioEffects(0.25);
    // std::to_string prints six decimals, hence 0.250000.
    EXPECT_EQ(effects_.calls, (Calls{"view", "lights", "update 0.250000 mask 2147483648"}));
    EXPECT_EQ(effects_.update_mask(), 5);
}

TEST_F(ScenarioEffects, SkippingAlsoEndsTheViewsFrame) {
    SkipScenarioEffects(2.0);
    // The view's frame ends after the update, as the last step.
    EXPECT_EQ(effects_.calls,
              (Calls{"view", "lights", "update 2.000000 mask 2147483648", "end frame"}));
    EXPECT_EQ(effects_.update_mask(), 5);
}

TEST_F(ScenarioEffects, TheDrawShowsLayerFiveOfTheSceneManagersGroup) {
    DrawScenarioEffects();
    // The draw group is passed as an argument, so the update mask plays no part here.
    EXPECT_EQ(effects_.calls, (Calls{"view", "lights", "draw 5 mask 2147483648"}));
}

TEST(ScenarioEffectsAbsent, WithoutARuntimeNothingMovesAndRandomWaitsUseTheGlobalGenerator) {
    // Removes whatever runtime an earlier suite may have installed.
    ResetPortsForTesting();
    UpdateScenarioEffects(0.5);
    DrawScenarioEffects();
    EXPECT_EQ(Effects().update_mask(), tavrin::effect::runtime_port_t::kNoMask);
    const double wait = Effects().random_real_range(1.0, 3.0);
    // The range is half open: 1.0 may come up, 3.0 may not.
    EXPECT_GE(wait, 1.0);
    EXPECT_LT(wait, 3.0);
}

}  // namespace
