#pragma once

// The program's camera port: the camera that follows a battle actor (run
// from the presentation state's own advance), whether a cell is on screen,
// the facade's lights, and the callbacks that point, turn, zoom and shake
// the 3D scene's camera (scene_camera.h). Each node acts when it runs, on
// the state's scene and restore flags; the camera of the player actor is
// snapped to it when nothing is followed.
//
// Frame thread only.

#include <functional>

#include "battle/presentation/interface/camera/camera_follow.h"
#include "battle/presentation/interface/camera_port.h"

namespace tavrin::core {
class has_3d_t;
}

namespace tavrin::Interface {

class program_camera_t final : public camera_port_t {
public:
    // `view` is the view the scene was last drawn with; it outlives the
    // port. The actors are found through the state's registry.
    program_camera_t(implement_t& state, const tavrin::graphic::view_t& view);

    bool on_screen(grid_cell_t cell) override;
    void place_camera(grid_cell_t cell) override;
    void update_follow() override;
    // When it runs, the camera starts following the unit's actor.
    node_ptr follow(unit_t unit) override;
    node_ptr light(std::shared_ptr<const void> key, const D3DLIGHT9& light, double fade_in,
                   double fade_out) override;

    node_ptr reset_follow() override;
    node_ptr snap_camera() override;
    node_ptr set_player_actor(unit_t unit) override;
    node_ptr look_at_cell(std::int32_t unused, grid_cell_t cell, float height, float s) override;
    node_ptr look_at_position(std::int32_t unused, floor_point_t point, float height) override;
    node_ptr look_at_rect(std::int32_t unused, grid_rect_t rect, float height) override;
    node_ptr camera_target(D3DXVECTOR3 point, float s) override;
    node_ptr camera_look(D3DXVECTOR3 point, float s) override;
    node_ptr camera_point(D3DXVECTOR3 point, D3DXVECTOR3 paired) override;
    node_ptr camera_eye(D3DXVECTOR3 point, D3DXVECTOR3 paired) override;
    node_ptr camera_angles(float distance, float pitch, float yaw, float paired_distance,
                           float paired_pitch, float paired_yaw) override;
    node_ptr camera_lens(float lens0, float lens1, float paired0, float paired1,
                         bool both) override;
    node_ptr shake(float strength, double duration) override;

    camera_follow_t& follower() { return follow_; }

private:
    // A node that runs `action` on the state's scene (nothing without one).
    node_ptr on_scene(std::function<void(tavrin::core::has_3d_t&, implement_t&)> action);

    implement_t& state_;
    const tavrin::graphic::view_t& view_;
    camera_follow_t follow_;
};

}  // namespace tavrin::Interface
