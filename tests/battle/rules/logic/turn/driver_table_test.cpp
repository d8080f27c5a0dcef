// The phase table of the turn driver.

#include <gtest/gtest.h>

#include <string>

#include "battle/rules/logic/turn/turn_driver.h"
#include "support/file_tree.h"
#include "tools/battle_kit/system_harness.h"

namespace {

namespace logic = tavrin::battle::logic;

// Each expected pair is {operation, group}, compared position by position, so swapping two phases
// fails even when the same thirteen pairs remain.
TEST(DriverTable, ThePhaseTableHoldsThirteenEntriesInItsOrder) {
    const std::int32_t expected[13][2] = {{0, 1}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {2, 2},
                                          {3, 2}, {1, 3}, {2, 3}, {4, 4}, {1, 4}, {2, 4}};
    // A fatal check, because the loop below indexes up to 12 and would read past a shorter table.
    ASSERT_EQ(logic::turn_phases.size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(logic::turn_phases[i].operation, expected[i][0]) << "entry " << i + 1;
        EXPECT_EQ(logic::turn_phases[i].group, expected[i][1]) << "entry " << i + 1;
    }
}

}  // namespace

namespace driver_table {

TEST(DriverTable, TheBattleStartLineNamesEachEmptySlotOfTheDriver) {
    file_testing::LogLines log;
    {
        // The rig lives in an inner scope, so it is built and torn down before the captured lines
        // are read.
        battle_kit::system_harness_t rig;
        rig.make();
    }
    std::string line;
    // The last matching line wins. With no match the line stays empty and the search below fails
    // once for each name.
    for (const std::string& each : log.Lines()) {
        if (each.find("answered plainly") != std::string::npos) {
            line = each;
        }
    }
    for (const char* name :
         {"think", "upkeep", "slowed_hp_changes", "player_turn_end", "view_scope", "report_moves",
          "refresh_conditions", "reservation_timers", "companion_command", "emit_relocation",
          "pick_up", "prepare_item_use"}) {
        EXPECT_NE(line.find(name), std::string::npos) << name;
    }
}

}  // namespace driver_table
