/*
 * Plays a list of commands into the battle screen, one at each command stage the screen offers.
 * `take_command` first checks whether the command is held back, whether the turn limit is reached
 * and whether a walk plan still has a step; when none of these settles the call, it takes the next
 * command and `run_command` turns it into the matching screen call. `taken` is the shared
 * position: it indexes the list, numbers the trace lines and is measured against the turn limit.
 * Failures met on the way go to the screen's own `fail`, while the script's `fail` keeps the error
 * text.
 */
#include "tools/battle_kit/command_feed.h"

#include "base/clock.h"
#include "battle/io/battle_io.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/turn/act_handlers.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/game_link.h"
#include "battle/state/system.h"
#include "gamedata/state/item_list.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace battle_kit {

namespace battle = tavrin::battle;
namespace unit = tavrin::battle::unit;
namespace logic = tavrin::battle::logic;

using tavrin::battle::step_hex;

void screen_script_t::note(const std::string& line) {
    if (trace) {
        trace(line);
    }
}

void screen_script_t::orders(const battle::act::order_list_t& orders, std::uint64_t act_counter) {
    if (order_lists) {
        order_lists(orders, act_counter);
    }
}

// The first message wins. Later ones are neither stored nor traced, so `error` keeps naming the
// cause and not its consequences.
void screen_script_t::fail(const std::string& message) {
    if (error.empty()) {
        error = "error: " + message;
        note(error);
    }
}

void screen_script_t::take_command(battle::main_t& screen, unit::player_unit_t& player) {
    // Comes before anything is counted, so a held command leaves `taken` as it is and is offered
    // again at the next call.
    if (hold_command && hold_command()) {
        return;
    }
    // With a limit of 3, three commands are taken and the next call that is not held ends the
    // screen. This stands ahead of the plan step, so a walk plan still active at that point gets
    // no further step.
    if (turn_limit > 0 && static_cast<std::int64_t>(taken) >= turn_limit) {
        turns_done = true;
        note("end after " + std::to_string(turn_limit) + " turns");
        screen.end_screen();
        return;
    }
    // A plan step does not advance `taken`, so a walk of many steps counts as one command. At the
    // step cap the plan is no longer asked and control falls through to the checks below.
    if (steps < step_limit && screen.walk_plan_step(player)) {
        return;
    }
    // Just an unlimited run stops here. With a positive limit an index past the list is allowed
    // and yields a default command.
    if (taken >= commands.size() && turn_limit <= 0) {
        screen.fail("the commands ran out after " + std::to_string(taken) +
                    " while the battle is undecided");
        return;
    }
    // Past the list (a run of so many turns only) the player waits.
    const screen_command_t command = taken < commands.size() ? commands[taken] : screen_command_t{};
    // Waits past the list are counted too, which is what brings a limited run to its end: two
    // commands with a limit of 5 are followed by three waits.
    ++taken;
    if (steps >= step_limit) {
        screen.fail("more than " + std::to_string(step_limit) + " steps");
        return;
    }
    note("command " + std::to_string(taken) + ": " + command_text(command));
    run_command(screen, command, player);
}

// Maps the command's kind to one screen call. Bad arguments are reported through `screen.fail`
// before a use is started.
void screen_script_t::run_command(battle::main_t& screen, const screen_command_t& command,
                                  unit::player_unit_t& player) {
    const bool mode = logic::pc_kind27_flag(player);
    battle::act::order_list_t orders;
    screen.last_step_time = GetHighResolutionTime();
    switch (command.kind) {
        case command_kind_t::walk:
            screen.walk_command(orders, player, mode, command.first);
            break;
        case command_kind_t::wait: {
            // Standing still where the player faces.
            const battle::logic::still_request_t request{-1, 0};
            screen.open_wait_step(orders, player, mode, screen.moment_state(), &request);
            break;
        }
        case command_kind_t::attack:
            screen.open_attack_step(orders, player, mode);
            break;
        case command_kind_t::use_skill: {
            const tavrin::info::skillinf_t* skill = tavrin::info::find_skillinf(command.first);
            // Leaves before the player's direction is changed, so an unknown skill does not turn
            // the player.
            if (skill == nullptr) {
                screen.fail("use-skill: no skill " + step_hex(command.first));
                return;
            }
            // The skill goes the way the command names.
            player.dir = command.second;
            logic::use_context_t use(*skill, 0, std::weak_ptr<unit::object_t>{}, false);
            screen.start_use(player, screen.moment_state(), use);
            break;
        }
        case command_kind_t::use_item: {
            battle::game_link_t* game = screen.system().game();
            const tavrin::data::item_list_t* bag = game != nullptr ? &game->bag() : nullptr;
            // `command.first` is a zero-based position in the bag, not an item id: a bag of three
            // entries accepts 0 to 2. A system without a game has no bag and gives the same error.
            if (bag == nullptr || command.first < 0 ||
                static_cast<std::size_t>(command.first) >= bag->entries.size()) {
                screen.fail("use-item: the bag holds no entry " + std::to_string(command.first));
                return;
            }
            const std::int32_t item_id = bag->entries[static_cast<std::size_t>(command.first)].id;
            // The item's id is also the key into the skill table; an item without a row there
            // cannot be used.
            const tavrin::info::skillinf_t* skill = tavrin::info::find_skillinf(item_id);
            if (skill == nullptr) {
                screen.fail("use-item: item " + step_hex(item_id) + " has no use");
                return;
            }
            // Unlike a skill use, this one is built with the bag position, so the use is tied to
            // the entry and not just to the item's kind.
            logic::use_context_t use(command.first, *skill, 0);
            screen.start_use(player, screen.moment_state(), use);
            break;
        }
        case command_kind_t::pickup:
            // Takes no step: it only says whether stepping on an item picks it
            // up.
            pick_up = command.first != 0;
            // Stays in force until the next pickup command. The command still counts in `taken`,
            // so it uses up one turn of a limited run.
            break;
        case command_kind_t::menu_use:
        case command_kind_t::menu_throw: {
            // The bag menu asks the battle's game-data interface, which hands
            // the use back to the screen as the player's step.
            battle::io_t io(screen.system(), screen);
            const std::int32_t answer =
                command.kind == command_kind_t::menu_use
                    ? io.use_item(command.first, nullptr, nullptr, nullptr)
                    : io.use_reserved_item(command.first, nullptr, command.second);
            // Each answer other than `accepted` is a failure; the number goes into the message
            // because it tells the refusals apart.
            if (answer != tavrin::camp::result::accepted) {
                screen.fail(command_text(command) + ": refused (" + std::to_string(answer) + ")");
            }
            break;
        }
    }
}

}  // namespace battle_kit
