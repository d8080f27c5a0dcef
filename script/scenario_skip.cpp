// The scenario's skip re-evaluation for callers outside the scenario step.

#include "script/scenario_state.h"
#include "script/script_run.h"
#include "script/window_bar.h"

void UpdateScenarioSkip() {
    ScenarioState& s = Scenario();
    if (!s.bar)
        return;
    WindowBarState& m = s.Modes();
    m.skip_now = s.bar->IsSkipRequested();
    m.skip_latch = false;
}
