/*
 * Inline forwarders from one set of names to the makers in the callback headers. They keep no
 * state and check nothing, so what happens on a null state or an unknown unit is decided by the
 * maker called. Most pass their arguments on in the same order, and handles, vectors and strings
 * taken by value are moved along. The exceptions are a kotodama alias that swaps two arguments and
 * the two message box overloads, which fill in the arguments their callers leave out.
 */
#pragma once

// The names under which other parts of the battle call some of the
// presentation's node makers. Each is the maker it forwards to, with that
// maker's meaning.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/camera_callbacks.h"
#include "battle/presentation/interface/effect_callbacks.h"
#include "battle/presentation/interface/flow_callbacks.h"
#include "battle/presentation/interface/hud_callbacks.h"

namespace tavrin::Interface {

// Returns the timing values themselves, where most of the aliases here return a node to be run
// later.
inline effect_moments_t effect_times(implement_t* state, std::int32_t id, const grid_rect_t& source,
                                     floor_point_t target) {
    return effect_timing(state, id, source, target);
}
inline node_ptr make_gauge_callback(implement_t* state, std::int32_t mp, std::int32_t maximum,
                                    bool jump) {
    return make_mp_callback(state, mp, maximum, jump);
}
inline node_ptr make_regard_callback(implement_t* state, unit_t unit) {
    return make_follow_callback(state, unit);
}
inline node_ptr make_fast_forward_blocker_callback(implement_t* state,
                                                   std::weak_ptr<const void> blocker) {
    return make_blocker_callback(state, std::move(blocker));
}
// The vector holds owning handles. A caller that passes a copy still keeps the nodes alive through
// its own vector; one that moves it in gives up its shares.
inline node_ptr make_discard_callback(implement_t* state,
                                      std::vector<std::shared_ptr<void>> nodes) {
    return make_clear_callback(state, std::move(nodes));
}
inline node_ptr make_sight_callback(implement_t* state, bool flag) {
    return make_marker_blind_callback(state, flag);
}
inline node_ptr make_vanish_callback(implement_t* state, unit_t unit, std::int32_t size) {
    return make_vanish_smoke_callback(state, unit, size);
}
// Takes a floor point, where make_set_actor_cell_callback takes a grid cell; both carry the height
// last.
inline node_ptr make_place_actor_at_callback(implement_t* state, unit_t unit, floor_point_t point,
                                             float height) {
    return make_place_actor_at_point_callback(state, unit, point, height);
}
// Places the unit's actor on `cell`, `third` above the floor.
inline node_ptr make_set_actor_cell_callback(implement_t* state, unit_t unit, grid_cell_t cell,
                                             float third) {
    return make_place_actor_at_height_callback(state, unit, cell, third);
}
inline node_ptr make_scale_callback(implement_t* state, unit_t unit, float scale, double seconds) {
    return make_scale_actor_callback(state, unit, scale, seconds);
}
inline node_ptr make_turn_to_angle_callback(implement_t* state, unit_t unit, float yaw, bool lean,
                                            bool refresh) {
    return make_face_angle_callback(state, unit, yaw, lean, refresh);
}
inline node_ptr make_companion_pause_callback(implement_t* state, unit_t unit,
                                              std::weak_ptr<const void> pause, std::int32_t which) {
    return make_pause_bogey_callback(state, unit, std::move(pause), which);
}
inline node_ptr make_end_motion_callback(implement_t* state, unit_t unit) {
    return make_end_one_shot_callback(state, unit);
}
// The id comes before the unit here, the reverse of make_vanish_callback, where the unit precedes
// the number.
inline node_ptr make_flash_unit_callback(implement_t* state, std::int32_t id, unit_t unit) {
    return make_singly_on_actor_callback(state, id, unit);
}
inline node_ptr make_youkon_popup_callback(implement_t* state, grid_cell_t cell) {
    return make_youkon_pop_callback(state, cell);
}
// Same target as make_youkon_popup_callback, so a change to that maker shows under both names.
inline node_ptr make_pop_image_callback(implement_t* state, grid_cell_t cell) {
    return make_youkon_pop_callback(state, cell);
}
inline node_ptr make_kotodama_popup_callback(implement_t* state, std::uint32_t id,
                                             grid_cell_t cell) {
    return make_kotodama_pop_callback(state, id, cell);
}
// The cell comes first here and the id second, so the two are swapped on the way: (state, cell, 7)
// here and (state, 7, cell) through make_kotodama_popup_callback end in the same call.
inline node_ptr make_pop_kotodama_callback(implement_t* state, grid_cell_t cell, std::uint32_t id) {
    return make_kotodama_pop_callback(state, id, cell);
}
// The ping counter of marker kind `index`.
inline node_ptr make_callback_node(implement_t* state, std::int32_t index) {
    return make_reset_ping_count_callback(state, index);
}
// A notice without an on-close function, centred.
inline std::weak_ptr<notice_msgbox_t> make_notice_msgbox(implement_t* state, hud_text_t message) {
    // Passing four arguments selects the longer overload; with two the function would call itself.
    // The empty function stands for no on-close action.
    return make_notice_msgbox(state, std::move(message), std::function<void()>(), 0.0f);
}
// A question whose cursor starts on no.
inline std::weak_ptr<query_msgbox_t> make_query_msgbox(implement_t* state, hud_text_t heading,
                                                       hud_text_t label,
                                                       std::function<void(bool)> on_close) {
    // The fifth argument selects the longer overload and is the starting answer, false for no.
    return make_query_msgbox(state, std::move(heading), std::move(label), std::move(on_close),
                             false);
}

}  // namespace tavrin::Interface
