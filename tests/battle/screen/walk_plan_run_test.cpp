// A walk plan run as a scripted battle: tests/battle/scripts/walk_plan.lua
// on the tables of tests/battle/scripts/walk_plan (written here,
// BATTLE_WRITE_FIXTURES=1 rewrites them). The player uses its walk skill
// of two cells; the act leaves the plan with the screen, which walks it
// one step per screen step before the next command. gametool battle run
// prints the same report from the committed files (walk_plan.golden).

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/script_table_run.h"
#include "battle/kit/script_tables.h"
#include "support/committed_fixture.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace walk_plan_run {

// The walk: effect kind 51, two cells.
constexpr std::int32_t plan_walk = 0x22001C10;
// Aimed at the player's cell (and the party's), one placement per target.
constexpr std::int32_t plan_player_cells = static_cast<std::int32_t>(0x220000FAu);
constexpr std::int32_t plan_per_target = static_cast<std::int32_t>(0x220000F1u);

std::vector<battle_kit::script_table_t> plan_tables() {
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .kind = 1, .bases = {30.0f, 5.0f, 5.0f, 5.0f}})};
    tavrin::info::masterinf_t master{};
    master.set_i32_at(0, 10);
    master.set_i32_at(8, plan_walk);
    master.set_i16_at(12, 0);
    master.set_i16_at(14, 100);
    master.set_f32_at(16, 100.0f);
    const std::vector<tavrin::info::masterinf_t> masters = {master};
    tavrin::info::skillinf_t walk{};
    walk.set_i32_at(0, plan_walk);
    walk.set_i32_at(8, 0x23FFFFFF);
    // The player itself is its target (byte 84 bit 4: the user's side).
    walk.set_i32_at(12, plan_player_cells);
    walk.set_i32_at(16, plan_per_target);
    walk.set_i32_at(28, 51);
    walk.set_i32_at(32, 2);
    walk.set_u8_at(84, 0x10);
    const std::vector<tavrin::info::skillinf_t> skills = {walk};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    return battle_kit::with_first_battle_floor(
        {{"btMaster", table(masters)}, {"btSkill", table(skills)}, {"btUnit", table(units)}});
}

// The lines the plan leaves, in order: the player (0x20000001) at script
// (2, 2), grid (4, 4), facing 2. Step 1 is the walk's act: the probe meets
// open floor at (5, 4) and (6, 4), nobody stands there, so the trial walk
// goes as far: d_probe = d_trial = 2, the player is put back at (4, 4) and
// the plan is {2 steps, start (4, 4), nobody displaced}. The act hands it
// to the screen, which takes the next two moments with steps 2 and 3, each
// a move east (facing 2): 1 and then 0 steps left; the last ends the plan.
// Only then does command 2 come. The player ends at (6, 4) facing 2.
const std::vector<std::string> plan_lines = {"  screen: command 1: use-skill 0x22001C10 2\n",
                                             "  screen: step 1 use 0x22001C10\n",
                                             "  screen: walk plan step, 1 left\n",
                                             "  screen: step 2 move 2\n",
                                             "  screen: walk plan step, 0 left\n",
                                             "  screen: step 3 move 2\n",
                                             "  screen: command 2: wait\n",
                                             "  screen: step 4 wait -1\n",
                                             "  screen: end after 2 turns\n"};

class WalkPlanRun : public testing::Test {
protected:
    std::string run() {
        battle_kit::scripted_run_t options;
        options.commands = "use-skill 0x22001C10 2; wait";
        options.turns = 2;
        return tables_.run("walk_plan.lua", options);
    }

    battle_kit::script_table_run_t tables_{plan_tables()};
};

TEST_F(WalkPlanRun, TheScreenWalksThePlanBeforeTheNextCommand) {
    const std::string report = run();
    std::size_t at = 0;
    for (const std::string& line : plan_lines) {
        const std::size_t found = report.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << report;
        at = found + line.size();
    }
    EXPECT_NE(report.find("state: unit 0x20000001 record 10 at 6,4 dir 2 hp 30"), std::string::npos)
        << report;
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "walk_plan.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run(), report);
}

// gametool battle run reads the committed tables.
TEST_F(WalkPlanRun, TheCommittedTablesAreTheTestsOwn) {
    battle_kit::check_committed_script_tables("walk_plan", plan_tables());
}

}  // namespace walk_plan_run
