#pragma once

// The pre-warm pass: one second of the pre-warmed auras' particles simulated
// within a single step, so that they appear already running.

#include <functional>

namespace tavrin::effect {
class runtime_port_t;
}

namespace tavrin::Interface {

// The run mask of the pass: every update group but group 1 (bit value 2).
inline constexpr std::int32_t kPrewarmMask = static_cast<std::int32_t>(0xFFFFFFFDu);
inline constexpr int kPrewarmSteps = 30;
inline constexpr double kPrewarmStep = 1.0 / 30.0;

// Saves the effects' run mask, then thirty times: `step_auras` (may be
// empty) steps the pre-warm list by 1/30 s; under kPrewarmMask the view is
// refreshed, the live light effects get their lights and every effect is
// stepped by 1/30 s; the view's frame flag is cleared. Restores the mask.
void run_prewarm_pass(tavrin::effect::runtime_port_t& effects,
                      const std::function<void(double)>& step_auras);

}  // namespace tavrin::Interface
