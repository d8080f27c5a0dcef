#pragma once

// The kit's camera port: every cell is on screen, the follow update does
// nothing, and every operation answers a recorded node that ends at once. A
// shake adds its entry to the 3D scene's shake list when it runs.

#include "battle/presentation/interface/camera_port.h"
#include "tools/battle_kit/recording/recording_base.h"

namespace battle_kit {

class recording_camera_t : public camera_port_t, private recording_base_t {
public:
    recording_camera_t(implement_t& state, recorder_t& recorder)
        : recording_base_t(state, recorder), state_(state) {}

    bool on_screen(grid_cell_t cell) override;
    void place_camera(grid_cell_t cell) override;
    void update_follow() override;
    node_ptr follow(unit_t unit) override;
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
    node_ptr light(std::shared_ptr<const void> key, const D3DLIGHT9& light, double fade_in,
                   double fade_out) override;

private:
    implement_t& state_;
};

}  // namespace battle_kit
