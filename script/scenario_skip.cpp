/*
 * Takes the window bar's skip answer as the current mode, then clears the latch.
 */
#include "script/scenario_skip.h"

#include "script/message/window_bar.h"
#include "script/state/scenario_state.h"

void UpdateScenarioSkip() {
    ScenarioState& s = Scenario();
    if (!s.bar)
        return;
    WindowBarState& m = s.Modes();
    m.skip_now = s.bar->IsSkipRequested();
    m.skip_latch = false;
}
