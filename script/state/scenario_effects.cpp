/*
 * Advances and draws one masked group of the effect runtime; skipping takes the same timed step as
 * a normal frame and then also ends the view frame.
 */
#include "script/state/scenario_effects.h"

void UpdateScenarioEffects(double seconds) {
    tavrin::effect::update_with_mask(Effects(), seconds, kScenarioEffectUpdateMask);
}

void SkipScenarioEffects(double seconds) {
    tavrin::effect::runtime_port_t& effects = Effects();
    tavrin::effect::update_with_mask(effects, seconds, kScenarioEffectUpdateMask);
    effects.end_view_frame();
}

void DrawScenarioEffects() {
    tavrin::effect::runtime_port_t& effects = Effects();
    effects.refresh_view();
    effects.apply_lights();
    effects.draw_layer(kScenarioEffectLayer, kScenarioEffectDrawMask);
}
