#pragma once

// A battle of its state alone for the rules' tests: the battle's data
// (state_t) with the shared values and the game data's side in memory, and
// no battle system, facade, screen or script host. Units made on it
// (init.system = &board.state) keep the state and no mode.
//
//   battle_kit::state_board_t board;
//   board.game.difficulty_value = 3;
//   unit::init_record_t init;
//   init.system = &board.state;

#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "tools/battle_kit/state/game_seeder.h"

namespace battle_kit {

// The battle's state, which the kit may hand a root (a battle system's
// construction does that for a made battle).
struct board_state_t : tavrin::battle::state_t {
    using state_t::attach_root;
};

struct state_board_t {
    state_board_t() {
        state.globals = &globals;
        state.attach_game(&game);
    }
    state_board_t(const state_board_t&) = delete;
    state_board_t& operator=(const state_board_t&) = delete;

    tavrin::battle::battle_globals_t globals;
    game_seeder_t game;
    // Last: the units it holds go before the values they read.
    board_state_t state;
};

}  // namespace battle_kit
