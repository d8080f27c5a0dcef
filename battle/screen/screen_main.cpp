#include "battle/screen/screen_main.h"

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/driver/driver.h"
#include "base/format.h"
#include "base/log.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/screen/screen_dump_order.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/result_record.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// The trap kind of an exit (the trap record's int32 at byte 20).
constexpr std::int32_t exit_trap_kind = 2;
constexpr std::size_t trap_kind_offset = 20;
// Integer game variable 40: suppresses the next step-on collection once.
constexpr std::size_t suppress_collect_variable = 40;
// The group-2 text a monster floor warns with.
constexpr std::int32_t monster_warning_key = 6;
// The loss question: its message (formatted with the player's name) and
// its question, both of group 0.
constexpr std::int32_t loss_text_group = 0;
constexpr std::int32_t loss_message_key = 0x1B;
constexpr std::int32_t loss_question_key = 0x1C;
// The group of the players' names, keyed by integer game variable 0.
constexpr std::int32_t name_text_group = 1;

std::pair<std::int32_t, std::int32_t> floor_size(const system_t& system) {
    const stratum::implement_t* grid =
        system.floor != nullptr ? system.floor->implementation() : nullptr;
    return grid != nullptr ? std::pair{grid->width(), grid->height()} : std::pair{0, 0};
}

// The result the rules keep in the battle's game link (-1: none, also
// without a game link).
std::int32_t latest_result_code(const system_t& system) {
    game_link_t* game = system.game();
    return game != nullptr ? game->latest_result_view().result : -1;
}

}  // namespace

main_t::main_t(const std::shared_ptr<main_t>& self, system_t& system, battle_env_t& env,
               screen_input_t& input)
    : pre_shared::enable_pre_shared_from_this<main_t>(self),
      system_(system),
      env_(env),
      input_(input) {
    // 2. The inputter container (it drops the expired entries at its front).
    system.inputters().push_back(std::shared_ptr<inputter::node_t>(self));
    // 3. The owner list.
    suicider::attach(system.owned_nodes, std::shared_ptr<suicider::node_t>(self));
    // 4. The keep-running list: the battle runs as long as the screen lives.
    system.life.push_back(std::weak_ptr<void>(self));
    // 5. The debug overlay's lines.
    if (const auto& overlay = system.debug_overlay(); overlay != nullptr) {
        const screen_pointer_t* record = pointer.get();
        system_t* battle = &system;
        debug_texts.push_back(overlay->raw_push(
            [record](basic_string_t<char16_t>& out) { write_pointer_line(out, *record); }));
        debug_texts.push_back(overlay->raw_push([record, battle](basic_string_t<char16_t>& out) {
            const auto [width, height] = floor_size(*battle);
            write_grid_line(out, *record, width, height);
        }));
        debug_texts.push_back(overlay->raw_push([record, battle](basic_string_t<char16_t>& out) {
            const auto [width, height] = floor_size(*battle);
            const state_t& state = battle->state();
            write_cell_line(out, *record, width, height,
                            {state.turn_en, state.turn_pc, state.turn_ex, state.turn_tw});
        }));
    }
    // 6. A monster floor's warning: in the battle log and in a notice box.
    const info::floorinf_t* floor = system.floor_record();
    if (floor != nullptr && floor->type() == info::floorinf_t::monster) {
        const std::u16string warning = bttext::plain_text(monster_warning_key, 0);
        Interface::interface_t* facade = system.interface_view;
        if (!warning.empty() && facade != nullptr) {
            const Interface::interface_t::text_t text(warning.c_str());
            facade->container()->push(
                facade->log(system.globals != nullptr ? system.globals->kept.act_serial : 0, text));
            const std::weak_ptr<Interface::notice_msgbox_t> box =
                Interface::make_notice_msgbox(facade->state(), text, {}, 0.0f);
            if (!box.expired()) {
                modal_nodes.push_back(box);
            }
            note("monster floor notice");
        }
    }
}

main_t::~main_t() {
    // The key mappings would go first; the owned records, the references
    // and the debug lines (which unregisters them) follow.
    prepared.reset();
    diagonal_guide.reset();
    facing_guide.reset();
    pointer.reset();
    held_direction.reset();
    highlight_node.reset();
    hover.markers.clear();
    modal_nodes.clear();
    debug_texts.clear();
}

void main_t::note(const std::string& line) {
    input_.note(line);
}

void main_t::fail(const std::string& message) {
    input_.fail(message);
    end_screen();
}

void main_t::end_screen() {
    if (!ended_) {
        ended_ = true;
        suicide();
    }
}

bool main_t::player_due() const {
    return system_.state().seen_turn_pc == system_.state().turn_pc &&
           system_.state().seen_turn_en == system_.state().turn_en;
}

bool main_t::is_busy() {
    while (!modal_nodes.empty() && modal_nodes.back().expired()) {
        modal_nodes.pop_back();
    }
    if (!modal_nodes.empty()) {
        return true;
    }
    const Interface::interface_t* facade = system_.interface_view;
    if (facade != nullptr && facade->state()->playing()) {
        return true;
    }
    if (system_.hand_over != 0) {
        return true;
    }
    if (system_.wait_for_script) {
        if (!input_.battle_on_top()) {
            return true;
        }
        system_.wait_for_script = false;
    }
    return false;
}

bool main_t::is_ready() {
    return player_due() && !is_busy() && GetHighResolutionTime() > input_hold_until &&
           !system_.screen_has_pending_use() && !env_.root.globals.kept.debug_save_override;
}

bool main_t::is_ready_for(const inputter::state_t& state) {
    return state.advancing && state.window_active && is_ready();
}

bool main_t::is_settled() {
    return command_phase || is_ready();
}

bool main_t::is_working() {
    return !pending_items.empty() || (!player_due() && !is_busy());
}

void main_t::hold_input_for(double seconds) {
    if (std::isnan(seconds)) {
        return;
    }
    const double until = GetHighResolutionTime() + seconds;
    input_hold_until = std::isnan(input_hold_until) ? until : std::max(input_hold_until, until);
}

bool main_t::is_idle() const {
    return const_cast<main_t*>(this)->is_ready();
}

void main_t::update_phase() {
    const bool was_ready = ready;
    const bool was_open = command_phase;
    ready = is_ready();
    if (ready && !was_ready) {
        // The wheel counter is the devices'; nothing turns it here yet.
        wheel_last = 0;
    }
    command_phase = ready && system_.has_player();
    if (command_phase && !was_open) {
        // The phase opens: what the last command left is forgotten.
        last_step_time = 0.0;
        aim_request = {};
        held_direction.reset();
        hover.cell.x = screen_pointer_t::unset_cell;
        step_kind = 0;
    }
    no_result = latest_result_code(system_) == -1;
}

void main_t::present_loss() {
    Interface::interface_t* facade = system_.interface_view;
    if (!system_.finish_asap && facade != nullptr) {
        // The question box after a new entry of the command container:
        // either answer ends the screen.
        const std::shared_ptr<driver::node_t> entry =
            facade->container()->push(std::shared_ptr<driver::node_t>());
        const std::weak_ptr<void> box = ask_question(
            entry, loss_message(),
            std::u16string(
                bttext::wide_text(bttext::find(loss_text_group, loss_question_key)).view()),
            [this](const std::shared_ptr<driver::node_t>&) { end_screen(); }, {});
        if (!box.expired()) {
            modal_nodes.push_back(box);
            note("loss question");
            return;
        }
    }
    // The quiet end, or no box could be made: an empty entry on the command
    // container, then the screen goes.
    note("end no player");
    if (facade != nullptr) {
        facade->container()->push(std::shared_ptr<driver::node_t>());
    }
    end_screen();
}

std::u16string main_t::loss_message() const {
    const game_link_t* game = system_.game();
    const std::int32_t player =
        game != nullptr && game->int_value_count() > 0 ? game->int_value(0) : 0;
    const basic_string_t<char16_t>& name = bttext::wide_text(bttext::find(name_text_group, player));
    const basic_string_t<char16_t>& text =
        bttext::wide_text(bttext::find(loss_text_group, loss_message_key));
    char16_t line[1024];
    if (FormatWide(line, text.c_str(), name.c_str()) < 0) {
        LogPrintfW(u"battle screen: the loss message does not take the player's name");
        return std::u16string(text.view());
    }
    return line;
}

void main_t::check_battle_events() {
    phase_was_open_ = command_phase;
    update_phase();
    // The loss: the battle has no player any more.
    if (player_alive && ready && !command_phase && !system_.has_player()) {
        player_alive = false;
        present_loss();
        if (ended_) {
            return;
        }
        update_phase();
    }
    // The win event.
    if (system_.win_event != 0 && command_phase && (!phase_was_open_ || system_.win_event > 1)) {
        const bool enemy_left =
            std::any_of(system_.units.begin(), system_.units.end(), [](const auto& entry) {
                return entry.second != nullptr && entry.second->side.foe != 0;
            });
        if (!enemy_left) {
            system_.win_event = 0;
            note("win event");
            if (Interface::interface_t* facade = system_.interface_view; facade != nullptr) {
                const bool quiet = system_.finish_asap;
                auto chain = facade->container()->push(facade->wait_time(quiet ? 2.0 : 0.0));
                std::function<void()> after;
                if (quiet) {
                    std::weak_ptr<core::core_t> weak_system = system_.weak_from_this();
                    system_t* raw = &system_;
                    after = [weak_system, raw] {
                        if (weak_system.expired()) {
                            return;
                        }
                        if (auto screen = raw->screen(); screen != nullptr) {
                            screen->suicide();
                        }
                    };
                }
                chain->push(facade->enqueue(u"win_event", {}, std::move(after)));
            }
            update_phase();
        } else {
            system_.win_event = 1;
        }
    }
    // The end by a result.
    if (const std::int32_t result = latest_result_code(system_); command_phase && result != -1) {
        note("end result " + std::to_string(result));
        end_screen();
    }
}

void main_t::input(inputter::state_t& state) {
    // The step paths of this moment finish their command on its state.
    moment_ = &state;
    struct moment_scope_t {
        inputter::state_t*& held;
        ~moment_scope_t() { held = nullptr; }
    } scope{moment_};
    if (ended_) {
        return;
    }
    ++moments;
    input_.begin_moment(*this, state);
    if (ended_) {
        return;
    }
    // The quick save the start (or a floor change) asked for.
    if (env_.root.globals.kept.quick_save_pending) {
        note("quick save");
        save_progress(env_, true, true);
    }
    check_battle_events();
    if (ended_) {
        return;
    }
    // The per-turn flow while it has work.
    std::int32_t calls = 0;
    while (!ended_ && is_working()) {
        if (++calls > turn_call_cap) {
            fail("the end of the turn is still working after " + std::to_string(turn_call_cap) +
                 " calls");
            return;
        }
        step_turn();
    }
    if (ended_) {
        return;
    }
    check_battle_events();
    if (ended_ || !command_phase) {
        return;
    }
    run_deferred_visibility();
    // The command stage with the battle changed since its last step: the
    // suspend save, its time not played as game time. The run's player
    // gives its next command at the following moment, so that each step
    // is saved once before the next one opens.
    if (env_.root.globals.kept.battle_changed) {
        note("suspend save");
        save_progress(env_, true, false);
        system_.clock().skip_next = true;
        return;
    }
    if (std::shared_ptr<unit::player_unit_t> player = system_.get_player(); player != nullptr) {
        input_.take_command(*this, *player);
    }
}

void main_t::run_deferred_visibility() {
    const std::vector<std::shared_ptr<unit::npc_unit_t>> units = system_.take_deferred_visibility();
    if (units.empty()) {
        return;
    }
    act::order_list_t orders;
    for (const std::shared_ptr<unit::npc_unit_t>& unit : units) {
        unit->update_visibility(orders, false, nullptr);
    }
    note("deferred visibility " + std::to_string(units.size()) + " units, " +
         std::to_string(orders.size()) + " orders");
    input_.orders(orders, system_.globals->kept.act_serial);
    if (system_.interface_view != nullptr) {
        act::perform_orders(*system_.interface_view, orders);
    }
}

void main_t::look_for_exit(unit::player_unit_t& player) {
    // The cell the player stands on, once per new cell; integer variable 40
    // suppresses one collection.
    const stratum::implement_t* grid =
        system_.floor != nullptr ? system_.floor->implementation() : nullptr;
    const std::int32_t width = grid != nullptr ? grid->width() : 0;
    const std::int32_t height = grid != nullptr ? grid->height() : 0;
    const auto area = player.area();
    const std::int32_t cell = area.x0 >= 0 && area.y0 >= 0 && area.x0 < width && area.y0 < height
                                  ? area.y0 * width + area.x0
                                  : -1;
    if (cell == system_.player_cell) {
        return;
    }
    system_.player_cell = cell;
    if (game_link_t* game = system_.game(); game != nullptr &&
                                            game->int_value_count() > suppress_collect_variable &&
                                            game->int_value(suppress_collect_variable) != 0) {
        game->set_int_value(suppress_collect_variable, 0);
        return;
    }
    if (system_.lowers == nullptr) {
        return;
    }
    const auto objects = system_.lowers->objects_in_rect(area);
    // The items and traps stepped on, the largest category first: they are
    // taken from the back. An exit asks its question at once (below).
    pending_items.clear();
    for (const auto& object : objects) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
        const bool exit = trap != nullptr && trap->record != nullptr &&
                          trap->record->i32_at(trap_kind_offset) == exit_trap_kind;
        if ((trap != nullptr && !exit) || dynamic_cast<unit::litem_t*>(object.get()) != nullptr) {
            pending_items.push_back(object);
        }
    }
    std::stable_sort(pending_items.begin(), pending_items.end(), object_category_before);
    for (const auto& object : objects) {
        auto* trap = dynamic_cast<unit::ltrap_t*>(object.get());
        if (trap == nullptr || trap->record == nullptr) {
            continue;
        }
        if (trap->record->i32_at(trap_kind_offset) == exit_trap_kind) {
            pending_items.clear();
            std::vector<std::u16string> lines;
            const std::uint64_t serial =
                system_.globals != nullptr ? system_.globals->kept.act_serial : 0;
            exit_query({}, *trap, &player, lines);
            log_lines(lines, serial, {});
            return;
        }
    }
}

std::shared_ptr<main_t> make_main(system_t& system, battle_env_t& env, screen_input_t& input) {
    auto screen = pre_shared::create<main_t>(system, env, input);
    input.note("screen made");
    return screen;
}

bool main_port_t::is_of(const made_t& made, const system_t& system) {
    const std::weak_ptr<core::core_t>& owner = system.weak_from_this();
    return made.system == &system && !made.owner.owner_before(owner) &&
           !owner.owner_before(made.owner);
}

std::shared_ptr<screen_t> main_port_t::make_main(system_t& system) {
    // A battle shows one screen: a request while it lives is ignored.
    if (screen_of(system) != nullptr) {
        return nullptr;
    }
    std::erase_if(made_, [&system](const made_t& made) {
        return is_of(made, system) || made.screen.expired();
    });
    std::shared_ptr<screen_t> screen = battle::make_main(system, env_, input_);
    made_.push_back({&system, system.weak_from_this(), screen});
    return screen;
}

std::shared_ptr<screen_t> main_port_t::screen_of(const system_t& system) const {
    for (const made_t& made : made_) {
        if (is_of(made, system)) {
            return made.screen.lock();
        }
    }
    return nullptr;
}

}  // namespace tavrin::battle
