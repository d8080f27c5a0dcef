#pragma once

// The port through which the camera and the 3D scene's lights fill the
// facade: where the camera looks and whom it follows, its orbit and lens,
// shakes, the facade's lights, and whether a cell is on screen. Installed by
// the folder that drives the scene; each battle's presentation state makes
// one (port_makers.h).

#include <cstdint>
#include <memory>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

struct D3DLIGHT9;

namespace tavrin::Interface {

class camera_port_t {
public:
    virtual ~camera_port_t() = default;

    // True when the centre of `cell` projects inside the screen.
    virtual bool on_screen(grid_cell_t cell) = 0;
    // At once: the scene's camera looks at the world position of `cell`
    // without gliding, any flight of its eye dropped; an unset coordinate
    // leaves the camera as it is.
    virtual void place_camera(grid_cell_t cell) = 0;
    // The camera-follow update, once per step (the state's own advance).
    virtual void update_follow() = 0;

    virtual node_ptr follow(unit_t unit) = 0;
    virtual node_ptr reset_follow() = 0;
    virtual node_ptr snap_camera() = 0;
    virtual node_ptr set_player_actor(unit_t unit) = 0;
    virtual node_ptr look_at_cell(std::int32_t unused, grid_cell_t cell, float height, float s) = 0;
    virtual node_ptr look_at_position(std::int32_t unused, floor_point_t point, float height) = 0;
    virtual node_ptr look_at_rect(std::int32_t unused, grid_rect_t rect, float height) = 0;
    virtual node_ptr camera_target(D3DXVECTOR3 point, float s) = 0;
    virtual node_ptr camera_look(D3DXVECTOR3 point, float s) = 0;
    virtual node_ptr camera_point(D3DXVECTOR3 point, D3DXVECTOR3 paired) = 0;
    virtual node_ptr camera_eye(D3DXVECTOR3 point, D3DXVECTOR3 paired) = 0;
    // Distance, pitch and yaw, each with its paired value.
    virtual node_ptr camera_angles(float distance, float pitch, float yaw, float paired_distance,
                                   float paired_pitch, float paired_yaw) = 0;
    // Lens value 0 and 1 with their paired values; `both` false changes lens
    // value 0 only.
    virtual node_ptr camera_lens(float lens0, float lens1, float paired0, float paired1,
                                 bool both) = 0;
    virtual node_ptr shake(float strength, double duration) = 0;
    virtual node_ptr light(std::shared_ptr<const void> key, const D3DLIGHT9& light, double fade_in,
                           double fade_out) = 0;
};

}  // namespace tavrin::Interface
