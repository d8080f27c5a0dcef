// A stealthy enemy in a scripted battle (tests/battle/scripts/stealth.lua)
// on tables the test writes (committed under
// tests/battle/scripts/stealth/data; BATTLE_WRITE_FIXTURES=1 rewrites them
// and the golden, whose stealth lines are worked out below).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "battle/kit/battle_state_dump.h"
#include "battle/kit/empty_field.h"
#include "battle/kit/floor_rows.h"
#include "battle/kit/passive_rows.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/scripted_battle.h"
#include "battle/kit/unit_rows.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/unit_records.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace battle_stealth_run {
namespace {

struct stealth_run_table_t {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// The corridor battle's floor (floor 3001 of stage 0x25100009, an ordinary
// floor made by the generator with the built-in layout row); record 10 is
// the player, record 500 an enemy of 2 x 2 cells (too wide for the
// doorways and the corridor) that carries passive kind 91 (stealth).
std::vector<stealth_run_table_t> stealth_run_tables() {
    tavrin::info::floorinf_t races = battle_kit::floor_row({.serial = -2147483647 - 1});
    races.set_weight(0, 500.0f);
    tavrin::info::floorinf_t floor = battle_kit::floor_row(
        {.serial = 3001, .stage = 0x25100009, .kind = 0, .level = 11, .field = "cave"});
    floor.set_weight(0, 1.0f);
    const std::vector<tavrin::info::floorinf_t> floors = {races, floor};
    const std::vector<tavrin::stratum::fieldinf_t> fields = {
        battle_kit::field_row({}), battle_kit::field_row({.name = "CAVE", .terrain = 0x2D000011})};
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = 500, .kind = 1, .size = 2, .bases = {8.0f, 3.0f, 2.0f, 1.0f}})};
    const std::vector<tavrin::info::passiveinf_t> passives = {
        battle_kit::passive_row({.carrier = 500, .kind = 91, .r1 = 0.5f})};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    return {{"btFloorOrbelle", table(floors)},
            {"btField", table(fields)},
            {"btUnit", table(units)},
            {"btPassive", table(passives)}};
}

std::string stealth_run_script() {
    std::ifstream file(testing_support::test_source_dir() / "battle" / "scripts" / "stealth.lua",
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

const char stealth_run_commands[] =
    "wait; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6";

class StealthRun : public testing::Test {
protected:
    StealthRun() : data_(tree_) {
        for (const stealth_run_table_t& file : stealth_run_tables()) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        battle_kit::forget_script_tables();
    }
    ~StealthRun() override { battle_kit::forget_script_tables(); }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

// The golden's stealth lines, by hand (grid cells; the enemy's footprint
// is [x, x + 2) x [y, y + 2) at its move_t cell; gap = footprint distance
// - 1, near at a gap of at most min(5, btConfig 83 = 3 by default); the
// enemy's stealth opacity is 0.0; turn N is the Nth command's):
// - Step 1 (wait, turn 1): the enemies' round opens with the enemy's
//   upkeep: on_enemy_t, then its visibility update (not forced). The screen
//   is idle while the driver runs (the headless screen's readiness holds),
//   so nothing is deferred: the player at (23, 17), the enemy at x 26: gap
//   2, near: the first fade, hide_t keyed to the enemy (its serial,
//   waiting in main: A=0 B=1), level 0, fade_mode 2, flags 0, a new token.
//   The hidden enemy is no longer in the player's marker list (units=[]).
// - Steps 2 to 7: every check finds the enemy near, and a fade at the same
//   opacity records nothing: the player's step (forced) and the upkeep see
//   gaps of 2 (step 2: 22 -> x 25; 3: 21 -> 24; 4: 20 -> 23; 5: 19 -> 22;
//   6: 18 -> 21), at step 7 player 17, enemy 21 (x 21 from step 5 on: the
//   2 x 2 enemy cannot pass the doorway): distance 4, gap 3, still near;
//   the last nearness is turn 7 (the upkeep). The scope's hides_t and the
//   discard_t after the enemy's moves at steps 4 and 5 are the view
//   scope's (the corridor entered at (20, 17)), not the stealth fade: the
//   stealth token stays (no new hide_t follows).
// - Step 8: the player at (16, 17), the enemy at x 21: gap 4, not near; the
//   player's step forces the update: fade in, one discard_t with the
//   stealth token keyed to the enemy (no viewer). The upkeep that follows
//   (turn 8, last nearness 7: 7 + 1 is not below 8) answers 0.
// - Steps 9 and 10: forced again, fade in with no token: nothing recorded.
// Two runs give the same bytes.
TEST_F(StealthRun, TheEnemyFadesWhileThePlayerIsNearAndComesBackAfterIt) {
    battle_kit::scripted_run_t options{stealth_run_commands, false, 0};
    options.turns = 10;
    const std::string report =
        battle_kit::run_scripted_battle("stealth.lua", stealth_run_script(), options);
    const auto scripts = testing_support::test_source_dir() / "battle" / "scripts";
    const std::string shown = battle_kit::without_unit_streams(report);
    testing_support::check_committed_file(scripts / "stealth.golden",
                                          std::vector<std::uint8_t>(shown.begin(), shown.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_EQ(battle_kit::run_scripted_battle("stealth.lua", stealth_run_script(), options),
              report);
}

TEST(StealthRunFiles, TheCommittedTablesAreTheTestsOwn) {
    const auto folder =
        testing_support::test_source_dir() / "battle" / "scripts" / "stealth" / "data";
    for (const stealth_run_table_t& file : stealth_run_tables()) {
        testing_support::check_committed_file(folder / (std::string(file.name) + ".dat"),
                                              file.bytes, "BATTLE_WRITE_FIXTURES");
    }
}

}  // namespace
}  // namespace battle_stealth_run
