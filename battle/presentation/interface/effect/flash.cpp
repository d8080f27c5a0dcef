// The white screen flash.

#include "battle/presentation/interface/effect/flash.h"

#include <algorithm>

#include "core/core.h"
#include "widget/boxes.h"

namespace tavrin::Interface {
namespace {

// Takes a white box through a fade-in, a hold and a fade-out on the advancer's clock, then removes
// its node. advance() tests the phases in rising order without an else, so one step can pass
// through phases of zero length, and enter() clears the elapsed time at each change.
// playScreenFlash gives the core the box to draw and the flash to advance, and the two meet only
// in the box's alpha.
constexpr double kFadeIn[3] = {0.1, 0.1, 0.0};
constexpr double kHold[3] = {0.3, 0.1, 0.0};

}  // namespace

white_t::white_t(ScreenFlashSpeed speed, double fade_out)
    : tavrin::advancer::node_t(0),
      speed_(static_cast<std::int32_t>(speed)),
      fade_out_(fade_out),
      box_(std::make_shared<tavrin::widget::solid_box_t>(
          tavrin::widget::readable_rect_t{0.0f, 0.0f, 1280.0f, 720.0f}, 0xFFFFFFFFu, 0.0)) {
    // Keeps speed_ a valid index into the three-entry tables.
    if (speed_ < 0 || speed_ > 2)
        speed_ = 1;
    box_->set_order(kDrawPriority, 0.0f);
}

void white_t::enter(std::int32_t phase, double length) {
    phase_ = phase;
    elapsed_ = 0.0;
    length_ = length;
}

void white_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.advancing)
        return;
    elapsed_ += step.step_time;
    // The first running step starts the fade-in and its own time is cleared, so a 0.1 s fade-in
    // begins at alpha 0, while a length of 0 goes to full white and straight on.
    if (phase_ == 0)
        enter(1, kFadeIn[speed_]);
    if (phase_ == 1) {
        const double alpha = length_ > 0.0 ? std::clamp(elapsed_ / length_, 0.0, 1.0) : 1.0;
        box_->set_alpha(alpha);
        if (elapsed_ < length_)
            return;
        enter(2, kHold[speed_]);
    }
    if (phase_ == 2) {
        if (elapsed_ < length_)
            return;
        enter(3, fade_out_);
    }
    if (phase_ == 3) {
        // A NaN fade-out time ends at once (mended: it never would).
        const double alpha = length_ > 0.0 ? std::clamp(1.0 - elapsed_ / length_, 0.0, 1.0) : 0.0;
        box_->set_alpha(alpha);
        if (elapsed_ < length_)
            return;
        enter(4, 0.0);
        suicide();
    }
}

std::shared_ptr<white_t> playScreenFlash(tavrin::core::core_t& core, ScreenFlashSpeed speed,
                                         double fade_out) {
    auto flash = std::make_shared<white_t>(speed, fade_out);
    core.draw_container().push_back(flash->box());
    core.advancers().push_back(flash);
    tavrin::suicider::attach(core.owned_nodes, flash);
    return flash;
}

ScreenFlashSpeed flash_speed_of(float param1) {
    if (param1 < -0.01f)
        return ScreenFlashSpeed::slow;
    if (param1 > 0.01f)
        return ScreenFlashSpeed::instant;
    return ScreenFlashSpeed::normal;
}

}  // namespace tavrin::Interface
