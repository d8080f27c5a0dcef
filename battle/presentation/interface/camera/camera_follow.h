#pragma once

// The camera that follows a battle actor. The presentation state keeps the
// actor followed and the blockers that hold the camera (implement_t's
// follow_target and follow_blockers); this object keeps the rest of the
// follow (its state, the look-ahead lead and where the actor was last
// seen), finds actors through the lookup it is handed and moves the 3D
// scene's camera. The program's camera port owns one per battle and runs
// update_follow from the state's own advance, after every other node of
// the step.
//
// The follow state: 0 not known, 1 on the actor (the camera's look-at point
// is the actor's drawn position, set every step), -1 catching up (the
// look-at point glides toward the actor, 2.5 world units ahead of it while
// it holds a move token).
//
// Frame thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::core {
class has_3d_t;
}
namespace tavrin::graphic {
struct view_t;
}

namespace tavrin::Interface {

class implement_t;
class battle_actor_t;

// The actor of a unit, or null; the actor registry answers it in the
// program, a test its own actors.
using actor_lookup_t = std::function<std::shared_ptr<battle_actor_t>(unit_t)>;

class camera_follow_t {
public:
    // How far ahead of a moving actor the camera aims, in world units.
    static constexpr float kLead = 2.5f;
    // Closer than this, a point counts as the camera's look-at point.
    static constexpr float kOnTarget = 0.001f;
    // From this distance on the camera glides at the scene's default rates.
    static constexpr float kFar = 5.0f;

    // `state`, `scene` and `view` must outlive this object. `view` is the
    // view the scene was last drawn with (viewport, view and projection),
    // which follow_screen_offset projects with.
    camera_follow_t(implement_t& state, tavrin::core::has_3d_t& scene, actor_lookup_t lookup,
                    const tavrin::graphic::view_t& view);

    // Starts following the unit's actor. Without one the follow target is
    // cleared. A new target starts with no lead and seen where it is drawn;
    // unless the target stays the same and on target, the state becomes 1
    // when the actor is drawn within 0.001 of the look-at point, else -1.
    void follow_actor(unit_t unit);
    // True while the follow target lives and no follow blocker does (the
    // expired blockers at the back are dropped first).
    bool is_following();
    // The target's drawn position minus the camera's look-at point, both
    // projected to the screen; (0, 0) without a live target or when the two
    // points are the same.
    D3DXVECTOR2 follow_screen_offset();
    // The step's update: a live blocker holds the camera and resets the
    // state to 0; a target drawn at a position with a NaN component (not
    // placed yet) skips the step, the state and the camera untouched.
    // Otherwise, with T the drawn position plus the lead:
    //  - state below 1: the look-at point goes to T; at a distance d below
    //    0.001 with look-at rates (0, 0, 0), from 5 on with the scene's
    //    default rates, between with the current rates scaled by
    //    max(sqrt(d / 5), 0.25);
    //  - state 1: the look-at point is the drawn position itself (no lead)
    //    and the shown camera is put on it at once, without gliding.
    // The lead: while the target holds a live move token and has moved since
    // it was last seen, 2.5 units along its horizontal motion (a purely
    // vertical move has no direction and keeps the lead); once it holds
    // none, the lead drops to 0 at the next step.
    void update_follow();

    std::int32_t follow_state() const { return follow_state_; }
    bool leading() const { return leading_; }
    const D3DXVECTOR3& lead() const { return lead_; }
    const D3DXVECTOR3& last_seen() const { return last_seen_; }

private:
    // The target when it lives and is a battle actor.
    std::shared_ptr<battle_actor_t> target() const;
    D3DXVECTOR3 look_at() const;

    implement_t& state_;
    tavrin::core::has_3d_t& scene_;
    actor_lookup_t lookup_;
    const tavrin::graphic::view_t& view_;
    std::int32_t follow_state_ = 0;
    bool leading_ = false;
    D3DXVECTOR3 lead_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 last_seen_{0.0f, 0.0f, 0.0f};
};

// True when the centre of `cell` (on the ground of the current floor)
// projects with `view` inside its viewport (left and top inclusive, right
// and bottom exclusive) in front of the camera and before the far plane
// (depth strictly between 0 and 1). An unset coordinate gives false.
bool on_screen(const tavrin::graphic::view_t& view, grid_cell_t cell);

}  // namespace tavrin::Interface
