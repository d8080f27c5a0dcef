/*
 * Runs the effects ahead in a fixed loop of small steps under a borrowed update mask, then puts
 * the caller's mask back.
 */
#include "battle/screen/hud/prewarm.h"

#include <cstdint>

#include "device/effect_runtime_port.h"

namespace tavrin::Interface {

void run_prewarm_pass(tavrin::effect::runtime_port_t& effects,
                      const std::function<void(double)>& step_auras) {
    const std::int32_t saved = effects.update_mask();
    for (int i = 0; i < kPrewarmSteps; ++i) {
        if (step_auras)
            step_auras(kPrewarmStep);
        // Set anew in each round, whatever step_auras did to the mask.
        effects.set_update_mask(kPrewarmMask);
        effects.refresh_view();
        effects.apply_lights();
        effects.update(kPrewarmStep);
        effects.end_view_frame();
    }
    effects.set_update_mask(saved);
}

}  // namespace tavrin::Interface
