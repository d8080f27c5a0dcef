#pragma once

// The effect runtime's lines of a screen trace (trace_text.h):
//
//   effect step=3 slot=0 class="CSoundEffect" category=16 update_mask=1 draw_mask=1 flags=3
//   time=0.05 se step=3 key="ef060" percent=100 delay=0 level=10000
//
// One "effect" line per registered effect in slot order (update_mask and
// draw_mask as unsigned numbers), one "se" line per sound effect that
// starts: the volume percent asked for, the delay it waited (0 when played
// at once) and its level 0..10000.

#include <cstdint>
#include <functional>
#include <string>

#include "effect/runtime/runtime.h"

namespace tavrin::effect {
class CEffect;
}

namespace screen_kit {

class frame_driver_t;
class trace_text_t;

// The class of an effect as a trace names it: its type's name without its
// namespaces ("CSoundEffect").
std::string effect_class_name(const tavrin::effect::CEffect& effect);

class effect_trace_t {
public:
    // Lines are stamped with the driver's step count (0 before the first
    // step, and without a driver). `out` and `driver` must outlive the
    // trace.
    explicit effect_trace_t(trace_text_t& out, const frame_driver_t* driver = nullptr)
        : out_(out), driver_(driver) {}

    // The lines of every registered effect.
    void registry(const tavrin::effect::runtime_t& runtime);
    // A listener for runtime_t::se_listener that writes the "se" lines.
    std::function<void(const tavrin::effect::se_start_t&)> se_listener();

private:
    std::int32_t step() const;

    trace_text_t& out_;
    const frame_driver_t* driver_;
};

}  // namespace screen_kit
