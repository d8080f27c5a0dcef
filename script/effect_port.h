#pragma once

// The scenario's port to the visual effects: the effects of the scenario's
// update group advance once per frame with the scenario. Absent, there are
// no effects.

#include "script/scenario_ports.h"

class EffectPort {
public:
    static constexpr ScenarioPortId kId = ScenarioPortId::kEffects;
    static EffectPort& Plain();

    virtual ~EffectPort() = default;

    virtual void UpdateEffects(double dt) = 0;
};

inline EffectPort& Effects() {
    return ScenarioPort<EffectPort>();
}
