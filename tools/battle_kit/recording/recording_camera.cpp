/*
 * Turns camera calls into text for the recorder and, where the caller expects one, a node, without
 * moving any view. The text is formed from the method's name and arguments; moment passes it to
 * the recorder while the node is being built and then uses the same text for the node. on_screen
 * and place_camera have no node to answer, so they write through note instead. Shake alone gives
 * its node work to do, and that work touches the shared presentation state.
 */
#include "tools/battle_kit/recording/recording_camera.h"

#include "battle/presentation/interface/implement.h"
#include "core/scene.h"
#include "tools/battle_kit/recording/call_text.h"

namespace battle_kit {

// Every cell is on the screen; the query is recorded.
bool recording_camera_t::on_screen(grid_cell_t cell) {
    // The "query " prefix keeps questions apart from commands in the record, where place_camera's
    // line has no prefix.
    recorder_.note("query " + call_text("on_screen", cell));
    return true;
}

void recording_camera_t::place_camera(grid_cell_t cell) {
    recorder_.note(call_text("place_camera", cell));
}

// Leaves no line in the record, unlike the other methods here.
void recording_camera_t::update_follow() {}

node_ptr recording_camera_t::follow(unit_t unit) {
    return moment(call_text("follow", unit));
}

node_ptr recording_camera_t::reset_follow() {
    return moment(call_text("reset_follow"));
}

node_ptr recording_camera_t::snap_camera() {
    return moment(call_text("snap_camera"));
}

node_ptr recording_camera_t::set_player_actor(unit_t unit) {
    return moment(call_text("set_player_actor", unit));
}

// The unused argument is still written, so it takes the first place in the recorded line, ahead of
// the cell.
node_ptr recording_camera_t::look_at_cell(std::int32_t unused, grid_cell_t cell, float height,
                                          float s) {
    return moment(call_text("look_at_cell", unused, cell, height, s));
}

node_ptr recording_camera_t::look_at_position(std::int32_t unused, floor_point_t point,
                                              float height) {
    return moment(call_text("look_at_position", unused, point, height));
}

node_ptr recording_camera_t::look_at_rect(std::int32_t unused, grid_rect_t rect, float height) {
    return moment(call_text("look_at_rect", unused, rect, height));
}

node_ptr recording_camera_t::camera_target(D3DXVECTOR3 point, float s) {
    return moment(call_text("camera_target", point, s));
}

node_ptr recording_camera_t::camera_look(D3DXVECTOR3 point, float s) {
    return moment(call_text("camera_look", point, s));
}

node_ptr recording_camera_t::camera_point(D3DXVECTOR3 point, D3DXVECTOR3 paired) {
    return moment(call_text("camera_point", point, paired));
}

node_ptr recording_camera_t::camera_eye(D3DXVECTOR3 point, D3DXVECTOR3 paired) {
    return moment(call_text("camera_eye", point, paired));
}

node_ptr recording_camera_t::camera_angles(float distance, float pitch, float yaw,
                                           float paired_distance, float paired_pitch,
                                           float paired_yaw) {
    return moment(call_text("camera_angles", distance, pitch, yaw, paired_distance, paired_pitch,
                            paired_yaw));
}

node_ptr recording_camera_t::camera_lens(float lens0, float lens1, float paired0, float paired1,
                                         bool both) {
    return moment(call_text("camera_lens", lens0, lens1, paired0, paired1, both));
}

node_ptr recording_camera_t::shake(float strength, double duration) {
    // The entry {current, start, elapsed, duration}; the scene's update
    // lets it die out.
    implement_t* state = &state_;
    // The scene is looked up when the node runs, not when it is built, so a scene that appears in
    // between is used and a null one adds no entry. The lambda holds a plain pointer, so the
    // implement_t must outlive the node. For example, shake(0.5, 2.0) appends {0.5, 0.5, 0.0,
    // 2.0}: current and start strength are equal and no time has elapsed.
    return moment(call_text("shake", strength, duration), {}, [state, strength, duration] {
        if (tavrin::core::has_3d_t* scene = state->scene())
            scene->implement().scene().shakes.push_back({strength, strength, 0.0, duration});
    });
}

// The light is read only while the text is formed; the node is given no effect, so neither the
// light nor the key is captured for later.
node_ptr recording_camera_t::light(std::shared_ptr<const void> key, const D3DLIGHT9& light,
                                   double fade_in, double fade_out) {
    return moment(call_text("light", key, light, fade_in, fade_out));
}

}  // namespace battle_kit
