#pragma once

// Where the battle screen's commands come from, and who hears of what it
// does: the one seam between the screen node and its input. The program's
// devices (keys and mouse) sit behind it, and so does the command feed of a
// scripted run (tools/battle_kit/command_feed.h), which takes one command of
// its list at each moment the screen asks.
//
// The screen asks its input for a command only at the command stage (the
// command phase open, nothing to save, no deferred work left); the input
// opens at most one step through the screen's step paths. Everything else
// here has a plain default, so an input overrides only what it takes part
// in.

#include <cstdint>
#include <string>

namespace tavrin::battle::act {
class order_list_t;
}

namespace tavrin::battle::unit {
class player_unit_t;
}

namespace tavrin::inputter {
struct state_t;
}

namespace tavrin::battle {

class main_t;

class screen_input_t {
public:
    virtual ~screen_input_t() = default;

    // The command stage of one input moment: opens at most one step of
    // `player` on `screen`.
    virtual void take_command(main_t& screen, unit::player_unit_t& player) = 0;
    // The start of every input moment of a live screen, before the screen's
    // own work (the devices keep their key mappings and buffer what
    // arrives while the screen cannot take it).
    virtual void begin_moment(main_t& screen, inputter::state_t& state) {
        static_cast<void>(screen);
        static_cast<void>(state);
    }

    // Whether the battle's own process is on top of the process stack (the
    // screen waits for the script while it is not).
    virtual bool battle_on_top() const { return true; }
    // Whether stepping on an item picks it up; false counts as the held
    // skip key.
    virtual bool picks_up() const { return true; }

    // One line per screen event ("screen made", "step 3 move 2", ...).
    virtual void note(const std::string& line) { static_cast<void>(line); }
    // The orders of every step and flow the screen performs, with the act
    // counter they were recorded under.
    virtual void orders(const act::order_list_t& orders, std::uint64_t act_counter) {
        static_cast<void>(orders);
        static_cast<void>(act_counter);
    }
    // The run cannot go on ("the commands ran out ..."); the screen removes
    // itself after telling it.
    virtual void fail(const std::string& message) { static_cast<void>(message); }

    // Steps opened on the screens this input feeds (a restored run starts
    // it at the steps already taken).
    std::int64_t steps = 0;
};

}  // namespace tavrin::battle
