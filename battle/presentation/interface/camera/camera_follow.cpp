/*
 * Steers the scene's look-at point toward a battle actor and tests whether a cell's centre is in
 * view. follow_actor stores the target in the presentation state and picks the first follow state;
 * update_follow then reads the actor's drawn position at each step and either asks the scene to
 * glide there or writes the cameras directly. The target and the blockers are weak references
 * shared through the presentation state, so a destroyed actor ends the follow and a released
 * blocker frees the camera without any call to this object.
 */
#include "battle/presentation/interface/camera/camera_follow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/geometry.h"
#include "battle/presentation/interface/implement.h"
#include "core/scene.h"
#include "device/texture/graphic_scene.h"
#include "device/texture/view_snapshot.h"
#include "field/floor/direction.h"
#include "field/floor/grid.h"

namespace tavrin::Interface {
namespace {

bool has_nan(const D3DXVECTOR3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

// Drops the expired entries at the back; true when a live one remains.
template <class T>
bool any_alive_at_back(std::vector<std::weak_ptr<T>>& list) {
    // Trimming stops at the first live entry from the back, so an expired one in front of it stays
    // for now. [live, dead, dead] becomes [live] and gives true; [dead, live] is left alone and
    // gives true; [dead, dead] empties and gives false.
    while (!list.empty() && list.back().expired()) {
        list.pop_back();
    }
    return !list.empty();
}

}  // namespace

camera_follow_t::camera_follow_t(implement_t& state, tavrin::core::has_3d_t& scene,
                                 actor_lookup_t lookup, const tavrin::graphic::view_t& view)
    : state_(state), scene_(scene), lookup_(std::move(lookup)), view_(view) {}

std::shared_ptr<battle_actor_t> camera_follow_t::target() const {
    // Both an expired target and one of another type come out as null, so callers need a single
    // test.
    return std::dynamic_pointer_cast<battle_actor_t>(state_.follow_target.lock());
}

D3DXVECTOR3 camera_follow_t::look_at() const {
    const std::shared_ptr<tavrin::graphic::raw_camera_t>& camera =
        scene_.implement().scene().target_camera;
    if (!camera)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return D3DXVECTOR3(camera->target_x, camera->target_y, camera->target_z);
}

void camera_follow_t::follow_actor(unit_t unit) {
    // Calling an empty std::function throws, so an empty lookup counts as finding no actor.
    const std::shared_ptr<battle_actor_t> actor = lookup_ ? lookup_(unit) : nullptr;
    if (!actor) {
        state_.follow_target.reset();
        return;
    }
    // An expired target locks to null and so never equals the actor found, which makes it count as
    // a new target.
    const bool same = state_.follow_target.lock().get() == actor.get();
    if (!same) {
        state_.follow_target = actor;
        // Starting from the current drawn position keeps the first step from taking the gap
        // between the old and the new target for movement.
        last_seen_ = actor->drawn_position;
        lead_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        leading_ = false;
        follow_state_ = 0;
    }
    // A target already in state 1 keeps it even if it has moved since the last step; measuring
    // again would turn that small gap into a glide.
    if (!(same && follow_state_ == 1))
        follow_state_ = distance(actor->drawn_position, look_at()) < kOnTarget ? 1 : -1;
}

bool camera_follow_t::is_following() {
    if (state_.follow_target.expired())
        return false;
    return !any_alive_at_back(state_.follow_blockers);
}

D3DXVECTOR2 camera_follow_t::follow_screen_offset() {
    const std::shared_ptr<battle_actor_t> actor = target();
    if (!actor)
        return D3DXVECTOR2(0.0f, 0.0f);
    const D3DXVECTOR3 points[2] = {actor->drawn_position, look_at()};
    if (points[0] == points[1])
        return D3DXVECTOR2(0.0f, 0.0f);
    D3DXVECTOR3 projected[2];
    // Both points are already in world space, hence no world matrix. The difference is in screen
    // units, with positive y downward.
    D3DXVec3ProjectArray(projected, sizeof(D3DXVECTOR3), points, sizeof(D3DXVECTOR3),
                         &view_.viewport, &view_.projection, &view_.view, nullptr, 2);
    return D3DXVECTOR2(projected[0].x - projected[1].x, projected[0].y - projected[1].y);
}

void camera_follow_t::update_follow() {
    // 1.
    const std::shared_ptr<battle_actor_t> actor = target();
    if (!actor)
        return;
    // 2.
    if (any_alive_at_back(state_.follow_blockers)) {
        // State 0 makes the first step after the blockers are gone measure the distance afresh,
        // since the camera may have been moved meanwhile.
        follow_state_ = 0;
        return;
    }
    // A target not placed yet would take the camera to NaN for good.
    if (has_nan(actor->drawn_position))
        return;
    const D3DXVECTOR3 look = look_at();
    // 3.
    if (follow_state_ == 0)
        follow_state_ = distance(actor->drawn_position, look) < kOnTarget ? 1 : -1;
    // 4.
    D3DXVECTOR3 t = actor->drawn_position;
    if (!any_alive_at_back(actor->move_tokens)) {
        if (leading_) {
            lead_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            leading_ = false;
            last_seen_ = t;
        }
    } else if (t != last_seen_) {
        // The direction comes from the drawn displacement since the last step that saw movement,
        // not from the way the actor faces. A step without movement keeps the previous lead.
        const float yaw = tavrin::stratum::vector_angle(t - last_seen_);
        // A rise or fall has no horizontal direction: the lead stays.
        if (!std::isnan(yaw)) {
            lead_ = spherical_offset(yaw, 0.0f, kLead);
            leading_ = true;
        }
        last_seen_ = t;
    }
    if (leading_)
        t += lead_;
    tavrin::core::scene_t& scene = scene_.implement().scene();
    // Only -1 gets here, as 0 was resolved above. Gliding does not change the state: reaching the
    // target leaves it at -1 until a blocker resets it or follow_actor measures again.
    if (follow_state_ < 1) {
        // 5.
        if (t == look)
            return;
        const float d = distance(t, look);
        if (d < kOnTarget) {
            scene_.set_camera_point(t, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        } else if (d >= kFar) {
            scene_.set_camera_point_default(t);
        } else {
            // With d = 1.25 the factor is sqrt(0.25) = 0.5, half the current rates. Below d =
            // 0.3125 the root falls under 0.25 and the floor holds, so the glide does not slow to
            // a crawl near its end.
            const float f = std::max(std::sqrt(d / kFar), 0.25f);
            const tavrin::graphic::raw_camera_t& rates = scene.current.camera_damping;
            scene_.set_camera_point(
                t, D3DXVECTOR3(rates.target_x * f, rates.target_y * f, rates.target_z * f));
        }
        return;
    }
    // 6. On the target: the look-at point is its drawn position, and the
    // shown camera stands on it at once rather than gliding there.
    const D3DXVECTOR3& p = actor->drawn_position;
    tavrin::graphic::raw_camera_t* camera = tavrin::graphic::writable_camera(scene.target_camera);
    camera->target_x = p.x;
    camera->target_y = p.y;
    camera->target_z = p.z;
    scene.current.camera.target_x = p.x;
    scene.current.camera.target_y = p.y;
    scene.current.camera.target_z = p.z;
}

bool on_screen(const tavrin::graphic::view_t& view, grid_cell_t cell) {
    const D3DXVECTOR3 centre = tavrin::stratum::cell_position({cell.x, cell.y});
    if (has_nan(centre))
        return false;
    D3DXVECTOR3 p;
    D3DXVec3Project(&p, &centre, &view.viewport, &view.projection, &view.view, nullptr);
    const D3DVIEWPORT9& v = view.viewport;
    const float left = static_cast<float>(v.X);
    const float top = static_cast<float>(v.Y);
    const float right = left + static_cast<float>(v.Width);
    const float bottom = top + static_cast<float>(v.Height);
    // Half-open bounds match the pixels: with X = 0 and Width = 800, a centre at 0 is inside and
    // one at 800 is not.
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom && p.z > 0.0f && p.z < 1.0f;
}

}  // namespace tavrin::Interface
