#pragma once

// The scenario's skip re-evaluation for callers outside the scenario step.

// Re-evaluates the scenario's skip mode from the scenario's own state (the
// skip key, the skip button's latch and the system flags) and resets the
// skip request (the latch). Nothing without a scenario window bar.
void UpdateScenarioSkip();
