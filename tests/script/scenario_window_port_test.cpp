// The scenario's port of the main window: flags, modes, backlog, voices.

#include <gtest/gtest.h>

#include "app/window_ports.h"
#include "scenario_fixture.h"
#include "script/scenario_process.h"
#include "script/state/scenario_state.h"

namespace {

using scenario_testing::ScenarioTest;

// Drives the scenario through the port that the main window talks to and checks that both sides
// work on the same ScenarioState. The constructor installs the port before each test body runs,
// and the destructor resets the ports so that the next test does not find it.
class ScenarioWindowPortTest : public ScenarioTest {
protected:
    ScenarioWindowPortTest() { InstallScenarioWindowPort(); }
    ~ScenarioWindowPortTest() override { ResetPortsForTesting(); }
};

TEST_F(ScenarioWindowPortTest, TheWindowSeesTheScenariosFlagsModesAndBacklog) {
    ScenarioWindowPort& port = ScenarioWindow();
    ScenarioState& s = Scenario();
    s.flags[kFlagSSUploadEnable] = true;
    s.flags[kFlagLoadEnable] = false;
    EXPECT_TRUE(port.SystemFlag(kFlagSSUploadEnable));
    EXPECT_FALSE(port.SystemFlag(kFlagLoadEnable));
    // An index below zero reads as false instead of reaching outside the flags.
    EXPECT_FALSE(port.SystemFlag(-1));

    port.ToggleAutoFeed();
    EXPECT_TRUE(s.Modes().auto_mode);
    port.ToggleAutoFeed();
    EXPECT_FALSE(s.Modes().auto_mode);

    services_.entries = 4;
    EXPECT_EQ(port.BacklogEntries(), 4u);
    EXPECT_FALSE(port.BacklogOpen());
    port.OpenBacklog();  // the scenario is not the top process: refused
    EXPECT_FALSE(services_.backlog_shown);
    // Constructing the process is enough to change the answer: the OpenBacklog call that was
    // refused above now succeeds.
    CScriptProcess* process = new CScriptProcess();
    port.OpenBacklog();
    EXPECT_TRUE(port.BacklogOpen());
    static_cast<void>(process);

    EXPECT_TRUE(port.OlderMenusHidden());
    port.StopAnimationSoundsAndVoices();
    EXPECT_EQ(services_.voice_stops, 1);
}

}  // namespace
