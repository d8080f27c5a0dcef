#pragma once

// The scenario's port to the visual effects: the effects of the scenario's
// update group advance once per frame with the scenario and are drawn over
// its layers. Absent, there are no effects, the random waits of layer
// animations come from the process-wide generator and input activity is
// read from the scenario's input of this frame.

#include <cstdint>

#include "script/state/scenario_ports.h"

class EffectPort {
public:
    static constexpr ScenarioPortId kId = ScenarioPortId::kEffects;
    static EffectPort& Plain();

    virtual ~EffectPort() = default;

    virtual void UpdateEffects(double dt) = 0;
    // `_skip`: refreshes the effect view and its lights, advances every
    // registered effect by `seconds` with the effect update mask set to
    // `mask` for that call only (restored after it) and clears the view's
    // first flag word. Without an effect runtime: UpdateEffects.
    static constexpr std::uint32_t kSkipUpdateMask = 0x80000000u;
    virtual void SkipEffects(double seconds, std::uint32_t mask) {
        static_cast<void>(mask);
        UpdateEffects(seconds);
    }
    // Refreshes the effect view and lights from the device, then draws the
    // effect layer of the scenario (blending is set by the caller).
    virtual void DrawScenarioEffects() = 0;
    // A random number between `a` and `b` (53-bit precision).
    virtual double RandomRealRange(double a, double b) = 0;
    // The input snapshot reports input activity in this frame (keys, buttons,
    // pointer, wheel or pad).
    virtual bool IsInputActive() = 0;
    // Ends and removes every effect (the scenario's shut-down).
    virtual void ClearAllEffects() = 0;
};

inline EffectPort& Effects() {
    return ScenarioPort<EffectPort>();
}
