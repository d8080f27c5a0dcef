/*
 * Turns the state of keys, mouse and stick into battle commands in two calls. begin_moment
 * refreshes the key mappings, fills the screen's buffers and picks the pointer's cell;
 * take_command later spends those buffers together with keys polled on the spot. Its steps pass
 * their findings on through the screen: held_commands sets the turn, diagonal and aim flags that
 * movement and aim read, and movement_input leaves a direction it could not step in for
 * aim_direction to turn to. Their order therefore matters, and the phase is tested again between
 * steps because an earlier one may have ended it.
 */
#include "battle/screen/input/device_input.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/log.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/screen/input/battle_menu_port.h"
#include "battle/screen/input/input_buffers.h"
#include "battle/screen/input/screen_keys.h"
#include "battle/screen/input/use_flow_calls.h"
#include "battle/screen/screen_main.h"
#include "battle/state/system.h"
#include "core/debug_overlay.h"
#include "core/frame_clock.h"
#include "core/inputter.h"
#include "device/input/input_devices.h"
#include "device/input/input_state.h"
#include "field/floor/direction.h"
#include "field/floor/grid.h"
#include "gamedata/common/battle_port.h"
#include "gamedata/common/keycfg.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "tlib/floor_cells.h"

namespace tavrin::battle::input {
namespace {

// The relation classes the aim command looks for, in order.
constexpr std::int32_t aim_classes[] = {8, 7, 1};
// The passive group in which the aim command finds nothing.
constexpr std::int32_t no_aim_group = 0x24000006;
// The integer game variables of the current player and the view mode.
constexpr std::uint32_t current_player_var = 0;
constexpr std::uint32_t view_mode_var = 5;

// The input object's key repeat interval (seconds; 0 without one).
double key_repeat_interval() {
    const DIApplication* app = g_DIApplication;
    return app != nullptr ? app->repeat_interval : 0.0;
}

// Both tests count: pacing copies dir8 as it stands, so a value outside 0..7 must not get past
// here.
bool direction_held(const input_info::direction_t& d) {
    return d.dir8 >= 0 && d.dir8 <= 7 && d.event != 0;
}

// A unit other than the player standing on the neighbouring cell in
// `direction` that the player bumps into: any unit with passive 133, else
// one not free for a command or holding a link.
bool blocked_by_unit(system_t& system, unit::player_unit_t& player, std::int32_t direction) {
    const horizontal_t<std::int32_t> offset = stratum::direction_offset(direction);
    const h_rect_t<std::int32_t>& f = player.footprint;
    // The whole footprint is shifted, not just one corner, so a player covering several cells
    // bumps with any of them. With x0 4, x1 5 and an x offset of 1, the tested span is 5 to 6.
    const h_rect_t<std::int32_t> next{f.x0 + offset.x, f.y0 + offset.y, f.x1 + offset.x,
                                      f.y1 + offset.y};
    const bool any_unit = player.has_passive(133);
    for (const auto& [serial, unit] : system.units) {
        if (unit == nullptr || unit.get() == &player ||
            !logic::rects_overlap(unit->footprint, next)) {
            continue;
        }
        if (any_unit || !unit->is_free_for_command() || unit->hug_state() != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Copies the pointers only; what they point to must outlive this object, as later calls go through
// them again.
device_input_t::device_input_t(const device_neighbours_t& neighbours) : with_(neighbours) {}

device_input_t::~device_input_t() {
    remove_keymaps(keymaps);
}

void device_input_t::note(const std::string& line) {
    // Calling an empty std::function throws, so without a listener the line is dropped.
    if (trace) {
        trace(line);
    }
}

bool device_input_t::fresh(const main_t& screen, const inputter::state_t& state) const {
    // Asked anew by the steps rather than once per take_command: a command taken by an earlier
    // step may have closed the phase or left a result.
    return screen.command_phase && screen.no_result && state.input_enabled;
}

void device_input_t::play(main_t& screen, const char16_t* sound) {
    // Without an interface view the sound is dropped silently.
    if (Interface::interface_t* facade = screen.system().interface_view; facade != nullptr) {
        facade->container()->push(facade->se(sound, 1.0f));
    }
}

void device_input_t::begin_moment(main_t& screen, inputter::state_t& state) {
    data::KEYCFG& config = *with_.config;
    // Stage one: the key mappings.
    keep_keymaps(keymaps, config, state.input_enabled, state.running);

    // Cleared while the phase is closed, so that the first take_command after it opens again knows
    // to discard old key presses.
    if (!screen.command_phase) {
        phase_seen_ = false;
    }

    // Stage two: buffering.
    const double now = GetHighResolutionTime();
    const bool debug_key = with_.debug != nullptr && debugdraw::debug_key_active(*with_.debug);
    const poll_mode_t mode = current_poll_mode(debug_key);
    const mouse_buttons_t mouse = current_mouse_buttons();
    buffer_moment_t moment;
    moment.now = now;
    const bool busy = screen.is_busy();
    // The busy test without the facade's main container: no live modal
    // node, no hand-over and no wait for the script.
    moment.open = screen.modal_nodes.empty() && screen.system().hand_over == 0 &&
                  !screen.system().wait_for_script && state.window_active;
    moment.busy = busy;
    moment.pointer_inside = screen.pointer != nullptr && screen.pointer->inside;
    moment.left_down = mouse.down[0];
    moment.left_pressed = mouse.pressed(0);
    moment.step_kind = screen.step_kind;
    // The picking comes further down, so the buffers see the cell and the inside flag left by an
    // earlier pick; -1 stands for no pointer.
    moment.cell_index = screen.pointer != nullptr
                            ? static_cast<std::int32_t>(stratum::cell_index(screen.pointer->cell))
                            : -1;
    device_peeks_t peeks(config, mode, mouse, moment.pointer_inside, screen.right_latch,
                         screen.turn_held);
    buffer_inputs(buffer_fields(screen), moment, peeks);

    // The picking of this moment.
    if (screen.pointer != nullptr && state.info != nullptr) {
        pick_view_t view;
        // With no camera view at this moment pick_pointer is not called, and the pointer keeps
        // what it held. The footprint is optional: null when there is no player.
        const bool has_view = with_.camera != nullptr && with_.camera->view(view);
        // The shared pointer is held until the picking is done, because the footprint passed on
        // points into the player.
        const std::shared_ptr<unit::player_unit_t> player = screen.system().get_player();
        const h_rect_t<std::int32_t>* footprint = player != nullptr ? &player->footprint : nullptr;
        if (has_view) {
            pick_pointer(*screen.pointer, state.info->cursor.x, state.info->cursor.y,
                         state.info->cursor.inside, view, floor_plane(), footprint);
        }
    }
}

void device_input_t::held_commands(main_t& screen, inputter::state_t& state) {
    data::KEYCFG& config = *with_.config;
    const bool debug_key = with_.debug != nullptr && debugdraw::debug_key_active(*with_.debug);
    const poll_mode_t mode = current_poll_mode(debug_key);
    const mouse_buttons_t mouse = current_mouse_buttons();
    stick_tilted = state.info != nullptr && state.info->pad_stick.source == 2 &&
                   state.info->pad_stick.magnitude > 0.0f;
    // A tilted stick settles the matter by itself: the turn counts as held, and any aim request is
    // dropped without asking the keys or the mouse. The diagonal command is still polled below.
    if (stick_tilted) {
        screen.turn_held = true;
        screen.aim_request = {false, false};
    } else {
        screen.turn_held = key_held(config, key_position::turn, mode) || mouse.down[3];
        const key_poll_t aim = poll_key(config, key_position::aim, mode);
        // The fourth button does two jobs: being down holds the turn, and its press asks for the
        // aim. The press counts only with the turn held, so turn_held has to be set first.
        screen.aim_request = {aim.pressed || (screen.turn_held && mouse.pressed(3)), aim.repeat};
    }
    screen.diagonal_held = key_held(config, key_position::diagonal, mode);
}

movement_command_t device_input_t::movement_input(main_t& screen, unit::player_unit_t& player,
                                                  inputter::state_t& state) {
    data::KEYCFG& config = *with_.config;
    const double now = GetHighResolutionTime();
    const bool fast = core::skip_key_down();
    const input_info::direction_t* record = state.info != nullptr ? &state.info->combined : nullptr;
    // The pacing record follows the held direction.
    if (record != nullptr && direction_held(*record)) {
        // A new direction is taken up only once the screen is settled; until then the old one
        // keeps its timer. The lowest double as next_step makes the first step due at once, while
        // holding the same direction leaves the timer alone.
        if (screen.is_settled() && (!pacing.active || pacing.direction != record->dir8)) {
            pacing.active = true;
            pacing.direction = record->dir8;
            pacing.next_step = -std::numeric_limits<double>::max();
        }
    } else {
        pacing = {};
    }
    // The pacing is brought up to date before this test, so letting go of the direction while no
    // command can be taken still ends it.
    if (!fresh(screen, state)) {
        return {};
    }
    const bool debug_key = with_.debug != nullptr && debugdraw::debug_key_active(*with_.debug);
    const poll_mode_t mode = current_poll_mode(debug_key);

    // The act command, buffered or held now.
    const bool act = take_press(screen.buf_hold, now) || key_held(config, key_position::act, mode);
    if (act) {
        const bool keys_held = state.info != nullptr && direction_held(state.info->keys);
        const bool pad_held = state.info != nullptr && direction_held(state.info->pad_stick);
        // On a device without a second act key, a held direction stands in for that key: act plus
        // a direction key gives kind 2 toward the facing, act alone kind 3.
        if ((mode.keyboard && !second_act_enabled(config, false) && keys_held) ||
            (mode.pad && !second_act_enabled(config, true) && pad_held)) {
            return {2, -1, 0};
        }
        return {3, -1, 0};
    }
    // Each device is asked separately, since the second act may be enabled for the keyboard and
    // not for the pad, or the reverse.
    for (const bool pad : {false, true}) {
        if ((pad ? mode.pad : mode.keyboard) && second_act_enabled(config, pad) &&
            device_key_held(config, key_position::second_act, pad)) {
            return {2, -1, 0};
        }
    }

    // The direction keys, paced.
    if (!screen.turn_held && pacing.active && now > pacing.next_step) {
        const std::int32_t d = pacing.direction;
        // The step may differ from the held direction, and a negative result means there is none.
        // The diagonal rule is therefore put to the step: with the diagonal command held, 3 passes
        // and 2 does not.
        const std::int32_t step =
            logic::slide_direction(player, d, std::numeric_limits<float>::quiet_NaN());
        if (step >= 0 && step_direction_allowed(step, screen.diagonal_held)) {
            screen.hover.cell = {screen_pointer_t::unset_cell, screen_pointer_t::unset_cell};
            // With a repeat interval of 0.1 s and no fast-forward, a step at 10.0 allows the next
            // one after 10.15.
            pacing.next_step = next_repeat_time(now, key_repeat_interval(), fast);
            return {1, step, 0};
        }
        if (step < 0 && d >= 0 && d <= 7 && blocked_by_unit(screen.system(), player, d)) {
            reset_pressed(config);
            screen.hover.cell = {screen_pointer_t::unset_cell, screen_pointer_t::unset_cell};
            return {2, d, 1};
        }
        // Reached without a step or a bump, and also when the diagonal rule refused the step: a
        // held 3 that slides to 2 is not walked, yet 3 itself passes here and is kept for turning.
        if (step_direction_allowed(d, screen.diagonal_held)) {
            screen.held_direction =
                std::make_unique<horizontal_t<std::int32_t>>(horizontal_t<std::int32_t>{d, 1});
        }
    }
    return {};
}

std::pair<std::int32_t, bool> device_input_t::aim_direction(main_t& screen,
                                                            unit::player_unit_t& player,
                                                            inputter::state_t& state) {
    // The request is read and cleared before anything else is tested, so it lasts for one call
    // even when it cannot be served.
    const bool requested = screen.aim_request[0];
    screen.aim_request = {false, false};
    // The old position is copied before it is overwritten, because the mouse test at the end
    // compares against it.
    const horizontal_t<float> previous = screen.pointer->previous_screen;
    screen.pointer->previous_screen = screen.pointer->screen;
    const double now = GetHighResolutionTime();
    if (fresh(screen, state)) {
        std::int32_t d = -1;
        if (!screen.turn_held) {
            if (screen.held_direction != nullptr) {
                // State 2 gets past the 0.1 s wait in accept_direction; the pacing in
                // movement_input has already timed this direction.
                d = accept_direction({2, screen.held_direction->x}, false, now,
                                     screen.last_step_time, screen.diagonal_held);
            } else if (state.info != nullptr && direction_held(state.info->combined)) {
                const input_info::direction_t& c = state.info->combined;
                // Event 2 is passed as state 1 and so has to wait, while other events become state
                // 2 and pass at once. With the last turn at 5.0, event 2 is refused at 5.08 and
                // taken at 5.12.
                d = accept_direction({c.event == 2 ? 1 : 2, c.dir8}, false, now,
                                     screen.last_step_time, screen.diagonal_held);
            }
        } else if (state.info != nullptr && direction_held(state.info->keys)) {
            // With the turn held, the direction comes from the keys' own record instead of the
            // combined one.
            const input_info::direction_t& k = state.info->keys;
            d = accept_direction({k.event == 2 ? 1 : 2, k.dir8}, false, now, screen.last_step_time,
                                 screen.diagonal_held);
        }
        if (d >= 0) {
            return {d, false};
        }
    }
    if (requested && !player.has_group(no_aim_group)) {
        // The first class with any unit ends the search, so a distant unit of class 8 is chosen
        // before a neighbouring one of class 7.
        for (const std::int32_t relation : aim_classes) {
            std::vector<aim_candidate_t> found;
            for (const std::int32_t d : aim_order(player.dir)) {
                const logic::target_ptr unit =
                    logic::first_target_facing(player, relation, d, nullptr);
                if (unit == nullptr) {
                    continue;
                }
                const horizontal_t<std::int32_t> offset = stratum::direction_offset(d);
                const stratum::point_t centre = stratum::rect_center(unit->footprint);
                // Measured from the footprint's x0, y0 corner moved one cell: with the corner at
                // (4, 4), an offset of (1, 0) and a unit centred on (7, 4), the distance is 2.
                const float dx = centre.x - static_cast<float>(player.footprint.x0 + offset.x);
                const float dy = centre.y - static_cast<float>(player.footprint.y0 + offset.y);
                found.push_back({d, std::sqrt(dx * dx + dy * dy)});
            }
            if (!found.empty()) {
                screen.hover.cell = {screen_pointer_t::unset_cell, screen_pointer_t::unset_cell};
                return {choose_aim(found), false};
            }
        }
    }
    const screen_pointer_t& p = *screen.pointer;
    // The mouse turns the player only when it has moved since the last call; otherwise a resting
    // pointer would undo every turn made with the keys. A NaN angle means the pointer gives no
    // direction.
    const bool moved = !(p.screen.x == previous.x && p.screen.y == previous.y);
    if (!std::isnan(p.mouse_angle) && moved && p.on_screen && screen.hover.cursor_allowed &&
        (!screen.diagonal_held || (p.mouse_direction & 1) != 0)) {
        return {p.mouse_direction, true};
    }
    return {-1, false};
}

void device_input_t::turn_player(main_t& screen, unit::player_unit_t& player,
                                 std::int32_t direction, bool from_mouse) {
    // Stamped even when the facing stays the same, since accept_direction counts its 0.1 s wait
    // from here.
    screen.last_step_time = GetHighResolutionTime();
    screen.held_direction.reset();
    // The interface is told only of a real change; without an interface view the player's own
    // direction still changes.
    if (player.dir != direction) {
        player.dir = direction;
        if (Interface::interface_t* facade = screen.system().interface_view; facade != nullptr) {
            facade->container()->push(facade->turn(static_cast<Interface::unit_t>(player.serial),
                                                   static_cast<std::uint32_t>(direction)));
        }
        note("turn " + std::to_string(direction));
        if (from_mouse) {
            screen.hover.cell.x = screen_pointer_t::unset_cell;
        }
    }
    screen.last_aim_screen = screen.pointer->screen;
}

std::int32_t device_input_t::poll_party_switch(main_t& screen, inputter::state_t& state) {
    const data::id_set_t& entered = data::entered_players();
    if (!fresh(screen, state) || entered.size() < 2) {
        return 0;
    }
    const bool debug_key = with_.debug != nullptr && debugdraw::debug_key_active(*with_.debug);
    const key_poll_t poll =
        poll_key(*with_.config, key_position::party_switch, current_poll_mode(debug_key));
    if (!poll.pressed && !current_mouse_buttons().pressed(4)) {
        return 0;
    }
    // next_party_member does a binary search, so the ids must reach it in ascending order, here
    // the set's own.
    const std::vector<std::int32_t> ids(entered.begin(), entered.end());
    return next_party_member(ids, data::get_int_value(current_player_var));
}

bool device_input_t::cycle_view(main_t& screen, inputter::state_t& state) {
    if (!fresh(screen, state)) {
        return false;
    }
    const bool debug_key = with_.debug != nullptr && debugdraw::debug_key_active(*with_.debug);
    const poll_mode_t mode = current_poll_mode(debug_key);
    std::int32_t delta = 0;
    // Forward wins when both ways are pressed in the same moment.
    if (current_mouse_buttons().pressed(2) ||
        poll_key(*with_.config, key_position::view_forward, mode).pressed) {
        delta = 1;
    } else if (poll_key(*with_.config, key_position::view_back, mode).pressed) {
        delta = -1;
    }
    if (delta == 0) {
        return false;
    }
    // Past the stored array the variable reads 0, which reads as 2 like a
    // short array.
    const std::int32_t before =
        read_view_mode(view_mode_var + 1, data::get_int_value(view_mode_var));
    const std::int32_t mode_now = next_view_mode(before, delta);
    data::set_int_value(view_mode_var, mode_now);
    note("view " + std::to_string(mode_now));
    // The variable is written either way, but the command ends only if the mode differs from the
    // one applied last. If 3 was applied and the variable has since been put back to 2, a forward
    // step stores 3 and stops here.
    if (mode_now == applied_view) {
        return false;
    }
    applied_view = mode_now;
    screen.finish_command(state, true);
    // The new mode is already in its variable when the progress is saved.
    if (with_.env != nullptr) {
        save_progress(*with_.env, true, false);
    }
    screen.ignore_held = true;
    return true;
}

bool device_input_t::open_menu(main_t& screen, inputter::state_t& state, std::int32_t slot) {
    screen.right_latch = false;
    // Slots count from 1 and the port's index from 0: slot 0 asks for (1, 0), slot 1 for (10, 0)
    // and slot 10 for (10, 9).
    const std::int32_t id = slot == 0 ? 1 : 10;
    const std::int32_t index = slot == 0 ? 0 : slot - 1;
    std::shared_ptr<void> node;
    if (with_.menus == nullptr) {
        if (!menu_absence_logged_) {
            menu_absence_logged_ = true;
            WriteLogText(
                u"battle screen: no battle menu is installed; menus and shortcuts open "
                u"nothing",
                true);
        }
    } else {
        node = with_.menus->make_battle_menu(id, index);
    }
    note("menu " + std::to_string(id) + " " + std::to_string(index) + (node ? "" : " refused"));
    // A missing port and a port that returns null both end here, with the command phase left as it
    // was.
    if (node == nullptr) {
        play(screen, u"se003");
        return false;
    }
    // The clock gets a weak reference, so blocking it does not keep a closed menu alive. An entry
    // in modal_nodes also makes begin_moment report the screen as not open to the buffers.
    screen.system().clock().add_blocker(std::weak_ptr<void>(node));
    screen.modal_nodes.push_back(node);
    screen.finish_command(state, true);
    screen.ignore_held = true;
    return true;
}

bool device_input_t::update_target_highlight(main_t& screen, unit::player_unit_t* player,
                                             bool acted) {
    const double now = GetHighResolutionTime();
    // Zero means the next call without a command schedules afresh. After a command at 10.0 and a
    // quiet call at 10.02, the time is 10.12, and the first call later than that rebuilds.
    if (acted) {
        screen.highlight_time = 0.0;
        screen.highlight_node.reset();
        return false;
    }
    if (screen.highlight_time == 0.0) {
        screen.highlight_time = schedule_highlight(now);
        return false;
    }
    // highlight_due refuses when there is no player, so the pointer can be followed from here on.
    if (!highlight_due(player != nullptr, player != nullptr ? player->dir : -1,
                       screen.highlight_dir, screen.highlight_time, now)) {
        return false;
    }
    screen.highlight_dir = player->dir;
    screen.highlight_time = highlight_built_time();
    // The floor markers come from the floor's overlays; until the battle
    // draws them the target is found and no marker is held.
    const logic::target_ptr target = logic::first_target_facing(*player, 8, player->dir, nullptr);
    screen.highlight_node.reset();
    note(target != nullptr ? "highlight " + std::to_string(target->serial) : "highlight none");
    return true;
}

void device_input_t::take_command(main_t& screen, unit::player_unit_t& player) {
    inputter::state_t& state = screen.moment_state();
    // The phase opened: a key held from before it fires nothing.
    if (!phase_seen_) {
        phase_seen_ = true;
        reset_pressed(*with_.config);
    }
    // Has to run before the movement and the aim, which read the turn, diagonal and aim flags it
    // sets.
    held_commands(screen, state);
    bool acted = false;
    const movement_command_t move = movement_input(screen, player, state);
    if (move.kind != 0) {
        acted = run_movement_call(screen, player, move);
        note("movement " + std::to_string(move.kind) + " " + std::to_string(move.direction) + " " +
             std::to_string(move.flag) + (acted ? "" : " not taken"));
    }
    const double now = GetHighResolutionTime();
    // Taken after a move as well, so that it is used up; a result counts
    // as taken either way.
    if (screen.command_phase && screen.no_result) {
        if (const std::int32_t skill = take_pick(screen.buf_direct_skill, now); skill != 0) {
            note("direct skill " + step_hex(skill) + (acted ? " after a command" : ""));
            if (!acted) {
                use_direct_skill_call(screen, player, skill);
            }
            acted = true;
        }
    }
    // The phase is tested before the buffer, so a press that cannot be served yet is not taken out
    // of it.
    if (fresh(screen, state) && take_press(screen.buf_menu, now)) {
        open_menu(screen, state, 0);
    }
    if (fresh(screen, state)) {
        if (const std::int32_t slot = take_pick(screen.buf_shortcut, now); slot != 0) {
            open_menu(screen, state, slot);
        }
    }
    if (const std::int32_t id = poll_party_switch(screen, state); id != 0) {
        // The latch is dropped as soon as a switch is asked for, even if the party port then
        // refuses; the command ends only when the port accepts.
        screen.right_latch = false;
        if (id != data::get_int_value(current_player_var) && with_.party != nullptr &&
            with_.party->set_active_player(id)) {
            note("switch " + std::to_string(id));
            screen.ignore_held = true;
            screen.finish_command(state, true);
        }
    }
    cycle_view(screen, state);
    // Called even after a command, because it also uses up the aim request and moves the pointer's
    // previous position on.
    if (const auto [direction, from_mouse] = aim_direction(screen, player, state); direction >= 0) {
        turn_player(screen, player, direction, from_mouse);
    }
    // Comes after the turn so that it sees the new facing. `acted` covers movement and skills
    // only; a menu, switch or view change counts here through the closed phase.
    update_target_highlight(screen, &player, acted || !screen.command_phase);
}

}  // namespace tavrin::battle::input
