// The view scope in a scripted battle (tests/battle/scripts/corridor.lua):
// room 0 of a generated floor -> the corridor -> room 2, on tables the test
// writes (committed under tests/battle/scripts/corridor/data;
// BATTLE_WRITE_FIXTURES=1 rewrites them and the golden).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "battle/kit/empty_field.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/state/floor_rows.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/unit_records.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_step_corridor {
namespace {

struct corridor_table_t {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// Floor 3001 of stage 0x25100009, an ordinary floor (kind 0): its layout is
// the generator's with the built-in layout row. Record 10 is the player,
// record 900 the exit trap (trap kind 2, destination 0x80000001 "next").
std::vector<corridor_table_t> corridor_tables() {
    tavrin::info::floorinf_t races = battle_kit::floor_row({.serial = -2147483647 - 1});
    races.set_weight(0, 500.0f);
    tavrin::info::floorinf_t floor = battle_kit::floor_row(
        {.serial = 3001, .stage = 0x25100009, .kind = 0, .level = 11, .field = "cave"});
    floor.set_weight(0, 1.0f);
    const std::vector<tavrin::info::floorinf_t> floors = {races, floor};
    const std::vector<tavrin::stratum::fieldinf_t> fields = {
        battle_kit::field_row({}), battle_kit::field_row({.name = "CAVE", .terrain = 0x2D000011})};
    tavrin::info::unitinf_t exit = battle_kit::unit_row({.id = 900, .kind = 3});
    exit.set_i32_at(20, 2);
    exit.set_i32_at(0x20, static_cast<std::int32_t>(0x80000001u));
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        battle_kit::unit_row({.id = 500, .kind = 1, .bases = {8.0f, 3.0f, 2.0f, 1.0f}}), exit};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    return {
        {"btFloorOrbelle", table(floors)}, {"btField", table(fields)}, {"btUnit", table(units)}};
}

std::string corridor_script() {
    std::ifstream file(testing_support::test_source_dir() / "battle" / "scripts" / "corridor.lua",
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// West out of room 0 through its doorway (unit cell (18, 15)) along the
// corridor to (11, 15), one south to (11, 16), west into room 2 (entered at
// (7, 16)) and onto the exit at (6, 16). Unit cells are the grid's less 2.
const char corridor_commands[] =
    "walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6; walk 4; walk 6; walk 6; "
    "walk 6; walk 6; walk 6";

class CorridorBattle : public testing::Test {
protected:
    CorridorBattle() : data_(tree_) {
        for (const corridor_table_t& file : corridor_tables()) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        battle_kit::forget_script_tables();
    }
    ~CorridorBattle() override { battle_kit::forget_script_tables(); }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

// The golden, by what produces its step orders (the player's walk as
// before; the enemy of room 2 now decides in every step):
// - Step 1 (the corridor entered): the scope opens (scope_t scope_id=2,
//   waiting in main), the sight pass hides the enemy (hides_t), the
//   marker-dirty flag gives marker_t units=[] keyed to the player.
// - Steps 2 to 12 (the corridor): marker_t units=[] for the player's step.
// - Every step the enemy (limited sight, the player out of its room) roams
//   room 2 in a circuit: one move_t of 0x20000002 (its cells come from its
//   AI stream 0: read from the run). Its move's report runs its own step
//   while the player's scope is open: the player perceives it by sight at
//   the scope's radius (not seen), the record's marker flag set: a
//   marker_t units=[] keyed to the enemy (the computer unit's builder:
//   waiting in main, A=0 B=1); that builder resets the stored sight mode to
//   0, so the player's refresh that follows in the same report emits
//   marker_blind_t unlimited=0 (limited sight, mode 2 again) and its own
//   marker_t units=[] (steps 1 to 12).
// - Step 13 (room 2 entered): the scope ends (discard_t A=1 B=0 with the
//   three tokens) and the room pass marks the enemy: marker_t
//   units=[536870914]; the enemy's own step no longer perceives (no scope,
//   and it moves within the player's room), so only the player's refresh
//   of the moves' report follows: marker_t units=[536870914] again, and no
//   marker_blind_t (the mode was last set by the player's step).
// - Step 14: the same two marker_t units=[536870914] around the enemy's
//   move.
// - The turn ends (the configuration's defaults, as in the first
//   battle): the enemy's upkeep gives one on_enemy_t keyed to it (no
//   viewer: A=0 B=1) at the opening of each of the 14 enemies' rounds and
//   draws once from its AI streams 2 and 3 each time; it acts no skill
//   (it only roams), so the skill trial's closing draws are never taken:
//   stream 2 is its unit state advanced by 2 + 14 steps, stream 3 by
//   3 + 14, i.e. stream 1 advanced by 15 and 16. The player's turn ends:
//   the fullness 1 of 1 (fed at turn end 2, the counter 20 a turn end from
//   turn end 3: 200 at turn end 12, where it falls to 0: change_tp_t
//   max_tp=1 tp=0 and the speak_t of voice 34, no lines); the
//   regeneration of 2985 units a turn end ((200 - 1) x 0.5 x 30) from
//   turn end 2 gives +1 at turn ends 5 (11940), 8 (10895) and 12 (12835;
//   the turn end that empties the fullness still regenerates), each a
//   change_hp_t {30 30 30 1 0 0} on the player's cell of that moment, the
//   HP staying 30; turn ends 13 to 15 starve (-1500 each after the
//   positive 2835 is dropped): -4500, no whole point; end HP 30. The
//   saves around them as in the first battle (first_battle_test.cpp): a
//   busy turn end moves the quick save before the next command, and the
//   later turn ends write the suspend save.
// - The run is given 14 turns, so it ends at the 15th command phase with
//   "end after 14 turns" and the end state, and the script goes on (the
//   exit trap cannot end it in a scripted run, see the hand-off notes).
TEST_F(CorridorBattle, TheScopeOpensInTheCorridorAndEndsInTheNextRoom) {
    battle_kit::scripted_run_t options{corridor_commands, false, 0};
    options.turns = 14;
    const std::string report =
        battle_kit::run_scripted_battle("corridor.lua", corridor_script(), options);
    const auto scripts = testing_support::test_source_dir() / "battle" / "scripts";
    const std::string shown = battle_kit::without_unit_streams(report);
    testing_support::check_committed_file(scripts / "corridor.golden",
                                          std::vector<std::uint8_t>(shown.begin(), shown.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    EXPECT_NE(report.find("  screen: end after 14 turns\n"), std::string::npos) << report;
    // The turn ends' HP and fullness orders, by the player's turn end.
    std::vector<std::string> changes;
    std::string turn_end;
    std::istringstream lines(report);
    std::vector<std::uint64_t> streams;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  screen: turn end ")) {
            turn_end = line.substr(19, line.find(',') - 19);
        } else if (line.starts_with("  order: change_hp_t ")) {
            const std::size_t at = line.find(" change={") + 9;
            changes.push_back(turn_end + " hp " + line.substr(at, line.find('}') - at));
        } else if (line.starts_with("  order: change_tp_t ")) {
            changes.push_back(turn_end + " tp");
        } else if (line.starts_with("  order: speak_t ")) {
            changes.push_back(turn_end + " speak");
        } else if (line.starts_with("  state: ai 0x20000002 streams ")) {
            std::istringstream words(line.substr(31));
            for (std::string word; words >> word;) {
                streams.push_back(std::stoull(word, nullptr, 16));
            }
        }
    }
    EXPECT_EQ(changes, (std::vector<std::string>{"5 hp 30 30 30 1 0 0", "8 hp 30 30 30 1 0 0",
                                                 "12 tp", "12 speak", "12 hp 30 30 30 1 0 0"}));
    ASSERT_EQ(streams.size(), 4u) << report;
    const auto advanced = [](std::uint64_t value, int steps) {
        for (int k = 0; k < steps; ++k) {
            value ^= value << 13;
            value ^= value >> 7;
            value ^= value << 17;
        }
        return value;
    };
    EXPECT_EQ(streams[2], advanced(streams[1], 15));
    EXPECT_EQ(streams[3], advanced(streams[1], 16));
    EXPECT_NE(report.find("  state: unit 0x20000001 record 10 at 8,18 dir 6 hp 30 "),
              std::string::npos)
        << report;
    EXPECT_EQ(battle_kit::run_scripted_battle("corridor.lua", corridor_script(), options), report);
}

TEST(CorridorBattleFiles, TheCommittedTablesAreTheTestsOwn) {
    const auto folder =
        testing_support::test_source_dir() / "battle" / "scripts" / "corridor" / "data";
    for (const corridor_table_t& file : corridor_tables()) {
        testing_support::check_committed_file(folder / (std::string(file.name) + ".dat"),
                                              file.bytes, "BATTLE_WRITE_FIXTURES");
    }
}

}  // namespace
}  // namespace battle_step_corridor
