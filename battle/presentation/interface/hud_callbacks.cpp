/*
 * Turns the battle's HUD changes into nodes, and opens message boxes, by passing a hud_port_t
 * method and its arguments to call_port. The port is read from state->hud() while the node is
 * being built, so `state` must not be null even if the node is run much later. Texts, lists and
 * owning handles are taken by value and moved on. Two functions do something else: the marker
 * state adds a second node that updates the state, and the short query box goes through the long
 * one. Message boxes come back as weak pointers, not as nodes.
 */
#include "battle/presentation/interface/hud_callbacks.h"

#include <utility>

#include "battle/presentation/interface/hud_port.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_call.h"

namespace tavrin::Interface {

using detail::call_port;

// The text belongs to this call and is moved on, so the caller may change or drop its own copy at
// once.
node_ptr make_log_callback(implement_t* state, std::uint64_t key, hud_text_t text) {
    return call_port(state, state->hud(), &hud_port_t::log, key, std::move(text));
}

// `suppress` is a shared flag, not a plain bool, so its owner can still change it after this node
// is built. `keeper` is weak and does not keep its object alive. Unlike in the other functions
// here, `state` is the second parameter.
node_ptr make_log_unless_callback(std::shared_ptr<const bool> suppress, implement_t* state,
                                  std::uint64_t key, hud_text_t text,
                                  std::weak_ptr<const void> keeper) {
    return call_port(state, state->hud(), &hud_port_t::log_unless, std::move(suppress), key,
                     std::move(text), std::move(keeper));
}

// Hit points travel as doubles, here and for valets, while MP, TP and DP are integers; fractions
// of a hit point are not rounded off on the way.
node_ptr make_pc_hp_callback(implement_t* state, double hp, double maximum, bool jump) {
    return call_port(state, state->hud(), &hud_port_t::set_pc_hp, hp, maximum, jump);
}

node_ptr make_mp_callback(implement_t* state, std::int32_t mp, std::int32_t maximum, bool jump) {
    return call_port(state, state->hud(), &hud_port_t::set_mp, mp, maximum, jump);
}

node_ptr make_pc_level_callback(implement_t* state, std::int32_t level) {
    return call_port(state, state->hud(), &hud_port_t::set_pc_level, level);
}

// Takes the unit along with the values, and `restart` where the HP, MP and DP functions take
// `jump`.
node_ptr make_tp_callback(implement_t* state, std::int32_t tp, std::int32_t maximum, unit_t unit,
                          bool restart) {
    return call_port(state, state->hud(), &hud_port_t::set_tp, tp, maximum, unit, restart);
}

node_ptr make_dp_callback(implement_t* state, std::int32_t dp, bool jump) {
    return call_port(state, state->hud(), &hud_port_t::set_dp, dp, jump);
}

// Passes both the unit and the valet key. Later HP and level changes can name the valet by either
// one, through the plain functions or the by_key ones.
node_ptr make_add_valet_callback(implement_t* state, unit_t unit, std::int32_t valet_key,
                                 std::int32_t level, double hp, double maximum, valet_order_t order,
                                 bool jump) {
    return call_port(state, state->hud(), &hud_port_t::add_valet, unit, valet_key, level, hp,
                     maximum, order, jump);
}

node_ptr make_valet_hp_callback(implement_t* state, unit_t unit, double hp, double maximum,
                                bool jump) {
    return call_port(state, state->hud(), &hud_port_t::set_valet_hp, unit, hp, maximum, jump);
}

// For callers that hold the valet's key and not its unit. The key is an int32 and must not be
// mixed up with a unit id, which goes to make_valet_hp_callback.
node_ptr make_valet_hp_by_key_callback(implement_t* state, std::int32_t valet_key, double hp,
                                       double maximum, bool jump) {
    return call_port(state, state->hud(), &hud_port_t::set_valet_hp_by_key, valet_key, hp, maximum,
                     jump);
}

node_ptr make_valet_level_callback(implement_t* state, unit_t unit, std::int32_t level) {
    return call_port(state, state->hud(), &hud_port_t::set_valet_level, unit, level);
}

// The by-key partner of make_valet_level_callback, with a port method of its own.
node_ptr make_valet_level_by_key_callback(implement_t* state, std::int32_t valet_key,
                                          std::int32_t level) {
    return call_port(state, state->hud(), &hud_port_t::set_valet_level_by_key, valet_key, level);
}

node_ptr make_valet_state_callback(implement_t* state, unit_t unit, std::int32_t value) {
    return call_port(state, state->hud(), &hud_port_t::set_valet_state, unit, value);
}

// Reaches the port as hud_cleanup. The two flags are adjacent bools, so swapping them at a call
// site would compile without a warning.
node_ptr make_settle_valets_callback(implement_t* state, bool start, bool relocate) {
    return call_port(state, state->hud(), &hud_port_t::hud_cleanup, start, relocate);
}

// The holder is weak: the caller must keep the object alive itself, since this call does not.
node_ptr make_hold_gauges_callback(implement_t* state, std::weak_ptr<const void> holder) {
    return call_port(state, state->hud(), &hud_port_t::hold_gauges, std::move(holder));
}

node_ptr make_pc_actor_callback(implement_t* state, std::int32_t actor_id) {
    return call_port(state, state->hud(), &hud_port_t::set_pc_actor, actor_id);
}

node_ptr make_mp_flash_callback(implement_t* state, std::int32_t pip) {
    return call_port(state, state->hud(), &hud_port_t::mp_flash, pip);
}

// The owner is a shared_ptr, so passing it on carries a share of ownership, unlike the weak
// holders of the gauge and scope functions.
node_ptr make_caption_callback(implement_t* state, hud_text_t text, std::shared_ptr<void> owner,
                               bool urgent) {
    return call_port(state, state->hud(), &hud_port_t::set_caption, std::move(text),
                     std::move(owner), urgent);
}

// Both texts go in one port call, so the pair is set by one node and not by two that could be
// separated. There is no `urgent` choice here.
node_ptr make_caption_pair_callback(implement_t* state, hud_text_t first, hud_text_t second,
                                    std::shared_ptr<void> owner) {
    return call_port(state, state->hud(), &hud_port_t::set_caption_pair, std::move(first),
                     std::move(second), std::move(owner));
}

// Pairs the level with a weak holder, so the request does not extend the holder's life.
node_ptr make_scope_callback(implement_t* state, std::int32_t level,
                             std::weak_ptr<const void> holder, bool at_once) {
    return call_port(state, state->hud(), &hud_port_t::scope, level, std::move(holder), at_once);
}

node_ptr make_loss_callback(implement_t* state, bool on, bool immediate) {
    return call_port(state, state->hud(), &hud_port_t::show_loss, on, immediate);
}

node_ptr make_miasma_callback(implement_t* state, std::int32_t level, bool immediate) {
    return call_port(state, state->hud(), &hud_port_t::miasma, level, immediate);
}

node_ptr make_dark_callback(implement_t* state, float level, std::int32_t key) {
    return call_port(state, state->hud(), &hud_port_t::dark, level, key);
}

// The receiver gets its shared_ptr by const reference and must copy it to keep the object beyond
// the call.
node_ptr make_the_world_callback(implement_t* state,
                                 std::function<void(const std::shared_ptr<void>&)> receiver) {
    return call_port(state, state->hud(), &hud_port_t::the_world, receiver);
}

// The cells are plain int32 numbers, not grid_cell_t values as in the pop functions.
node_ptr make_touch_radar_callback(implement_t* state, std::vector<std::int32_t> cells) {
    return call_port(state, state->hud(), &hud_port_t::touch_radar, std::move(cells));
}

node_ptr make_reset_ping_count_callback(implement_t* state, std::int32_t kind) {
    return call_port(state, state->hud(), &hud_port_t::reset_ping_count, kind);
}

// Builds one node with two effects: the HUD change, and the copy of the flags kept in the state.
// Returning from here changes neither; with flags 3, marker_mode becomes 3 only once the pushed
// callback runs.
node_ptr make_marker_state_callback(implement_t* state, std::int32_t flags) {
    node_ptr node = call_port(state, state->hud(), &hud_port_t::set_marker_state, flags);
    // The mode is stored when the node runs, as the HUD sees it.
    node->push(make_callback(state, [state, flags] { state->marker_mode = flags; }));
    return node;
}

node_ptr make_alert_callback(implement_t* state, bool on) {
    return call_port(state, state->hud(), &hud_port_t::alert, on);
}

node_ptr make_anacoustic_callback(implement_t* state, bool on) {
    return call_port(state, state->hud(), &hud_port_t::anacoustic, on);
}

// The handle is moved on as a shared_ptr, so its object cannot go away merely because the caller
// releases its own reference during the call.
node_ptr make_invert_color_callback(implement_t* state, unit_t unit, std::shared_ptr<void> handle) {
    return call_port(state, state->hud(), &hud_port_t::invert_color, unit, std::move(handle));
}

node_ptr make_prewarm_callback(implement_t* state) {
    return call_port(state, state->hud(), &hud_port_t::prewarm);
}

node_ptr make_bgm_callback(implement_t* state, std::int32_t mode) {
    return call_port(state, state->hud(), &hud_port_t::bgm, mode);
}

// `total`, `fade_in` and `fade_out` are three adjacent doubles and are passed in that order, so a
// swap at a call site would go unnoticed by the compiler.
node_ptr make_satellite_callback(implement_t* state, gameid::RACE_ID race, D3DXVECTOR3 position,
                                 float facing, basic_string_t<char> animation, face_t face,
                                 double total, double fade_in, double fade_out) {
    return call_port(state, state->hud(), &hud_port_t::satellite, race, position, facing,
                     std::move(animation), face, total, fade_in, fade_out);
}

node_ptr make_pop_exclamation_callback(implement_t* state, grid_cell_t cell) {
    return call_port(state, state->hud(), &hud_port_t::pop_exclamation, cell);
}

// Takes two units: `unit` goes first and `closing` last, with the cell and the kind between them.
node_ptr make_pop_any_callback(implement_t* state, unit_t unit, grid_cell_t cell, std::int32_t kind,
                               unit_t closing) {
    return call_port(state, state->hud(), &hud_port_t::pop_any, unit, cell, kind, closing);
}

node_ptr make_youkon_pop_callback(implement_t* state, grid_cell_t cell) {
    return call_port(state, state->hud(), &hud_port_t::youkon_pop, cell);
}

// The id is unsigned, unlike the signed actor id of make_capture_pop_callback below.
node_ptr make_kotodama_pop_callback(implement_t* state, std::uint32_t id, grid_cell_t cell) {
    return call_port(state, state->hud(), &hud_port_t::kotodama_pop, id, cell);
}

node_ptr make_capture_pop_callback(implement_t* state, std::int32_t actor_id, grid_cell_t cell) {
    return call_port(state, state->hud(), &hud_port_t::capture_pop, actor_id, cell);
}

// The result is a weak_ptr, so the caller does not own the box: it must lock the pointer before
// each use and accept null once the box is gone.
std::weak_ptr<notice_msgbox_t> make_notice_msgbox(implement_t* state, hud_text_t message,
                                                  std::function<void()> on_close, float shift) {
    return call_port(state, state->hud(), &hud_port_t::notice_msgbox, std::move(message),
                     std::move(on_close), shift);
}

// The form that names its message by key has no shift. Its port method has a separate name, so the
// member pointer can be taken without choosing between overloads.
std::weak_ptr<notice_msgbox_t> make_notice_msgbox(implement_t* state, std::int32_t key,
                                                  std::function<void()> on_close) {
    return call_port(state, state->hud(), &hud_port_t::notice_msgbox_by_key, key,
                     std::move(on_close));
}

// `on_close` receives a bool, where the notice box's function takes nothing. The heading and the
// label have the same type, so their order matters.
std::weak_ptr<query_msgbox_t> make_query_msgbox(implement_t* state, hud_text_t heading,
                                                hud_text_t label,
                                                std::function<void(bool)> on_close,
                                                bool yes_default) {
    return call_port(state, state->hud(), &hud_port_t::query_msgbox, std::move(heading),
                     std::move(label), std::move(on_close), yes_default);
}

// Calls the form above with a default-constructed label, so a change made there reaches both. The
// overloads are told apart by the third argument: a text there selects the long form, a function
// this one.
std::weak_ptr<query_msgbox_t> make_query_msgbox(implement_t* state, hud_text_t heading,
                                                std::function<void(bool)> on_close,
                                                bool yes_default) {
    return make_query_msgbox(state, std::move(heading), hud_text_t(), std::move(on_close),
                             yes_default);
}

}  // namespace tavrin::Interface
