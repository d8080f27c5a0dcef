// The values the battle rules share: what a battle start clears and what
// it keeps until the reset of all game data.

#include <gtest/gtest.h>

#include "battle/state/data/globals.h"

namespace {

using tavrin::battle::battle_globals_t;

battle_globals_t used_globals() {
    battle_globals_t globals;
    globals.per_battle.scramble_counter = 17;
    globals.per_battle.run_step = -1;
    globals.kept.action_serial = 0xFFFFFFF0u;
    globals.kept.current_act_serial = 42;
    return globals;
}

TEST(BattleGlobals, ABattleStartClearsTheScrambleCounterAndKeepsTheSerials) {
    battle_globals_t globals = used_globals();
    globals.reset_for_battle();
    EXPECT_EQ(globals.per_battle.scramble_counter, 0u);
    EXPECT_EQ(globals.per_battle.run_step, 0);
    EXPECT_EQ(globals.kept.action_serial, 0xFFFFFFF0u);
    EXPECT_EQ(globals.kept.current_act_serial, 42u);
}

TEST(BattleGlobals, TheResetOfAllGameDataClearsEverything) {
    battle_globals_t globals = used_globals();
    globals.reset_all();
    EXPECT_EQ(globals.per_battle.scramble_counter, 0u);
    EXPECT_EQ(globals.kept.action_serial, 0u);
    EXPECT_EQ(globals.kept.current_act_serial, 0u);
}

}  // namespace
