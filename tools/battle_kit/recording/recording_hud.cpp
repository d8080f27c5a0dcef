/*
 * Records what the battle asks of its on-screen display, with no gauge, caption or message box
 * behind it. Most methods form a line from their name and arguments and let moment build a node
 * from it. Three of them also give the node work for when it runs: the_world hands out a handle,
 * call runs the caller's function and clear_nodes drops references. Methods that answer no node
 * write to the recorder directly, and make_arrow also keeps its arguments in the arrows list.
 * Gauge values are not stored, so a later call cannot read back what an earlier one set.
 */
#include "tools/battle_kit/recording/recording_hud.h"

#include "battle/presentation/interface/actor.h"
#include "tools/battle_kit/recording/call_text.h"

namespace battle_kit {

node_ptr recording_hud_t::log(std::uint64_t key, text_t text) {
    return moment(call_text("log", key, text));
}

// The suppress flag is not tested here: the node is built and the call recorded whether it holds
// true or false. The port keeps no hold on the keeper either.
node_ptr recording_hud_t::log_unless(std::shared_ptr<const bool> suppress, std::uint64_t key,
                                     text_t text, std::weak_ptr<const void> keeper) {
    return moment(call_text("log_unless", suppress, key, text, keeper));
}

node_ptr recording_hud_t::set_pc_hp(double hp, double maximum, bool jump) {
    return moment(call_text("set_pc_hp", hp, maximum, jump));
}

node_ptr recording_hud_t::set_mp(std::int32_t mp, std::int32_t maximum, bool jump) {
    return moment(call_text("set_mp", mp, maximum, jump));
}

node_ptr recording_hud_t::set_pc_level(std::int32_t level) {
    return moment(call_text("set_pc_level", level));
}

// The unit comes after the two figures here, whereas set_valet_hp puts it first; the recorded line
// follows the parameter order in both.
node_ptr recording_hud_t::set_tp(std::int32_t tp, std::int32_t maximum, unit_t unit, bool restart) {
    return moment(call_text("set_tp", tp, maximum, unit, restart));
}

node_ptr recording_hud_t::set_dp(std::int32_t dp, bool jump) {
    return moment(call_text("set_dp", dp, jump));
}

// The record holds both the unit and the valet_key. Later calls may name a valet by either one,
// and no table here links the two, so a reader of the record has to match them through this line.
node_ptr recording_hud_t::add_valet(unit_t unit, std::int32_t valet_key, std::int32_t level,
                                    double hp, double maximum, valet_order_t order, bool jump) {
    return moment(call_text("add_valet", unit, valet_key, level, hp, maximum, order, jump));
}

node_ptr recording_hud_t::set_valet_hp(unit_t unit, double hp, double maximum, bool jump) {
    return moment(call_text("set_valet_hp", unit, hp, maximum, jump));
}

// Recorded under its own name rather than turned into set_valet_hp, so the record shows which form
// the caller used.
node_ptr recording_hud_t::set_valet_hp_by_key(std::int32_t valet_key, double hp, double maximum,
                                              bool jump) {
    return moment(call_text("set_valet_hp_by_key", valet_key, hp, maximum, jump));
}

node_ptr recording_hud_t::set_valet_state(unit_t unit, std::int32_t value) {
    return moment(call_text("set_valet_state", unit, value));
}

node_ptr recording_hud_t::set_valet_level(unit_t unit, std::int32_t level) {
    return moment(call_text("set_valet_level", unit, level));
}

node_ptr recording_hud_t::set_valet_level_by_key(std::int32_t valet_key, std::int32_t level) {
    return moment(call_text("set_valet_level_by_key", valet_key, level));
}

node_ptr recording_hud_t::hud_cleanup(bool start, bool relocate) {
    return moment(call_text("hud_cleanup", start, relocate));
}

// The holder is not locked or watched here, so its expiry causes no further line.
node_ptr recording_hud_t::hold_gauges(std::weak_ptr<const void> holder) {
    return moment(call_text("hold_gauges", holder));
}

node_ptr recording_hud_t::set_pc_actor(std::int32_t actor_id) {
    return moment(call_text("set_pc_actor", actor_id));
}

node_ptr recording_hud_t::mp_flash(std::int32_t pip) {
    return moment(call_text("mp_flash", pip));
}

// The node is given no effect and so captures no share of the owner; the caption's owner lives
// only as long as others hold it.
node_ptr recording_hud_t::set_caption(text_t text, std::shared_ptr<void> owner, bool urgent) {
    return moment(call_text("set_caption", text, owner, urgent));
}

node_ptr recording_hud_t::set_caption_pair(text_t first, text_t second,
                                           std::shared_ptr<void> owner) {
    return moment(call_text("set_caption_pair", first, second, owner));
}

node_ptr recording_hud_t::scope(std::int32_t level, std::weak_ptr<const void> holder,
                                bool at_once) {
    return moment(call_text("scope", level, holder, at_once));
}

node_ptr recording_hud_t::show_loss(bool on, bool immediate) {
    return moment(call_text("show_loss", on, immediate));
}

node_ptr recording_hud_t::dark(float level, std::int32_t key) {
    return moment(call_text("dark", level, key));
}

node_ptr recording_hud_t::miasma(std::int32_t level, bool immediate) {
    return moment(call_text("miasma", level, immediate));
}

// Building the node does not call the receiver. The lambda keeps its own copy, so whatever the
// receiver refers to must still be alive when the node runs.
node_ptr recording_hud_t::the_world(std::function<void(const std::shared_ptr<void>&)> receiver) {
    // When it runs, the receiver gets a fresh effect handle.
    return moment(call_text("the_world", receiver), {}, [receiver] {
        // An empty receiver is allowed and makes the run do nothing. Otherwise the handle is owned
        // by the receiver's side alone: unless the receiver copies the pointer, it is freed as
        // soon as the call returns. Its value, 0, carries nothing; each run makes a separate
        // object.
        if (receiver)
            receiver(std::make_shared<int>(0));
    });
}

node_ptr recording_hud_t::alert(bool on) {
    return moment(call_text("alert", on));
}

node_ptr recording_hud_t::anacoustic(bool on) {
    return moment(call_text("anacoustic", on));
}

node_ptr recording_hud_t::set_marker_state(std::int32_t flags) {
    return moment(call_text("set_marker_state", flags));
}

node_ptr recording_hud_t::bgm(std::int32_t mode) {
    return moment(call_text("bgm", mode));
}

// The handle is only an argument for the text; nothing is called on it and the node does not keep
// it alive.
node_ptr recording_hud_t::invert_color(unit_t unit, std::shared_ptr<void> handle) {
    return moment(call_text("invert_color", unit, handle));
}

node_ptr recording_hud_t::prewarm() {
    return moment(call_text("prewarm"));
}

node_ptr recording_hud_t::touch_radar(std::vector<std::int32_t> cells) {
    return moment(call_text("touch_radar", cells));
}

node_ptr recording_hud_t::radar_mode(std::int32_t mode) {
    return moment(call_text("radar_mode", mode));
}

node_ptr recording_hud_t::radar_floor_start(bool on) {
    return moment(call_text("radar_floor_start", on));
}

node_ptr recording_hud_t::stage_rank(std::int32_t rank, bool show) {
    return moment(call_text("stage_rank", rank, show));
}

node_ptr recording_hud_t::reset_ping_count(std::int32_t kind) {
    return moment(call_text("reset_ping_count", kind));
}

// The two fades are recorded as given, with no check that they fit inside the total.
node_ptr recording_hud_t::satellite(gameid::RACE_ID race, D3DXVECTOR3 position, float facing,
                                    tavrin::basic_string_t<char> animation, face_t face,
                                    double total, double fade_in, double fade_out) {
    return moment(
        call_text("satellite", race, position, facing, animation, face, total, fade_in, fade_out));
}

node_ptr recording_hud_t::pop_exclamation(grid_cell_t cell) {
    return moment(call_text("pop_exclamation", cell));
}

// Both units are plain arguments in the text. They are not passed as moment's unit list, which
// stays empty.
node_ptr recording_hud_t::pop_any(unit_t unit, grid_cell_t cell, std::int32_t kind,
                                  unit_t closing) {
    return moment(call_text("pop_any", unit, cell, kind, closing));
}

node_ptr recording_hud_t::youkon_pop(grid_cell_t cell) {
    return moment(call_text("youkon_pop", cell));
}

node_ptr recording_hud_t::kotodama_pop(std::uint32_t id, grid_cell_t cell) {
    return moment(call_text("kotodama_pop", id, cell));
}

node_ptr recording_hud_t::capture_pop(std::int32_t actor_id, grid_cell_t cell) {
    return moment(call_text("capture_pop", actor_id, cell));
}

// An arrow is an object rather than a node, so the recorder is told directly instead of through
// moment. The colour is not a parameter: it is read from the Interface and added as a fourth value
// to both the text and the list entry, so the two agree.
std::shared_ptr<arrow_t> recording_hud_t::make_arrow(D3DXVECTOR3 from, D3DXVECTOR3 to, float arc) {
    recorder_.built(call_text("make_arrow", from, to, arc, tavrin::Interface::arrow_colour));
    arrows.push_back({from, to, arc, tavrin::Interface::arrow_colour});
    // The arrow is already recorded and listed by now, so arrow_tokens changes only what the
    // caller gets back. With it unset, callers receive null and must cope with that.
    return arrow_tokens ? std::make_shared<arrow_t>() : nullptr;
}

// The caller's function becomes the node's effect, so building the node does not run it, and
// whatever it captures must stay valid until the node does.
node_ptr recording_hud_t::call(std::function<void()> function) {
    return moment(call_text("call", function), {}, std::move(function));
}

node_ptr recording_hud_t::block_fast_forward(std::weak_ptr<const void> blocker) {
    return moment(call_text("block_fast_forward", blocker));
}

node_ptr recording_hud_t::block_unless(bool flag, std::weak_ptr<const void> blocker) {
    return moment(call_text("block_unless", flag, blocker));
}

node_ptr recording_hud_t::clear_nodes(std::vector<std::shared_ptr<void>> nodes) {
    // The list moves into a shared holder because std::function may copy its lambda: all copies
    // then point to one list, and clearing through one releases the references for all. Until that
    // happens the holder keeps the objects alive.
    auto held = std::make_shared<std::vector<std::shared_ptr<void>>>(std::move(nodes));
    // The text is read from *held, since the parameter has already been moved from. It therefore
    // shows the list as it was before the effect empties it.
    return moment(call_text("clear_nodes", *held), {}, [held] { held->clear(); });
}

node_ptr recording_hud_t::skip_frame() {
    return moment(call_text("skip_frame"));
}

// The figures are written out one by one, each current value before its maximum, between the
// record id and the floor number. Changing this order changes the recorded line.
node_ptr recording_hud_t::setup_cockpit(unit_t unit, std::int32_t record_id,
                                        cockpit_figures_t figures, std::int32_t floor_number) {
    return moment(call_text("setup_cockpit", unit, record_id, figures.level, figures.hp,
                            figures.max_hp, figures.mp, figures.max_mp, figures.fullness,
                            figures.max_fullness, floor_number));
}

node_ptr recording_hud_t::show_floor_flags(std::uint32_t flags) {
    return moment(call_text("show_floor_flags", flags));
}

node_ptr recording_hud_t::show_dungeon_flag(bool on) {
    return moment(call_text("show_dungeon_flag", on));
}

node_ptr recording_hud_t::refresh_cockpit() {
    return moment(call_text("refresh_cockpit"));
}

node_ptr recording_hud_t::refresh_gauges() {
    return moment(call_text("refresh_gauges"));
}

node_ptr recording_hud_t::set_player_drawer(std::int32_t record_id) {
    return moment(call_text("set_player_drawer", record_id));
}

node_ptr recording_hud_t::pop_level(grid_rect_t rect, unit_t unit, bool flag) {
    return moment(call_text("pop_level", rect, unit, flag));
}

// Returns nothing, so there is no node to run: the line goes through note at the moment of the
// call.
void recording_hud_t::remove_valet(unit_t unit, std::int32_t mode) {
    recorder_.note(call_text("remove_valet", unit, mode));
}

void recording_hud_t::join_world_effect(const std::shared_ptr<actor_t>& actor) {
    // A null actor is written as unit 0 instead of being dereferenced, so the call still leaves a
    // line.
    recorder_.note(call_text("join_world_effect", actor ? actor->unit : 0));
}

// No box is made, so the returned weak pointer is empty and lock() on it gives null. on_close is
// recorded but not called, and a caller that waits for it gets no answer from here.
std::weak_ptr<notice_msgbox_t> recording_hud_t::notice_msgbox(text_t message,
                                                              std::function<void()> on_close,
                                                              float shift) {
    recorder_.note(call_text("notice_msgbox", message, on_close, shift));
    return {};
}

std::weak_ptr<notice_msgbox_t> recording_hud_t::notice_msgbox_by_key(
    std::int32_t key, std::function<void()> on_close) {
    recorder_.note(call_text("notice_msgbox_by_key", key, on_close));
    return {};
}

// Neither yes nor no is chosen: yes_default is only recorded and does not lead to a call of
// on_close.
std::weak_ptr<query_msgbox_t> recording_hud_t::query_msgbox(text_t heading, text_t label,
                                                            std::function<void(bool)> on_close,
                                                            bool yes_default) {
    recorder_.note(call_text("query_msgbox", heading, label, on_close, yes_default));
    return {};
}

}  // namespace battle_kit
