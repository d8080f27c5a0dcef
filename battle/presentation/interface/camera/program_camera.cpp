#include "battle/presentation/interface/camera/program_camera.h"

#include "base/log.h"
#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/camera/lights.h"
#include "battle/presentation/interface/implement.h"

namespace tavrin::Interface {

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

void program_camera_t::update_follow() {
    follow_.update_follow();
}

node_ptr program_camera_t::follow(unit_t unit) {
    // The port is found again when the node runs: the node may outlive it.
    implement_t* state = &state_;
    return make_callback(state, [state, unit] {
        if (auto* camera = dynamic_cast<program_camera_t*>(state->camera()))
            camera->follow_.follow_actor(unit);
    });
}

node_ptr program_camera_t::light(std::shared_ptr<const void> key, const D3DLIGHT9& light,
                                 double fade_in, double fade_out) {
    return make_light_node(&state_, std::move(key), light, fade_in, fade_out);
}

node_ptr program_camera_t::later(const char* operation) {
    if (logged_.insert(operation).second)
        LogPrintf("camera: %s does nothing yet", operation);
    return make_noop_callback(&state_);
}

node_ptr program_camera_t::reset_follow() {
    return later("reset_follow");
}
node_ptr program_camera_t::snap_camera() {
    return later("snap_camera");
}
node_ptr program_camera_t::set_player_actor(unit_t) {
    return later("set_player_actor");
}
node_ptr program_camera_t::look_at_cell(std::int32_t, grid_cell_t, float, float) {
    return later("look_at_cell");
}
node_ptr program_camera_t::look_at_position(std::int32_t, floor_point_t, float) {
    return later("look_at_position");
}
node_ptr program_camera_t::look_at_rect(std::int32_t, grid_rect_t, float) {
    return later("look_at_rect");
}
node_ptr program_camera_t::camera_target(D3DXVECTOR3, float) {
    return later("camera_target");
}
node_ptr program_camera_t::camera_look(D3DXVECTOR3, float) {
    return later("camera_look");
}
node_ptr program_camera_t::camera_point(D3DXVECTOR3, D3DXVECTOR3) {
    return later("camera_point");
}
node_ptr program_camera_t::camera_eye(D3DXVECTOR3, D3DXVECTOR3) {
    return later("camera_eye");
}
node_ptr program_camera_t::camera_angles(float, float, float, float, float, float) {
    return later("camera_angles");
}
node_ptr program_camera_t::camera_lens(float, float, float, float, bool) {
    return later("camera_lens");
}
node_ptr program_camera_t::shake(float, double) {
    return later("shake");
}

}  // namespace tavrin::Interface
