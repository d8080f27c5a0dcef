// The facade's HUD and flow operations: each builds its node through the HUD port.

#include "battle/presentation/interface/interface.h"

#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/hud_port.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_call.h"

namespace tavrin::Interface {

using detail::call_port;

// call_port deduces the parameter list from &hud_port_t::log, so the operation needs one non-const
// signature: an overload would leave the address ambiguous. The port is checked for null, but
// impl_ is dereferenced before that check and must already be set. The text is moved on, since the
// parameter is this method's own copy.
node_ptr interface_t::log(std::uint64_t key, text_t text) {
    return call_port(impl_, impl_->hud(), &hud_port_t::log, key, std::move(text));
}

// The flag travels as a pointer and is not read here, so its value at the moment of this call
// decides nothing in this method. The pointee is const, so the HUD can't change it through this
// pointer.
node_ptr interface_t::log_unless(std::shared_ptr<const bool> suppress, std::uint64_t key,
                                 text_t text, weak_handle keeper) {
    return call_port(impl_, impl_->hud(), &hud_port_t::log_unless, std::move(suppress), key,
                     std::move(text), std::move(keeper));
}

// Both figures are doubles, so a swapped hp and maximum would compile without a warning; the order
// is current value first, as in the other gauge setters.
node_ptr interface_t::set_pc_hp(double hp, double maximum, bool jump) {
    return call_port(impl_, impl_->hud(), &hud_port_t::set_pc_hp, hp, maximum, jump);
}

node_ptr interface_t::set_pc_level(std::int32_t level) {
    return call_port(impl_, impl_->hud(), &hud_port_t::set_pc_level, level);
}

// The unit follows the two figures here but leads in set_valet_hp, so check the order when copying
// a call from one to the other.
node_ptr interface_t::set_tp(std::int32_t tp, std::int32_t maximum, unit_t unit, bool restart) {
    return call_port(impl_, impl_->hud(), &hud_port_t::set_tp, tp, maximum, unit, restart);
}

node_ptr interface_t::set_dp(std::int32_t dp, bool jump) {
    return call_port(impl_, impl_->hud(), &hud_port_t::set_dp, dp, jump);
}

node_ptr interface_t::set_valet_hp(unit_t unit, double hp, double maximum, bool jump) {
    return call_port(impl_, impl_->hud(), &hud_port_t::set_valet_hp, unit, hp, maximum, jump);
}

// Carries the same figures as set_valet_hp but names the valet by its key, for a caller that holds
// no unit_t. The key is passed on unchecked.
node_ptr interface_t::set_valet_hp_by_key(std::int32_t valet_key, double hp, double maximum,
                                          bool jump) {
    return call_port(impl_, impl_->hud(), &hud_port_t::set_valet_hp_by_key, valet_key, hp, maximum,
                     jump);
}

node_ptr interface_t::set_caption(text_t text, shared_handle owner, bool urgent) {
    return call_port(impl_, impl_->hud(), &hud_port_t::set_caption, std::move(text),
                     std::move(owner), urgent);
}

node_ptr interface_t::scope(std::int32_t level, weak_handle holder, bool at_once) {
    return call_port(impl_, impl_->hud(), &hud_port_t::scope, level, std::move(holder), at_once);
}

node_ptr interface_t::show_loss(bool on, bool immediate) {
    return call_port(impl_, impl_->hud(), &hud_port_t::show_loss, on, immediate);
}

// The last three doubles are told apart by position only: total first, then fade_in, then
// fade_out. No check is made here that the two fades fit within the total.
node_ptr interface_t::satellite(gameid::RACE_ID race, D3DXVECTOR3 position, float facing,
                                basic_string_t<char> animation, face_t face, double total,
                                double fade_in, double fade_out) {
    return call_port(impl_, impl_->hud(), &hud_port_t::satellite, race, position, facing,
                     std::move(animation), face, total, fade_in, fade_out);
}

node_ptr interface_t::pop_exclamation(grid_cell_t cell) {
    return call_port(impl_, impl_->hud(), &hud_port_t::pop_exclamation, cell);
}

// Takes two values of type unit_t, separated by the cell and kind; exchanging unit and closing
// would still compile.
node_ptr interface_t::pop_any(unit_t unit, grid_cell_t cell, std::int32_t kind, unit_t closing) {
    return call_port(impl_, impl_->hud(), &hud_port_t::pop_any, unit, cell, kind, closing);
}

node_ptr interface_t::the_world(std::function<void(const std::shared_ptr<void>&)> receiver) {
    return call_port(impl_, impl_->hud(), &hud_port_t::the_world, receiver);
}

node_ptr interface_t::alert(bool on) {
    return call_port(impl_, impl_->hud(), &hud_port_t::alert, on);
}

node_ptr interface_t::anacoustic(bool on) {
    return call_port(impl_, impl_->hud(), &hud_port_t::anacoustic, on);
}

// Takes another route than its neighbours: the callback is made directly from the state without
// fetching the HUD port here, so call_port's answer for an absent port plays no part.
node_ptr interface_t::set_marker_state(std::int32_t flags) {
    return make_marker_state_callback(impl_, flags);
}

node_ptr interface_t::pop_level(grid_rect_t rect, unit_t unit, bool flag) {
    return call_port(impl_, impl_->hud(), &hud_port_t::pop_level, rect, unit, flag);
}

node_ptr interface_t::hud_cleanup(bool start, bool relocate) {
    return call_port(impl_, impl_->hud(), &hud_port_t::hud_cleanup, start, relocate);
}

node_ptr interface_t::touch_radar(std::vector<std::int32_t> cells) {
    return call_port(impl_, impl_->hud(), &hud_port_t::touch_radar, std::move(cells));
}

node_ptr interface_t::radar_mode(std::int32_t mode) {
    return call_port(impl_, impl_->hud(), &hud_port_t::radar_mode, mode);
}

node_ptr interface_t::radar_floor_start(bool on) {
    return call_port(impl_, impl_->hud(), &hud_port_t::radar_floor_start, on);
}

node_ptr interface_t::stage_rank(std::int32_t rank, bool show) {
    return call_port(impl_, impl_->hud(), &hud_port_t::stage_rank, rank, show);
}

// The function is not run here, only handed to the port. With no HUD port it is destroyed uncalled
// when this method returns, so work that must happen in every case can't rely on this node.
node_ptr interface_t::call(std::function<void()> function) {
    return call_port(impl_, impl_->hud(), &hud_port_t::call, std::move(function));
}

node_ptr interface_t::block_fast_forward(weak_handle blocker) {
    return call_port(impl_, impl_->hud(), &hud_port_t::block_fast_forward, std::move(blocker));
}

// The vector holds shared pointers, so the listed objects stay alive at least until the port has
// been called, even if the caller has dropped its own references.
node_ptr interface_t::clear_nodes(std::vector<std::shared_ptr<void>> nodes) {
    return call_port(impl_, impl_->hud(), &hud_port_t::clear_nodes, std::move(nodes));
}

node_ptr interface_t::set_mp(std::int32_t mp, std::int32_t maximum) {
    // The same port operation as set_mp_gauge with jump fixed to false: set_mp(5, 10) builds what
    // set_mp_gauge(5, 10, false) builds. The argument must be written out, because a call through
    // a member pointer can't use default arguments.
    return call_port(impl_, impl_->hud(), &hud_port_t::set_mp, mp, maximum, false);
}

node_ptr interface_t::add_valet(unit_t unit, std::int32_t valet_key, std::int32_t level, double hp,
                                double maximum, valet_order_t order) {
    // The trailing false is fixed here and is not open to callers of the facade; it has to be
    // spelt out for the same reason as in set_mp.
    return call_port(impl_, impl_->hud(), &hud_port_t::add_valet, unit, valet_key, level, hp,
                     maximum, order, false);
}

node_ptr interface_t::setup_cockpit(unit_t unit, std::int32_t record_id, cockpit_figures_t figures,
                                    std::int32_t floor_number) {
    return call_port(impl_, impl_->hud(), &hud_port_t::setup_cockpit, unit, record_id, figures,
                     floor_number);
}

node_ptr interface_t::show_floor_flags(std::uint32_t flags) {
    return call_port(impl_, impl_->hud(), &hud_port_t::show_floor_flags, flags);
}

node_ptr interface_t::show_dungeon_flag(bool on) {
    return call_port(impl_, impl_->hud(), &hud_port_t::show_dungeon_flag, on);
}

node_ptr interface_t::refresh_cockpit() {
    return call_port(impl_, impl_->hud(), &hud_port_t::refresh_cockpit);
}

node_ptr interface_t::refresh_gauges() {
    return call_port(impl_, impl_->hud(), &hud_port_t::refresh_gauges);
}

node_ptr interface_t::set_player_drawer(std::int32_t record_id) {
    return call_port(impl_, impl_->hud(), &hud_port_t::set_player_drawer, record_id);
}

// The variant to use when the caller must choose jump itself; set_mp always passes false.
node_ptr interface_t::set_mp_gauge(std::int32_t mp, std::int32_t maximum, bool jump) {
    return call_port(impl_, impl_->hud(), &hud_port_t::set_mp, mp, maximum, jump);
}

}  // namespace tavrin::Interface
