/*
 * Turns camera requests into callback nodes that change the 3D scene when they run, and serves a
 * few calls at once. The nodes capture the state and their arguments rather than the port, and
 * look up the scene or the port again through the state. The look-at requests work out their world
 * point while the node is being made and then share camera_target. Scene changes go through
 * on_scene, which hands the live scene to the functions of scene_camera.
 */
#include "battle/presentation/interface/camera/program_camera.h"

#include <limits>
#include <utility>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/camera/lights.h"
#include "battle/presentation/interface/camera/scene_camera.h"
#include "battle/presentation/interface/implement.h"
#include "core/scene.h"

namespace tavrin::Interface {

// The scene is dereferenced here, so the state must already have one when the port is made,
// although the later methods check for its absence. The follower gets a lookup function instead of
// an actor, so a unit is resolved when the follower asks for it.
program_camera_t::program_camera_t(implement_t& state, const tavrin::graphic::view_t& view)
    : state_(state),
      view_(view),
      follow_(
          state, *state.scene(),
          [presentation = &state](unit_t unit) { return find_battle_actor(presentation, unit); },
          view) {}

bool program_camera_t::on_screen(grid_cell_t cell) {
    return Interface::on_screen(view_, cell);
}

// Acts at once, without a node. An unset coordinate turns into a NaN point, which the free
// function ignores.
void program_camera_t::place_camera(grid_cell_t cell) {
    if (tavrin::core::has_3d_t* scene = state_.scene())
        Interface::place_camera(*scene, cell_look_point(cell, 0.0f));
}

void program_camera_t::update_follow() {
    follow_.update_follow();
}

node_ptr program_camera_t::follow(unit_t unit) {
    // The port is found again when the node runs: the node may outlive it.
    implement_t* state = &state_;
    return make_callback(state, [state, unit] {
        // The cast gives null both when the state has no camera port and when the port is of
        // another type; the node then does nothing.
        if (auto* camera = dynamic_cast<program_camera_t*>(state->camera()))
            camera->follow_.follow_actor(unit);
    });
}

node_ptr program_camera_t::light(std::shared_ptr<const void> key, const D3DLIGHT9& light,
                                 double fade_in, double fade_out) {
    return make_light_node(&state_, std::move(key), light, fade_in, fade_out);
}

node_ptr program_camera_t::reset_follow() {
    implement_t* state = &state_;
    // Only the state's follow target is cleared, so this node needs neither the port nor a scene.
    return make_callback(state, [state] { state->follow_target.reset(); });
}

node_ptr program_camera_t::snap_camera() {
    implement_t* state = &state_;
    return make_callback(state, [state] {
        auto* camera = dynamic_cast<program_camera_t*>(state->camera());
        // A followed actor takes precedence: the follower runs one extra update and the player
        // actor is not looked at.
        if (camera != nullptr && camera->follow_.is_following()) {
            camera->follow_.update_follow();
            return;
        }
        // The player actor is held weakly, so it may be gone by now; then, or when it is not a
        // battle actor, the camera stays where it is. The zero vector passed below takes the place
        // of the approach rates that camera_target would pass.
        const auto player = std::dynamic_pointer_cast<battle_actor_t>(state->player_actor.lock());
        if (player != nullptr && state->scene() != nullptr)
            state->scene()->implement().set_camera_point(player->position(),
                                                         D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    });
}

node_ptr program_camera_t::set_player_actor(unit_t unit) {
    implement_t* state = &state_;
    return make_callback(state, [state, unit] {
        // A unit without an actor leaves the previous player actor in place instead of clearing
        // it.
        if (std::shared_ptr<actor_t> actor = state->find_actor(unit))
            state->player_actor = actor;
    });
}

// The point is computed here, not when the node runs, so it reflects the floor at the time of the
// request. The first argument is ignored.
node_ptr program_camera_t::look_at_cell(std::int32_t, grid_cell_t cell, float height, float s) {
    return camera_target(cell_look_point(cell, height), s);
}

node_ptr program_camera_t::look_at_position(std::int32_t, floor_point_t point, float height) {
    // NaN as the last argument selects the default look-at rates.
    return camera_target(floor_look_point(point, height), std::numeric_limits<float>::quiet_NaN());
}

node_ptr program_camera_t::look_at_rect(std::int32_t, grid_rect_t rect, float height) {
    return camera_target(rect_look_point(rect, height), std::numeric_limits<float>::quiet_NaN());
}

node_ptr program_camera_t::camera_target(D3DXVECTOR3 point, float s) {
    return on_scene([point, s](tavrin::core::has_3d_t& scene, implement_t&) {
        // The qualifier is needed: inside the class the plain name finds the member of the same
        // name, not the free function.
        Interface::camera_target(scene, point, s);
    });
}

node_ptr program_camera_t::camera_look(D3DXVECTOR3 point, float s) {
    return on_scene([point, s](tavrin::core::has_3d_t& scene, implement_t&) {
        Interface::camera_look(scene, point, s);
    });
}

node_ptr program_camera_t::camera_point(D3DXVECTOR3 point, D3DXVECTOR3 paired) {
    return on_scene([point, paired](tavrin::core::has_3d_t& scene, implement_t&) {
        Interface::camera_point(scene, point, paired);
    });
}

node_ptr program_camera_t::camera_eye(D3DXVECTOR3 point, D3DXVECTOR3 paired) {
    return on_scene([point, paired](tavrin::core::has_3d_t& scene, implement_t&) {
        Interface::camera_eye(scene, point, paired);
    });
}

node_ptr program_camera_t::camera_angles(float distance, float pitch, float yaw,
                                         float paired_distance, float paired_pitch,
                                         float paired_yaw) {
    // Each parameter is decided on its own. With distance 10 and NaN for pitch and yaw, distance
    // becomes 10, while pitch and yaw return to their loaded values only if an earlier call raised
    // their flags.
    return on_scene([=](tavrin::core::has_3d_t& scene, implement_t& state) {
        camera_parameter(scene, state, kRestoreDistance, distance, paired_distance);
        camera_parameter(scene, state, kRestorePitch, pitch, paired_pitch);
        camera_parameter(scene, state, kRestoreYaw, yaw, paired_yaw);
    });
}

node_ptr program_camera_t::camera_lens(float lens0, float lens1, float paired0, float paired1,
                                       bool both) {
    return on_scene([=](tavrin::core::has_3d_t& scene, implement_t& state) {
        camera_parameter(scene, state, kRestoreLens0, lens0, paired0);
        // Lens 1 has to be skipped, not passed as NaN: a NaN would restore the loaded value if its
        // flag were raised.
        if (both)
            camera_parameter(scene, state, kRestoreLens1, lens1, paired1);
    });
}

node_ptr program_camera_t::shake(float strength, double duration) {
    return on_scene([strength, duration](tavrin::core::has_3d_t& scene, implement_t&) {
        add_shake(scene, strength, duration);
    });
}

node_ptr program_camera_t::on_scene(
    std::function<void(tavrin::core::has_3d_t&, implement_t&)> action) {
    implement_t* state = &state_;
    return make_callback(state, [state, action = std::move(action)] {
        if (tavrin::core::has_3d_t* scene = state->scene())
            action(*scene, *state);
    });
}

}  // namespace tavrin::Interface
