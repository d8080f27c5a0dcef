/*
 * Forwards free-function calls to the battle's ports: each maker names one port operation and
 * hands its arguments to call_port along with the facade's state. The port is fetched from the
 * state when the maker is called, not when the resulting node runs. The two result makers go to
 * the sound port, the others to the actors port. Handles and lists taken by value are moved
 * onward, so ownership passes through without an extra copy. The marker-blind maker also hangs a
 * callback of its own on the node, and the companion lookup returns a plain value instead of a
 * node.
 */
#include "battle/presentation/interface/actor_callbacks.h"

#include "battle/presentation/interface/actors_port.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_call.h"
#include "battle/presentation/interface/sound_port.h"

namespace tavrin::Interface {

using detail::call_port;

// The completion goes on as a weak handle, so the caller must keep its object alive for as long as
// it matters. timing and back share a type, so exchanging them would still compile; their order
// has to follow the port's.
node_ptr make_show_actor_callback(implement_t* state, unit_t unit,
                                  std::weak_ptr<const void> completion, fade_timing_t timing,
                                  fade_timing_t back, std::int32_t speed_class) {
    return call_port(state, state->actors(), &actors_port_t::show_actor, unit,
                     std::move(completion), timing, back, speed_class);
}

// Takes the same arguments as showing, in the same order, with the target added last.
node_ptr make_hide_actor_callback(implement_t* state, unit_t unit,
                                  std::weak_ptr<const void> completion, fade_timing_t timing,
                                  fade_timing_t back, std::int32_t speed_class, double target) {
    return call_port(state, state->actors(), &actors_port_t::hide_actor, unit,
                     std::move(completion), timing, back, speed_class, target);
}

node_ptr make_place_actor_callback(implement_t* state, unit_t unit, grid_cell_t cell) {
    return call_port(state, state->actors(), &actors_port_t::place_actor, unit, cell);
}

// Differs from plain placing by the explicit height, and goes to a separate port operation rather
// than an overload.
node_ptr make_place_actor_at_height_callback(implement_t* state, unit_t unit, grid_cell_t cell,
                                             float height) {
    return call_port(state, state->actors(), &actors_port_t::place_actor_at_height, unit, cell,
                     height);
}

// Takes a floor point in place of a cell, so the position is not tied to the grid.
node_ptr make_place_actor_at_point_callback(implement_t* state, unit_t unit, floor_point_t point,
                                            float height) {
    return call_port(state, state->actors(), &actors_port_t::place_actor_at_point, unit, point,
                     height);
}

node_ptr make_actor_height_callback(implement_t* state, unit_t unit, float height) {
    return call_port(state, state->actors(), &actors_port_t::actor_height, unit, height);
}

node_ptr make_scale_actor_callback(implement_t* state, unit_t unit, float scale, double seconds) {
    return call_port(state, state->actors(), &actors_port_t::scale_actor, unit, scale, seconds);
}

// in and at_once are neighbouring bools: (true, false) asks for a fade in that is not immediate,
// and exchanging them asks for an immediate fade out.
node_ptr make_fade_actor_callback(implement_t* state, unit_t unit, bool in, bool at_once) {
    return call_port(state, state->actors(), &actors_port_t::fade_actor, unit, in, at_once);
}

node_ptr make_modify_actor_callback(implement_t* state, unit_t unit, modify_t modification) {
    return call_port(state, state->actors(), &actors_port_t::modify_actor, unit, modification);
}

node_ptr make_change_aura_callback(implement_t* state, unit_t unit, aura_t aura, bool flag) {
    return call_port(state, state->actors(), &actors_port_t::change_aura, unit, aura, flag);
}

// Beginning and holding a hug name both units, and their order matters because both ids have the
// same type; ending one names a single unit.
node_ptr make_begin_hug_callback(implement_t* state, unit_t unit, unit_t partner, bool flag) {
    return call_port(state, state->actors(), &actors_port_t::begin_hug, unit, partner, flag);
}

node_ptr construct_hold_hug_callback(implement_t* state, unit_t unit, unit_t partner) {
    return call_port(state, state->actors(), &actors_port_t::hold_hug, unit, partner);
}

node_ptr make_end_hug_callback(implement_t* state, unit_t unit) {
    return call_port(state, state->actors(), &actors_port_t::end_hug, unit);
}

node_ptr make_end_one_shot_callback(implement_t* state, unit_t unit) {
    return call_port(state, state->actors(), &actors_port_t::end_one_shot, unit);
}

// Takes the facing as a float yaw, where the port's turn operation takes an integer direction;
// lean and refresh mean the same argument positions in both.
node_ptr make_face_angle_callback(implement_t* state, unit_t unit, float yaw, bool lean,
                                  bool refresh) {
    return call_port(state, state->actors(), &actors_port_t::face_angle, unit, yaw, lean, refresh);
}

// Reaches the variant with a selector; the port's pause_bogey takes no such argument.
node_ptr make_pause_bogey_callback(implement_t* state, unit_t unit, std::weak_ptr<const void> pause,
                                   std::int32_t which) {
    return call_port(state, state->actors(), &actors_port_t::pause_bogey_which, unit,
                     std::move(pause), which);
}

node_ptr make_vanish_smoke_callback(implement_t* state, unit_t unit, std::int32_t size) {
    return call_port(state, state->actors(), &actors_port_t::vanish_smoke, unit, size);
}

node_ptr make_hide_marker_callback(implement_t* state, unit_t unit,
                                   std::weak_ptr<const void> hider) {
    return call_port(state, state->actors(), &actors_port_t::hide_marker, unit, std::move(hider));
}

// Passes an owning handle, unlike the marker hider above, so the port operation receives a share
// in the hider's lifetime and the caller may drop its own.
node_ptr construct_radar_hider_callback(implement_t* state, unit_t unit,
                                        std::shared_ptr<void> hider) {
    return call_port(state, state->actors(), &actors_port_t::hide_on_radar, unit, std::move(hider));
}

// Goes to swap_one, the single-unit counterpart of swap: point, watched handle and duration are
// the same, but a reveal flag stands where swap has its second unit.
node_ptr make_deferred_actor_callback(implement_t* state, unit_t unit, bool reveal,
                                      floor_point_t point, std::weak_ptr<const void> watched,
                                      double duration) {
    return call_port(state, state->actors(), &actors_port_t::swap_one, unit, reveal, point,
                     std::move(watched), duration);
}

// The units go on in the caller's order with repeats intact; nothing here sorts them as
// has_actors_t does.
node_ptr make_two_actor_callback(implement_t* state, std::vector<unit_t> units,
                                 std::int32_t counter_start, floor_point_t point) {
    return call_port(state, state->actors(), &actors_port_t::two_actor, std::move(units),
                     counter_start, point);
}

node_ptr make_connect_bogeys_callback(implement_t* state, std::vector<unit_t> units) {
    return call_port(state, state->actors(), &actors_port_t::connect_bogeys, std::move(units));
}

node_ptr make_marker_blind_callback(implement_t* state, bool flag) {
    // The state is captured as a raw pointer, so it must outlive the node. The flag is captured by
    // value: two nodes built with true and then false each store their own value, and the last to
    // run decides.
    node_ptr node = call_port(state, state->actors(), &actors_port_t::marker_blind, flag);
    // The switch is stored when the node runs, as the actors see it.
    node->push(make_callback(state, [state, flag] { state->sight_unlimited = flag; }));
    return node;
}

// Shares the caller's set instead of copying it here, so changes made through another pointer to
// the same set could still be seen by the port.
node_ptr make_set_markers_callback(implement_t* state,
                                   std::shared_ptr<const std::set<unit_t>> units) {
    return call_port(state, state->actors(), &actors_port_t::set_markers, std::move(units));
}

node_ptr make_reset_markers_callback(implement_t* state,
                                     std::shared_ptr<const std::set<unit_t>> units) {
    return call_port(state, state->actors(), &actors_port_t::reset_markers, std::move(units));
}

node_ptr make_create_actor_callback(implement_t* state, const std::shared_ptr<actor_init_t>& init) {
    return call_port(state, state->actors(), &actors_port_t::create_actor, init);
}

node_ptr construct_erase_actor_callback(implement_t* state, unit_t unit) {
    return call_port(state, state->actors(), &actors_port_t::erase_actor, unit);
}

// slot and actor_id are both plain integers, slot first; the compiler will not notice them
// exchanged.
node_ptr make_attach_model_callback(implement_t* state, unit_t unit, std::int32_t slot,
                                    std::int32_t actor_id) {
    return call_port(state, state->actors(), &actors_port_t::attach_model, unit, slot, actor_id);
}

// Takes actor ids, not units, so it can be asked for before any unit has an actor.
node_ptr make_preload_callback(implement_t* state, std::vector<std::int32_t> actor_ids) {
    return call_port(state, state->actors(), &actors_port_t::preload_callback,
                     std::move(actor_ids));
}

node_ptr make_walk_token_callback(implement_t* state, std::weak_ptr<const void> token) {
    return call_port(state, state->actors(), &actors_port_t::walk_token, std::move(token));
}

node_ptr make_hiscale(implement_t* state, unit_t unit, std::weak_ptr<const void> watched,
                      float height, float factor) {
    return call_port(state, state->actors(), &actors_port_t::hiscale, unit, std::move(watched),
                     height, factor);
}

node_ptr make_blur(implement_t* state, unit_t unit, std::weak_ptr<const void> watched) {
    return call_port(state, state->actors(), &actors_port_t::blur, unit, std::move(watched));
}

// Narrowing to a weak handle leaves ownership with the caller. A token made as a temporary in the
// call would be gone when that statement ends, and the hold with it.
node_ptr make_hold_actor_callback(implement_t* state, unit_t unit,
                                  const std::shared_ptr<const void>& token) {
    return call_port(state, state->actors(), &actors_port_t::hold_actor, unit,
                     std::weak_ptr<const void>(token));
}

// The tag is fixed at 0, so callers of this maker choose just the flag.
node_ptr construct_update_marker_callback(implement_t* state, bool flag) {
    return call_port(state, state->actors(), &actors_port_t::refresh_markers, 0, flag);
}

node_ptr make_show_result_callback(implement_t* state, std::int32_t speaker, std::int32_t kind,
                                   answers_t answers) {
    return call_port(state, state->sound(), &sound_port_t::show_result, speaker, kind,
                     std::move(answers));
}

// The entries are shared and not const, so the caller and the sound port may be looking at the
// same vector; the single-result maker passes its speaker and kind by value.
node_ptr make_show_results_callback(implement_t* state,
                                    std::shared_ptr<std::vector<result_entry_t>> entries,
                                    answers_t answers) {
    return call_port(state, state->sound(), &sound_port_t::show_results, std::move(entries),
                     std::move(answers));
}

// Answers at once, while the makers' work waits for a node to run. A caller that stores the result
// keeps the connection as it was at this call, so ask again if it may have changed.
companion_t find_companion(implement_t* state) {
    return call_port(state, state->actors(), &actors_port_t::find_companion);
}

}  // namespace tavrin::Interface
