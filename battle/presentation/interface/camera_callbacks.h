#pragma once

// Callback nodes of the camera, the scene's shakes and the facade's lights.
// A NaN camera value stands for one not given.

#include <memory>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

struct D3DLIGHT9;

namespace tavrin::Interface {

node_ptr make_follow_callback(implement_t* state, unit_t unit);
// Forgets the actor the camera follows.
node_ptr make_reset_callback(implement_t* state);
node_ptr make_snap_camera_callback(implement_t* state);
node_ptr make_shake_callback(implement_t* state, float strength, double duration);
node_ptr make_light_callback(implement_t* state, std::shared_ptr<const void> key,
                             const D3DLIGHT9& light, double fade_in, double fade_out);
node_ptr make_camera_target_callback(implement_t* state, D3DXVECTOR3 point, float s);
node_ptr make_camera_look_callback(implement_t* state, D3DXVECTOR3 point, float s);
node_ptr make_camera_point_callback(implement_t* state, D3DXVECTOR3 point, D3DXVECTOR3 paired);
node_ptr make_camera_eye_callback(implement_t* state, D3DXVECTOR3 point, D3DXVECTOR3 paired);
// Distance, pitch and yaw with one paired value for all three, or one each.
node_ptr make_camera_angles_callback(implement_t* state, float distance, float pitch, float yaw,
                                     float paired);
node_ptr make_camera_angles_callback(implement_t* state, float distance, float pitch, float yaw,
                                     float paired_distance, float paired_pitch, float paired_yaw);
// Both lens values with one paired value, or lens value 0 alone.
node_ptr make_camera_lens_callback(implement_t* state, float lens0, float lens1, float paired);
node_ptr make_camera_lens_callback(implement_t* state, float lens0, float paired0);

}  // namespace tavrin::Interface
