#pragma once

// The white flash over the whole virtual screen (1280 x 720): it fades in,
// holds and fades out by one of three speeds, then removes itself. The
// battle mode's core owns it (its suicider list) and advances and draws it.

#include <cstdint>
#include <memory>

#include "base/driver/advancer.h"
#include "base/driver/suicider.h"

namespace tavrin::core {
class core_t;
}
namespace tavrin::widget {
class solid_box_t;
}

namespace tavrin::Interface {

// Index into the phase tables: fade-in 0.1, 0.1, 0 s; hold 0.3, 0.1, 0 s.
enum class ScreenFlashSpeed : std::int32_t { slow = 0, normal = 1, instant = 2 };

class white_t : public tavrin::advancer::node_t, public tavrin::suicider::node_t {
public:
    static constexpr std::int32_t kDrawPriority = 0x7FFFFFFC;

    // Phases: 0 start, 1 fading in, 2 holding, 3 fading out, 4 done. A speed
    // outside 0..2 counts as 1.
    white_t(ScreenFlashSpeed speed, double fade_out);

    // Per running step: elapsed += dt, then the phases, several in one step
    // when they end (each switch restarts elapsed at 0 and drops the rest of
    // the step). Phase 4 removes the node.
    void advance(const tavrin::advancer::state_t& step) override;

    std::int32_t phase() const { return phase_; }
    const std::shared_ptr<tavrin::widget::solid_box_t>& box() const { return box_; }

private:
    void enter(std::int32_t phase, double length);

    std::int32_t speed_;
    double fade_out_;
    std::int32_t phase_ = 0;
    double elapsed_ = 0.0;
    double length_ = 0.0;
    std::shared_ptr<tavrin::widget::solid_box_t> box_;
};

// Makes a flash and registers it with `core` (its box in the draw
// container, the flash in the advancer container and the suicider list).
// The returned pointer is for watching; the core owns the flash.
std::shared_ptr<white_t> playScreenFlash(tavrin::core::core_t& core, ScreenFlashSpeed speed,
                                         double fade_out);

// The flash of an effect-table row: speed 0 when `param1` is below -0.01, 2
// above 0.01, else 1.
ScreenFlashSpeed flash_speed_of(float param1);

}  // namespace tavrin::Interface
