// The scenario's skip re-evaluation for callers outside the scenario step.

#include <gtest/gtest.h>

#include "script/message/window_bar.h"
#include "script/scenario_reset.h"
#include "script/scenario_skip.h"
#include "script/state/scenario_state.h"

namespace {

class ScenarioSkip : public ::testing::Test {
protected:
    void SetUp() override { ResetScenarioForTesting(); }
    void TearDown() override { ResetScenarioForTesting(); }
};

TEST_F(ScenarioSkip, TheLatchCountsOnceAndIsReset) {
    ASSERT_TRUE(Scenario().bar);
    WindowBarState& m = Scenario().Modes();
    m.skip_latch = true;
    m.skip_now = false;
    UpdateScenarioSkip();
    EXPECT_TRUE(m.skip_now);
    EXPECT_FALSE(m.skip_latch);
    // Nothing asks for skipping any more.
    UpdateScenarioSkip();
    EXPECT_FALSE(m.skip_now);
    EXPECT_FALSE(m.skip_latch);
}

}  // namespace
