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

#include "battle/kit/battle_state_dump.h"
#include "battle/kit/empty_field.h"
#include "battle/kit/floor_rows.h"
#include "battle/kit/scripted_battle.h"
#include "battle/kit/unit_rows.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/unit_records.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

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
        tavrin::info::invalidate_tables();
        tavrin::info::skill_table.invalidate();
        tavrin::stratum::field_table.invalidate();
    }
    ~CorridorBattle() override {
        tavrin::info::invalidate_tables();
        tavrin::info::skill_table.invalidate();
        tavrin::stratum::field_table.invalidate();
    }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

TEST_F(CorridorBattle, TheScopeOpensInTheCorridorAndEndsInTheNextRoom) {
    const std::string report = battle_kit::run_scripted_battle("corridor.lua", corridor_script(),
                                                               {corridor_commands, false, 0});
    const auto scripts = testing_support::test_source_dir() / "battle" / "scripts";
    const std::string shown = battle_kit::without_unit_streams(report);
    testing_support::check_committed_file(scripts / "corridor.golden",
                                          std::vector<std::uint8_t>(shown.begin(), shown.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(battle_kit::run_scripted_battle("corridor.lua", corridor_script(),
                                              {corridor_commands, false, 0}),
              report);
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
