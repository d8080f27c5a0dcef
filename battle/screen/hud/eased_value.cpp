/*
 * Eases a displayed number toward an integer target: set records the target, and step, given the
 * elapsed time, closes the gap at a speed that falls with the distance.
 */
#include "battle/screen/hud/eased_value.h"

#include <algorithm>
#include <cmath>

namespace tavrin::Interface {

bool eased_value_t::set(std::int32_t value, bool jump) {
    target_ = value;
    if (std::isnan(shown_)) {
        shown_ = value;
        moving_ = false;
        return true;
    }
    if (jump) {
        shown_ = value;
        moving_ = true;
        return true;
    }
    moving_ = static_cast<double>(value) != shown_;
    return false;
}

bool eased_value_t::step(double dt) {
    if (!moving_)
        return false;
    const double delta = static_cast<double>(target_) - shown_;
    const double size = std::fabs(delta);
    if (size < 1.0) {
        shown_ = target_;
        moving_ = false;
        return true;
    }
    const double before = std::trunc(shown_);
    // From 0 toward 100 with dt 0.02 the move is 31.6 x 0.02 x 15, about 9.5; the min keeps a long
    // step from overshooting.
    const double move = std::min(size, std::pow(size, 0.75) * dt * 15.0);
    shown_ += delta < 0.0 ? -move : move;
    return std::trunc(shown_) != before;
}

}  // namespace tavrin::Interface
