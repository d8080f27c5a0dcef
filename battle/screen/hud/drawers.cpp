/*
 * Puts HUD drawers into the core's lists and slides the movable ones to their targets. Unless told
 * to jump, move_to only sets the goal; advance does the moving on running steps and may end the
 * node on arrival. Two positions are kept apart: position_ is the last target asked for, while
 * motion_ holds the point reached so far and exists only while a move or a removal is pending.
 */
#include "battle/screen/hud/drawers.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "device/texture/graphic_scene.h"

namespace tavrin::Interface {

std::shared_ptr<const D3DXMATRIXA16> make_translation_bone(float x, float y) {
    return tavrin::graphic::translation_matrix(x, y);
}

widgets_drawer_t::widgets_drawer_t(const std::shared_ptr<widgets_drawer_t>& self,
                                   tavrin::core::core_t& core, std::int32_t priority)
    : tavrin::draw::has_children_t(priority, 0.0f),
      tavrin::pre_shared::enable_pre_shared_from_this<widgets_drawer_t>(self) {
    core.draw_container().push_back(self);
}

movable_widgets_drawer_t::movable_widgets_drawer_t(
    const std::shared_ptr<movable_widgets_drawer_t>& self, tavrin::core::core_t& core,
    D3DXVECTOR2 start)
    : widgets_drawer_t(self, core, kPriority), tavrin::advancer::node_t(0), position_(start) {
    transform = make_translation_bone(start.x, start.y);
    core.advancers().push_back(self);
    tavrin::suicider::attach(core.owned_nodes, self);
}

movable_widgets_drawer_t::~movable_widgets_drawer_t() = default;

void movable_widgets_drawer_t::place(double x, double y) {
    transform = make_translation_bone(static_cast<float>(x), static_cast<float>(y));
}

void movable_widgets_drawer_t::move_to(D3DXVECTOR2 target, bool jump, bool remove) {
    if (jump) {
        position_ = target;
        place(target.x, target.y);
        // With the target equal to the current point, the next running advance finds distance 0
        // and does the removal, not this call.
        if (remove)
            motion_ =
                std::make_unique<motion_t>(motion_t{target.x, target.y, target.x, target.y, true});
        else
            motion_.reset();
        return;
    }
    // position_ is the goal, so this also catches a repeat of the target during a slide, which
    // goes on undisturbed.
    if (target == position_ && !remove)
        return;
    // A slide under way keeps the point it has reached and turns to the new target from there, so
    // the drawer does not skip.
    if (motion_) {
        motion_->target_x = target.x;
        motion_->target_y = target.y;
        motion_->remove = remove;
    } else {
        motion_ = std::make_unique<motion_t>(
            motion_t{position_.x, position_.y, target.x, target.y, remove});
    }
    position_ = target;
}

void movable_widgets_drawer_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.running || !motion_)
        return;
    motion_t& m = *motion_;
    const double distance = std::hypot(m.target_x - m.x, m.target_y - m.y);
    if (distance <= 1.0) {
        place(m.target_x, m.target_y);
        // Copied out because the reset destroys the object m refers to.
        const bool remove = m.remove;
        motion_.reset();
        // The node may be destroyed by its own removal: nothing after it.
        if (remove && owner() != nullptr)
            suicide();
        return;
    }
    const double dt = step.step_time;
    const auto approach = [dt](double& current, double target) {
        const double delta = target - current;
        const double size = std::fabs(delta);
        // The move shrinks with the root of the distance: at a step_time of 0.01, 100 away moves 5
        // and 25 away moves 2.5. The cap at size prevents overshoot.
        const double move = std::min(size, std::sqrt(size) * dt * 50.0);
        current += delta < 0.0 ? -move : move;
    };
    const double x0 = std::trunc(m.x);
    const double y0 = std::trunc(m.y);
    approach(m.x, m.target_x);
    approach(m.y, m.target_y);
    // Only a change of a whole part updates the transform: 10.2 to 10.8 leaves it, 10.8 to 11.1
    // places the drawer.
    if (std::trunc(m.x) != x0 || std::trunc(m.y) != y0)
        place(m.x, m.y);
}

}  // namespace tavrin::Interface
