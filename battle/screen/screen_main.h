#pragma once

// The battle screen node: the node that runs one battle on screen. Its
// screen port makes it (main_port_t) once the battle's start has played; it
// lives in the system's owner list, keeps the battle running through the
// core's life list and takes the input of every sub-step:
//
//   - readiness: the player is due (the system's turn counters equal the
//     turn snapshot), nothing is busy (no live modal node, nothing alive in
//     either of the facade's root containers) and the clock is strictly past
//     `input_hold_until`;
//   - the command phase, the loss of the player (the quiet way: no
//     question box is shown), the win event and the end by a result;
//   - the per-turn flow's end of turn and its finish;
//   - at each moment the command phase is open, the command its input
//     (screen_input_t: the devices, or a run's command feed) gives, through
//     the step paths.
//
// An exit trap under the player asks its question; yes (or no box) ends
// the floor with {4, destination}.
// The per-turn flow takes the objects collected under the player one by
// one: items are picked up, other traps spring (trigger_trap: their
// skill's act, their disposal, the pit's question); each object's log
// lines follow, then a wait of 0.5 s. Screen services not built yet (the
// menu's trap flow, the per-step routine) answer -1 and leave one trace
// line.
//
// Every event leaves one line with the input ("screen made", "quick save",
// "step N walk 2", "end result 3", ...).

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/driver/pre_shared.h"
#include "base/math/horizontal.h"
#include "base/string.h"
#include "battle/rules/logic/turn/act_handlers.h"
#include "battle/screen/screen_input.h"
#include "battle/state/data/hooks.h"
#include "battle/state/screen_port.h"

namespace tavrin::core {
class core_t;
}

namespace tavrin::driver {
class node_t;
}

namespace tavrin::battle {
struct battle_env_t;
class system_t;
}  // namespace tavrin::battle

namespace tavrin::battle::act {
class order_list_t;
}

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::logic {
struct use_context_t;
}

namespace tavrin::battle::unit {
class litem_t;
class lower_t;
class ltrap_t;
class unit_t;
class player_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

// The cap of the per-turn flow's calls within one input moment; a flow
// that is still working after them stops the run with an error.
inline constexpr std::int32_t turn_call_cap = 10000;

// What a trap's flow hands the per-turn flow: whether the step must start
// again from the collection (the trap's act moved the player), and the
// node after which the object's log lines go (none: the command
// container).
struct trap_flow_result_t {
    bool restart = false;
    std::shared_ptr<driver::node_t> chain;
};

// What spared the player from a stepped trap: the result mark shown for
// the player after its delay, and the supporting party member (10 or 20;
// 0 none).
struct trap_spared_t {
    std::int32_t mark = 0;
    double mark_delay = 0.0;
    std::int32_t partner = 0;
};

// A pending area: a footprint whose floor objects the per-turn flow
// collects next, and whether the player stepped on it itself.
struct pending_area_t {
    h_rect_t<std::int32_t> area;
    std::uint8_t stepped = 0;
};

// Where the mouse points. Floats unset are the quiet NaN, cells unset
// 0x80000000.
struct screen_pointer_t {
    // On the virtual 1280x720 screen.
    horizontal_t<float> screen{unset_float, unset_float};
    // Where the mouse ray meets the floor plane.
    float world[3] = {unset_float, unset_float, unset_float};
    // The world position in cell units.
    horizontal_t<float> grid{unset_float, unset_float};
    // The cell under the mouse.
    horizontal_t<std::int32_t> cell{unset_cell, unset_cell};
    // The centre of the player's footprint in cell units.
    horizontal_t<float> player_centre{unset_float, unset_float};
    // The grid position minus the player centre, and rounded.
    horizontal_t<float> offset{0.0f, 0.0f};
    horizontal_t<std::int32_t> rounded_offset{0, 0};
    // From the player to the mouse plus a quarter turn (radians), and its
    // 8-way direction (-1 none).
    float mouse_angle = unset_float;
    std::int32_t mouse_direction = -1;
    // The screen position at the previous aim check (not set).
    horizontal_t<float> previous_screen{};
    // The cursor is shown; the cursor is shown or lies inside the screen.
    bool on_screen = false;
    bool inside = false;

    // The quiet NaN 0x7FC00000.
    static constexpr float unset_float = std::numeric_limits<float>::quiet_NaN();
    static constexpr std::int32_t unset_cell = std::numeric_limits<std::int32_t>::min();
};

// The unit (or the player's own footprint) under the mouse.
struct screen_hover_t {
    bool valid = false;
    std::vector<std::shared_ptr<driver::node_t>> markers;
    horizontal_t<std::int32_t> cell{screen_pointer_t::unset_cell, screen_pointer_t::unset_cell};
    // Exclusive ends.
    h_rect_t<std::int32_t> footprint{};
    bool self = false;
    bool cursor_allowed = false;
};

// Inputs buffered while the screen could not take them; an unset time is
// the most negative finite double.
inline constexpr double unset_time = -std::numeric_limits<double>::max();
struct buffered_click_t {
    double time = unset_time;
    std::int32_t cell = -1;
    bool flag = false;
};
struct buffered_press_t {
    double time = unset_time;
    bool pressed = false;
    bool repeat = false;
};
struct buffered_pick_t {
    double time = unset_time;
    // A shortcut slot (1..10) or a direct skill's id.
    std::int32_t value = 0;
    bool repeat = false;
};

// A grid overlay and facing marker shown while the player turns or holds
// the diagonal command.
struct screen_guide_t {
    std::shared_ptr<driver::node_t> overlay;
    std::shared_ptr<driver::node_t> marker;
};

// A multi-step move or a prepared use waiting to be carried out.
struct prepared_move_t {
    std::int32_t remaining = 0;
    std::uint8_t flag = 0;
    horizontal_t<std::int32_t> last_position{};
    // Unit moves still to present: serial -> target cell.
    std::map<std::uint64_t, horizontal_t<std::int32_t>> moves;
};

// The three debug-overlay lines of the screen, each appended to `out`:
// where the pointer is on screen and in the world, where it is on the grid,
// and the cell under it with the battle's turn counters.
void write_pointer_line(basic_string_t<char16_t>& out, const screen_pointer_t& pointer);
void write_grid_line(basic_string_t<char16_t>& out, const screen_pointer_t& pointer,
                     std::int32_t floor_width, std::int32_t floor_height);
// `turns`: enemy-turn, player-turn, second and fourth counters.
void write_cell_line(basic_string_t<char16_t>& out, const screen_pointer_t& pointer,
                     std::int32_t floor_width, std::int32_t floor_height,
                     const std::array<std::uint32_t, 4>& turns);

class main_t final : public screen_t, public pre_shared::enable_pre_shared_from_this<main_t> {
public:
    // Made by pre-shared creation (make_main): registers the node with the
    // battle's inputter container, owner list and life list, gives the
    // debug overlay its three lines, and on a monster floor logs the
    // floor's warning and shows it in a notice box.
    main_t(const std::shared_ptr<main_t>& self, system_t& system, battle_env_t& env,
           screen_input_t& input);
    // The key mappings go first (none are installed yet), then the owned
    // records, the references and the debug lines.
    ~main_t() override;

    void input(inputter::state_t& state) override;
    // The system's idle question: is_ready.
    bool is_idle() const override;
    // A multi-step move or use waits in `prepared`.
    bool has_prepared_use() const override { return prepared != nullptr; }

    // ---- The services of the game-data interface
    // (battle/screen/screen_services.cpp). A use goes through start_use
    // below; an attack and a targeted use run at once as the player's step
    // (open_context_step);
    // the pick-up step is pick_up_item's; the trap flow, the per-step
    // routine, the node list and the manual leave one trace line each and
    // carry out nothing ("no act").

    bool start_use(unit::player_unit_t& player, camp::node_t* menu,
                   logic::use_context_t& use) override;
    bool start_attack(unit::player_unit_t& player, bool mode, camp::node_t* menu) override;
    bool start_targeted_use(unit::player_unit_t& player, bool mode, camp::node_t* menu,
                            logic::use_context_t& use) override;
    screen_pick_up_t pick_up_step(unit::litem_t& item, unit::player_unit_t& player,
                                  act::order_list_t& orders) override;
    bool trap_flow(unit::ltrap_t& trap, unit::player_unit_t& player,
                   act::order_list_t& orders) override;
    void play_orders(act::order_list_t& orders, bool wait) override;
    void per_step_routine(unit::player_unit_t& player, bool mode, camp::node_t* menu,
                          std::int32_t word, bool ending_motion) override;
    void add_completion_step(logic::use_context_t& use, std::int32_t kind,
                             const std::vector<data::item_t>& entries) override;
    void show_notice(std::u16string_view text, const camp::notice_t* notice) override;
    void show_manual(camp::node_t* menu) override;

    // ---- Readiness.

    // The pair behind the turn snapshot equals the system's player-turn and
    // enemy-turn counters.
    bool player_due() const;
    // A live modal node (expired ones are dropped from the back), a live
    // node in either of the facade's root containers (the step's act and
    // move chains, the command container), the system's hand-over counter
    // not 0, or its wait-for-script flag set while the battle's process is
    // not on top (once it is, the flag is cleared).
    bool is_busy();
    // player_due, not busy, the clock strictly past input_hold_until, no
    // prepared use and the debug save override off.
    bool is_ready();
    // The state's command-allowed (advancing) and focus (window active)
    // flags, and is_ready.
    bool is_ready_for(const inputter::state_t& state);
    // command_phase, or is_ready.
    bool is_settled();
    // The per-turn flow still has work: objects pending, or the player is
    // not due and nothing plays.
    bool is_working();
    // input_hold_until := max(itself, now + seconds); NaN changes nothing,
    // a NaN hold is replaced.
    void hold_input_for(double seconds);

    // ---- The command phase and the battle's events; both run the other
    // rules of the moment too.
    void update_phase();
    void check_battle_events();
    // The loss question's message: the data text formatted with the
    // player's name (empty when the name is absent).
    std::u16string loss_message() const;

    // ---- The step paths (battle/screen/screen_steps.cpp). Each, in this
    // order: right_latch cleared; the battle step opened; the turn driver
    // run (the player's part first), its orders moved into `orders`; the
    // battle-changed flag set; the orders performed on a stage of the
    // facade; step_kind (1 move, 2 wait, 4 use, 5 plain) and turn_phase 0;
    // the command finished without a sound (finish_command), except the
    // plain step, which marks the frame clock's next time as skipped; the
    // core's advance booster of 0.1 s. `state` is the sub-step's input
    // state (moment_state()). The paths do not look for a player; their
    // callers do.

    // The player's pending use becomes the move skill; for a direction of
    // 0 to 8 the player also moves that way.
    void open_move_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                        inputter::state_t& state, const std::int32_t* direction);
    // The player's pending use becomes the wait skill and its still order
    // {serial, direction, flag} comes first in the orders.
    void open_wait_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                        inputter::state_t& state, const logic::still_request_t* request);
    // open_wait_step toward `direction` with the flag 1.
    void open_wait_step_dir(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                            inputter::state_t& state, std::int32_t direction);
    // The turn driver with the player's use (which advances the act counter
    // itself).
    void open_use_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                       inputter::state_t& state, logic::use_context_t& use);
    // The use of `skill` at this moment: from the bag entry `bag_index`, or
    // without an item (logic::use_context_t::no_bag_index).
    void open_use_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                       const info::skillinf_t& skill, std::int32_t bag_index);
    void open_attack_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode);
    // A use prepared by a menu (the game-data interface) as the player's
    // step.
    void open_context_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                           logic::use_context_t& use);
    // The turn driver without a player act, `option` handed to it.
    void open_plain_step(act::order_list_t& orders, unit::player_unit_t* player, bool mode,
                         inputter::state_t& state, const std::uint8_t* option);

    // The use and plain steps with an order list of their own, released
    // afterwards; true.
    bool run_use_step_discarding(unit::player_unit_t& player, bool mode, inputter::state_t& state,
                                 logic::use_context_t& use);
    bool run_plain_step_discarding(unit::player_unit_t* player, bool mode, inputter::state_t& state,
                                   std::uint8_t option);

    // Ends a taken command: "se001" (queued on the facade's command
    // container) with `with_sound`, the state's fresh-input flag cleared so
    // that nothing else takes a command in this sub-step, then
    // check_battle_events.
    void finish_command(inputter::state_t& state, bool with_sound);
    // The input state of the sub-step that input() serves; outside input()
    // a state of the screen's own that no sub-step reads.
    inputter::state_t& moment_state();

    // A walk command as the movement keys give it, through run_movement. A
    // player that may not move (the battle's may_move) is told so there;
    // no step opens. Otherwise the player's step rule
    // (slide_direction, no input angle) picks the step; when the player
    // cannot step that way, a unit standing on the next cell that way
    // (any unit with passive 133, else one not free for a command or in a
    // hug) is acted on with a wait step toward it; otherwise no step
    // opens and the trace says so. Directions 8 and above step in place.
    void walk_command(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                      std::int32_t direction);

    // One step of the player's walk plan (walk_plan of the screen), in the
    // player's facing, in place of a command; the plan ends when its steps
    // are used up or a step leaves the player where it stood. False when
    // no plan is active.
    bool walk_plan_step(unit::player_unit_t& player);

    // ---- The player's uses (battle/screen/screen_use_flow.cpp).

    // A movement command of the input: kind 1 move one cell, 2 act toward
    // a direction, 3 act in place; any other kind opens nothing.
    struct movement_t {
        std::int32_t kind = 0;
        std::int32_t direction = 0;
        std::uint8_t flag = 0;
    };
    // One prepared use of a queue: its skill row and whether the batch is
    // saved afterwards.
    struct queued_use_t {
        const info::skillinf_t* skill = nullptr;
        std::uint8_t save_after = 0;
    };

    // The entry of one use: the party switch the skill row asks for
    // (bytes 76 and 77: come back to the remembered member, switch to a
    // member, remember the acting one and dismiss the double), then the use
    // itself for whoever is the player afterwards (run_use). A switch-only
    // row, or a switch that leaves no player, drops the use; the command is
    // finished either way.
    void start_use(unit::player_unit_t& player, inputter::state_t& state,
                   logic::use_context_t& use);
    // One use: a pair skill gets its partner; a row of byte 87 bit 1 without
    // a shown row runs at once (its orders quick-saved first, then
    // performed; a prepared move left for the screen), any other through
    // the use step.
    void run_use(unit::player_unit_t& player, inputter::state_t& state, logic::use_context_t& use);
    // The uses of `queue` (consumed from the front) in one step: every use
    // but the last at once in a step of its own, the last through the turn
    // driver; only the last one's orders are performed.
    void run_use_queue(unit::player_unit_t& player, inputter::state_t& state,
                       std::deque<queued_use_t>& queue);
    // A movement command; true when a step was opened. A player that may
    // not move (the battle's may_move) is told so: the notice of battle
    // text group 0, key 0x8E (0x8F in the hug group 0x24000007), "se001".
    bool run_movement(inputter::state_t& state, const movement_t& command);
    // A direct skill by its exact id through a game-data interface of the
    // moment; "se003" when the row is missing or the use is refused.
    bool use_direct_skill(inputter::state_t& state, std::int32_t id);
    // The step of an act in place: the turn driver with no act of the
    // player's own; `option` handed to the driver.
    void open_in_place_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                            inputter::state_t& state, const std::uint8_t* option);
    // A live node becomes a fast-forward blocker and one of the modal
    // nodes ("se001" with `with_sound`); false for an expired one.
    bool push_blocking_node(const std::weak_ptr<void>& node, bool with_sound);
    // push_blocking_node, then the command finished with sound and held
    // keys ignored; false for an expired node.
    bool open_node(inputter::state_t& state, const std::weak_ptr<void>& node);
    // The HUD's action node opened as open_node does (the cockpit offers
    // none yet: false).
    bool open_hud_node(inputter::state_t& state);

    // ---- The per-turn flow: one call of its phase machine, and the end
    // of the player's turn (phase 2).
    void step_turn();
    void end_player_turn();

    // ---- Floors and questions (battle/screen/screen_query.cpp).

    // The question of an exit or a pit (kinds 2 to 4) under the player.
    // Integer variable 22 becomes 1 for kind 4, else 0. An exit asks by its
    // destination (0x80000008: texts (0, 25) and (0, 26), log group 171;
    // 0x80000003 and 0x80000007: (0, 23), (0, 24), log group 140; others
    // (0, 21), (0, 22), log group 139; an empty message is (0, 1)); yes
    // leaves the floor, no stays, and the log group's texts join `lines`
    // when the box was made. A pit asks (0, 29) with the trap's name and
    // (0, 30) through ask_question, and leaves the floor either way. No box:
    // the floor is left at once. A box is a fast-forward blocker, a modal
    // node and sounds "se001". The box, or nothing.
    std::weak_ptr<void> exit_query(const std::shared_ptr<driver::node_t>& chain,
                                   unit::ltrap_t& trap, unit::player_unit_t* player,
                                   std::vector<std::u16string>& lines);
    // Ends the screen toward `destination`: a pit's fall first (the
    // player's motion 11, whose token the battle keeps); the latest result
    // becomes {4, destination} only while none is set.
    void leave_floor(std::int32_t destination, bool pit);
    // A question box whose yes runs `yes` and whose no runs `yes` too (a
    // question of this screen never keeps the player where it is; only the
    // way differs): "se001", then `chain_callback` (when given) with
    // `chain` and the box, and the box as a fast-forward blocker. The
    // caller keeps the box among the modal nodes. Null when no box was made.
    using yes_callback_t = std::function<void(const std::shared_ptr<driver::node_t>&)>;
    using chain_callback_t =
        std::function<void(const std::shared_ptr<driver::node_t>&, const std::shared_ptr<void>&)>;
    std::weak_ptr<void> ask_question(const std::shared_ptr<driver::node_t>& chain,
                                     const std::u16string& message, const std::u16string& question,
                                     yes_callback_t yes, chain_callback_t chain_callback);
    // The answer of ask_question's box. It holds the screen weakly: an
    // answer after the screen went does nothing.
    static std::function<void(bool)> question_answer(std::weak_ptr<main_t> screen,
                                                     yes_callback_t yes);
    // The answer of an exit's box: yes leaves the floor toward
    // `destination`, no does nothing.
    static std::function<void(bool)> exit_answer(std::weak_ptr<main_t> screen,
                                                 std::int32_t destination);

    // ---- Traps under the player (battle/screen/screen_trap.cpp).

    // The flow of a trap the player met (`not_stepped`: reached without
    // stepping on it). Kinds 5 and 7 do nothing. Only category 4 is
    // decided: met without a step it only names itself (group 128 in
    // place of its stepped lines); stepped, the player's trap guards
    // (passive kind 70: the partner's support, or an item given up), the
    // avoidance roll (configuration cell 30 and the party's trap tendency)
    // may spare the player. Then: the skill's act on the player, the
    // result mark after its delay, the lines of `lines` in the battle log
    // (`lines` is left empty), the partner's support, the singly
    // animation, the disposal by byte 71 (bit 1 removes the trap and
    // counts it, else bit 0 reveals it), then by kind: 1 the trap's act
    // (run_trap_act; a negative answer asks for a restart), 4 the act and
    // then as 3, 3 and 4 the fall, 2 to 4 the floor's question.
    trap_flow_result_t trigger_trap(unit::ltrap_t& trap, unit::player_unit_t& player,
                                    std::vector<std::u16string>& lines, bool not_stepped);
    // The trap's act: the skill whose id is the trap record's id, used by
    // the player on behalf of the trap (its serial and record the use's
    // source, `shown` its hit tests); the orders are reported and
    // performed. The act's answer (-1 the player left its cell, 1 done, 0
    // nothing, and 0 without such a skill).
    std::int32_t run_trap_act(unit::ltrap_t& trap, unit::player_unit_t& player, bool shown);

    // ---- Items under the player (battle/screen/screen_pick_up.cpp).

    // The pick-up of a floor item by the player: into the bag (unless it
    // refuses it), off the floor with the sound "sb050" (`chain` becomes the
    // sound's node), and the lines of battle-text group 9 in place of
    // `lines`. True when the bag took it.
    bool pick_up_item(unit::litem_t& item, std::vector<std::u16string>& lines,
                      std::shared_ptr<driver::node_t>& chain);
    // pick_up_item reporting the bag index of the entry that took the item
    // (-1 when refused).
    bool pick_up_item(unit::litem_t& item, std::vector<std::u16string>& lines,
                      std::shared_ptr<driver::node_t>& chain, std::int32_t& index);
    // One object of the collected list: its stepped lines and, for an item
    // unless the skip key is held (or the input switched the pick-up off),
    // its pick-up, for a trap its flow; the lines go to the battle log.
    // False when the list is done.
    bool process_next_item();
    // The flush of one object's log batch: every line a battle-log entry
    // keyed `serial`, each after the previous one, the first after `after`
    // (the command container when empty); when any was queued, a wait of
    // 0.5 s after the last one, which the battle keeps (one trace line).
    void flush_floor_log(const std::vector<std::u16string>& lines, std::uint64_t serial,
                         const std::shared_ptr<driver::node_t>& after);

    // Whether the run lets the player pick items up ("pickup on|off"; off
    // counts as the held skip key).
    bool picks_up() const { return input_.picks_up(); }

    // The input stops the run: it hears why, then the screen removes itself.
    void fail(const std::string& message);
    // The battle the screen presents.
    system_t& system() const { return system_; }
    // The steps opened on this screen's input so far.
    std::int64_t steps() const { return input_.steps; }
    // The screen removes itself (once).
    void end_screen();

    // The items and traps the last collection found under the player,
    // taken from the back (the smallest category first).
    std::vector<std::weak_ptr<unit::lower_t>> pending_items;

    // The debug-overlay lines' registrations: pointer, grid, cell.
    std::vector<std::shared_ptr<void>> debug_texts;
    // Menus and message boxes the screen opened (driver nodes or boxes);
    // while one lives it is busy.
    std::vector<std::weak_ptr<void>> modal_nodes;
    // The mouse-wheel counter last seen (taken when the screen becomes
    // ready).
    std::int32_t wheel_last = 0;
    double last_step_time = 0.0;
    // A direction kept from the last movement input.
    std::unique_ptr<horizontal_t<std::int32_t>> held_direction;
    bool ready = false;
    bool command_phase = false;
    bool no_result = true;
    bool player_alive = true;
    // 0 none, 1 move, 2 wait, 3 act in place, 4 use, 5 without a player act.
    std::int32_t step_kind = 0;
    // 0 collect, 1 process, 2 end of turn, 3 finish, 4 done.
    std::int32_t turn_phase = 0;
    bool right_latch = false;
    std::unique_ptr<screen_pointer_t> pointer = std::make_unique<screen_pointer_t>();
    screen_hover_t hover;
    horizontal_t<float> last_aim_screen{-1.0f, -1.0f};
    bool turn_held = false;
    std::unique_ptr<screen_guide_t> facing_guide;
    // The aim command poll: pressed, repeated.
    std::array<bool, 2> aim_request{};
    bool diagonal_held = false;
    std::unique_ptr<screen_guide_t> diagonal_guide;
    std::vector<pending_area_t> pending_areas;
    // When the target highlight is next rebuilt (0: not scheduled), the
    // facing it was built for and its node.
    double highlight_time = 0.0;
    std::int32_t highlight_dir = -1;
    std::shared_ptr<driver::node_t> highlight_node;
    bool buffered = false;
    bool ignore_held = false;
    buffered_click_t buf_click;
    buffered_press_t buf_hold;
    buffered_press_t buf_menu;
    buffered_pick_t buf_shortcut;
    buffered_pick_t buf_direct_skill;
    // Commands are refused until the clock passes this (seconds).
    double input_hold_until = 0.0;
    // Handles of the installed direction-key and fast-forward mappings.
    std::uint32_t dirmap_handle_a = 0;
    std::uint32_t dirmap_handle_b = 0;
    std::uint32_t skipkey_handle = 0;
    std::unique_ptr<prepared_move_t> prepared;
    // Input moments seen.
    std::int32_t moments = 0;

private:
    void note(const std::string& line);
    bool ended() const { return ended_; }
    // The loss of the player: the question box (either answer ends the
    // screen), or with the quiet-end flag or without a box the screen ends
    // at once.
    void present_loss();
    // The visibility updates the battle deferred until the screen is idle
    // (its first turn): each queued unit's, no viewer, the orders reported
    // and performed at once, with one trace line; nothing when none waits.
    void run_deferred_visibility();
    // Performs the step's orders and reports them; the rest of the common
    // path (steps 4 to 8).
    void finish_step(act::order_list_t& orders, std::int32_t kind, inputter::state_t& state);
    // The use step, its trace line naming it `what`.
    void use_step(act::order_list_t& orders, unit::player_unit_t& player, bool mode,
                  inputter::state_t& state, logic::use_context_t& use, const std::string& what);
    void look_for_exit(unit::player_unit_t& player);
    // The trap guards and the avoidance roll of a stepped trap: true when
    // the player is spared (`spared` and the lines of `lines` say how).
    bool spare_player(unit::ltrap_t& trap, unit::player_unit_t& player,
                      std::vector<std::u16string>& lines, trap_spared_t& spared);
    // The partner's support after `chain`: the input held, the player's
    // step back, an exclamation, the partner's mark, its satellite.
    void present_support(unit::player_unit_t& player, std::int32_t partner,
                         std::shared_ptr<driver::node_t>& chain);
    // One battle-log entry keyed `serial` per line, each after the previous
    // one, the first after `chain` (the command container when empty); the
    // last node.
    std::shared_ptr<driver::node_t> log_lines(const std::vector<std::u16string>& lines,
                                              std::uint64_t serial,
                                              std::shared_ptr<driver::node_t> chain);

    system_t& system_;
    battle_env_t& env_;
    screen_input_t& input_;
    bool ended_ = false;
    bool phase_was_open_ = false;
    // The sub-step's input state while input() runs; null otherwise.
    inputter::state_t* moment_ = nullptr;
    inputter::state_t idle_state_;
};

// A skill or item id as the trace writes it ("0x10000081").
std::string step_hex(std::int32_t value);

// Appends every text of battle-text group `group` (keys 0 up to its count)
// with the object tag replaced by `object`.
void add_object_lines(std::int32_t group, const unit::lower_t& object,
                      std::vector<std::u16string>& out);

// The pick-up of the items in a unit's footprint while the rules move it:
// nothing when another object there blocks (one without bit 3 of byte 71),
// when nothing lies there or when the unit's cell is the system's last
// player cell (which it then becomes); with `skip_held` everything stays.
// Each item the bag takes leaves the floor.
pick_up_result_t auto_pick_up(system_t& system, unit::unit_t& unit, bool skip_held);
// The pick_up hook: auto_pick_up of the player with the skip key as it is
// (held too while the battle's screen input has its pick-up off).
void install_pick_up_hook(battle_hooks_t& hooks);

// Makes the screen of `system` by pre-shared creation; the constructor
// enters it: the system's owner list holds it, the core's life list and
// inputter container refer to it.
std::shared_ptr<main_t> make_main(system_t& system, battle_env_t& env, screen_input_t& input);

// The screen port of a run: makes the screen node of each
// battle with the run's surroundings and input, and keeps which screen it
// made for which battle (the battle finds its screen here). Whoever runs
// the battle installs it (tools/battle_kit/scripted_battle.cpp); `env` and
// `input` must outlive the installation.
class main_port_t final : public screen_port_t {
public:
    main_port_t(battle_env_t& env, screen_input_t& input) : env_(env), input_(input) {}
    std::shared_ptr<screen_t> make_main(system_t& system) override;
    std::shared_ptr<screen_t> screen_of(const system_t& system) const override;

private:
    // A battle is known by its address and its owner: a new battle at a
    // freed one's address has another owner.
    struct made_t {
        const system_t* system = nullptr;
        std::weak_ptr<core::core_t> owner;
        std::weak_ptr<screen_t> screen;
    };
    static bool is_of(const made_t& made, const system_t& system);

    battle_env_t& env_;
    screen_input_t& input_;
    // The screens made, expired ones dropped at each make.
    std::vector<made_t> made_;
};

}  // namespace tavrin::battle
