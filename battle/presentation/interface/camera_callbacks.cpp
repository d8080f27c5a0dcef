/*
 * Makes the camera, shake and light nodes by passing the matching method of the state's camera
 * port, with its arguments, to call_port. The port is read from the state when the node is
 * requested, so the state pointer must be valid by then. Most functions forward their arguments as
 * they are; the shorter angle and lens forms fill in the rest of the port's argument list.
 */
#include "battle/presentation/interface/camera_callbacks.h"

#include "battle/presentation/interface/camera_port.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_call.h"

namespace tavrin::Interface {

using detail::call_port;

node_ptr make_follow_callback(implement_t* state, unit_t unit) {
    return call_port(state, state->camera(), &camera_port_t::follow, unit);
}

node_ptr make_reset_callback(implement_t* state) {
    return call_port(state, state->camera(), &camera_port_t::reset_follow);
}

node_ptr make_snap_camera_callback(implement_t* state) {
    return call_port(state, state->camera(), &camera_port_t::snap_camera);
}

node_ptr make_shake_callback(implement_t* state, float strength, double duration) {
    return call_port(state, state->camera(), &camera_port_t::shake, strength, duration);
}

node_ptr make_light_callback(implement_t* state, std::shared_ptr<const void> key,
                             const D3DLIGHT9& light, double fade_in, double fade_out) {
    // The key is moved along, so this function keeps no share in it that could prolong the light.
    return call_port(state, state->camera(), &camera_port_t::light, std::move(key), light, fade_in,
                     fade_out);
}

node_ptr make_camera_target_callback(implement_t* state, D3DXVECTOR3 point, float s) {
    return call_port(state, state->camera(), &camera_port_t::camera_target, point, s);
}

node_ptr make_camera_look_callback(implement_t* state, D3DXVECTOR3 point, float s) {
    return call_port(state, state->camera(), &camera_port_t::camera_look, point, s);
}

node_ptr make_camera_point_callback(implement_t* state, D3DXVECTOR3 point, D3DXVECTOR3 paired) {
    return call_port(state, state->camera(), &camera_port_t::camera_point, point, paired);
}

node_ptr make_camera_eye_callback(implement_t* state, D3DXVECTOR3 point, D3DXVECTOR3 paired) {
    return call_port(state, state->camera(), &camera_port_t::camera_eye, point, paired);
}

node_ptr make_camera_angles_callback(implement_t* state, float distance, float pitch, float yaw,
                                     float paired) {
    // Repeats the one rate for distance, pitch and yaw: 0.1 becomes 0.1, 0.1, 0.1. The three
    // copies also select the longer overload.
    return make_camera_angles_callback(state, distance, pitch, yaw, paired, paired, paired);
}

node_ptr make_camera_angles_callback(implement_t* state, float distance, float pitch, float yaw,
                                     float paired_distance, float paired_pitch, float paired_yaw) {
    return call_port(state, state->camera(), &camera_port_t::camera_angles, distance, pitch, yaw,
                     paired_distance, paired_pitch, paired_yaw);
}

node_ptr make_camera_lens_callback(implement_t* state, float lens0, float lens1, float paired) {
    // Both lens values share one rate, and the final true lets lens 1 change too.
    return call_port(state, state->camera(), &camera_port_t::camera_lens, lens0, lens1, paired,
                     paired, true);
}

// With three arguments after the state the other overload is chosen; with two, the second is the
// rate of lens 0, not a value for lens 1.
node_ptr make_camera_lens_callback(implement_t* state, float lens0, float paired0) {
    // The zeros only fill the argument list. The false is what keeps them from use: with true,
    // program_camera_t would set lens 1 and its rate to 0.
    return call_port(state, state->camera(), &camera_port_t::camera_lens, lens0, 0.0f, paired0,
                     0.0f, false);
}

}  // namespace tavrin::Interface
