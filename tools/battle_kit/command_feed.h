#pragma once

// The command feed of a scripted run: the battle screen's input that takes
// one command of its list (tools/battle_kit/screen_command.h) at each
// command stage and hands it to the screen (walks through the movement
// entry, skill and item uses through start_use, waits and attacks through
// the step paths), or, while a walk plan is active, the plan's next step in
// place of a command. A run whose list is used up while the battle is
// undecided stops with an error, and so does a run past its step cap. The
// feed keeps the screen's trace and the orders of every step for the run's
// report.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battle/screen/screen_input.h"
#include "tools/battle_kit/screen_command.h"

namespace battle_kit {

// The step cap of one run: a battle that opens more steps than this stops
// with an error.
inline constexpr std::int64_t step_cap = 10000;

// What a run gives the screen and reads back from it.
struct screen_script_t final : tavrin::battle::screen_input_t {
    std::vector<screen_command_t> commands;
    // One line per event; may be empty.
    std::function<void(const std::string& line)> trace;
    // Every order list a step performs, with the step's act counter; may be
    // empty.
    std::function<void(const tavrin::battle::act::order_list_t& orders, std::uint64_t act_counter)>
        order_lists;
    // Set once the run must stop ("error: ..."); the screen then removes
    // itself.
    std::string error;
    // A command that would open a step past this many stops the run.
    std::int64_t step_limit = step_cap;
    // Commands taken.
    std::size_t taken = 0;
    // With a positive limit the run is one of so many player turns: once
    // the commands are used up the player waits, and when this many
    // commands (waits included) were taken the screen ends the run quietly
    // at the next command phase (`turns_done` set, no error). 0: no limit,
    // and used-up commands stop the run with an error.
    std::int64_t turn_limit = 0;
    bool turns_done = false;
    // Whether stepping on an item picks it up ("pickup on|off").
    bool pick_up = true;
    // Whether the battle's own process is on top of the process stack; empty:
    // it always is (a run puts no script process above the battle).
    std::function<bool()> on_top;
    // Asked at the command stage before each command is taken; true holds
    // the command back to the next moment (a run asks for a save there).
    // May be empty.
    std::function<bool()> hold_command;

    // One command of the list, or an error when it is used up. The run's
    // player gives it only once the presentation of the earlier steps has
    // played out (no live node in the facade's sub container); until then
    // each moment passes without a command.
    void take_command(tavrin::battle::main_t& screen,
                      tavrin::battle::unit::player_unit_t& player) override;
    bool battle_on_top() const override { return !on_top || on_top(); }
    bool picks_up() const override { return pick_up; }
    void note(const std::string& line) override;
    void orders(const tavrin::battle::act::order_list_t& orders,
                std::uint64_t act_counter) override;
    void fail(const std::string& message) override;

private:
    void run_command(tavrin::battle::main_t& screen, const screen_command_t& command,
                     tavrin::battle::unit::player_unit_t& player);
};

}  // namespace battle_kit
