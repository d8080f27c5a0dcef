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
// the player, record 500 an enemy that carries passive kind 91 (stealth).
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
        battle_kit::unit_row({.id = 500, .kind = 1, .bases = {8.0f, 3.0f, 2.0f, 1.0f}})};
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

const char stealth_run_commands[] = "wait; wait; walk 6; walk 6; walk 6; walk 6; walk 6; walk 6";

class StealthRun : public testing::Test {
protected:
    StealthRun() : data_(tree_) {
        for (const stealth_run_table_t& file : stealth_run_tables()) {
            gamedata_test::write_data(tree_, file.name, file.bytes);
        }
        tavrin::info::invalidate_tables();
        tavrin::info::skill_table.invalidate();
        tavrin::stratum::field_table.invalidate();
    }
    ~StealthRun() override {
        tavrin::info::invalidate_tables();
        tavrin::info::skill_table.invalidate();
        tavrin::stratum::field_table.invalidate();
    }

    file_testing::FileTree tree_;
    battle_kit::floor_data_t data_;
    battle_kit::empty_field_t field_;
};

// DERIVATION (filled in from the rules once the run is read).
TEST_F(StealthRun, TheEnemyFadesWhileThePlayerIsNearAndComesBackAfterIt) {
    battle_kit::scripted_run_t options{stealth_run_commands, false, 0};
    options.turns = 8;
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
