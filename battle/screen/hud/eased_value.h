#pragma once

// The number behind every HUD gauge and counter: the shown value runs
// toward its target, fast while far and slower as it nears, so a gap of 100
// closes at about 474 a second at first. Callers redraw when an operation
// answers true (the whole-number part of the shown value changed).

#include <cstdint>
#include <limits>

namespace tavrin::Interface {

class eased_value_t {
public:
    // Sets the target. The first call shows it at once and answers true; a
    // jump shows it at once and leaves the value moving, so the next step
    // reports it (answers true); otherwise the value starts moving toward
    // it (answers false).
    bool set(std::int32_t value, bool jump);
    // One step of `dt` seconds: within 1 of the target the value snaps onto
    // it (true); else it moves by sign x min(|delta|, |delta|^0.75 x dt x 15)
    // and answers whether its whole-number part (truncated toward zero)
    // changed. False while not moving.
    bool step(double dt);

    std::int32_t target() const { return target_; }
    // NaN before the first set.
    double shown() const { return shown_; }
    bool moving() const { return moving_; }

private:
    std::int32_t target_ = 0;
    double shown_ = std::numeric_limits<double>::quiet_NaN();
    bool moving_ = false;
};

}  // namespace tavrin::Interface
