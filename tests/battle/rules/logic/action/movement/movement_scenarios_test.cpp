// The moving scenarios of "gametool battle act" (dash-through, swap,
// combine-spawn, combine-gather): their numbers against values worked out
// by hand, their dumps against the committed goldens the tool's test
// compares, and the committed tables the tool reads.
// BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/scenario_fixture.h"
#include "tools/battle_kit/scenarios/movement_scenarios.h"

namespace battle_knockback_movement_scenarios {

std::filesystem::path movement_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "action" /
           "movement" / "fixtures";
}

bool has_line(const std::string& report, const std::string& line) {
    return report.find(line + "\n") != std::string::npos;
}

// The scenario's tables, as the tool reads them.
std::vector<battle_kit::scenario_table_t> movement_tables() {
    return {battle_kit::scenario_table("btUnit", battle_kit::movement_scenario_units()),
            battle_kit::scenario_table("btSkill", battle_kit::movement_scenario_skills()),
            {"btText", battle_kit::movement_scenario_texts()}};
}

class MovementScenarios : public testing::Test {
protected:
    battle_kit::scenario_fixture_t fixture_{movement_tables()};
};

// The hero (serial 1) at (1, 2) facing east dashes two cells: (2, 2) and
// (3, 2) hold companions, which do not block the player's steps, so it
// lands on (3, 2). The companion there (601, serial 3) goes back onto
// (2, 2); the two now sharing (2, 2) are scanned in chain order, the pixie
// (serial 2) first, which goes back onto (1, 2). Orders: the hero's dash
// (keep_regard 1), then by serial the pixie to (1, 2) and the sprite to
// (2, 2), keep_regard 0.
TEST_F(MovementScenarios, TheDashThroughTwoCompanionsPushesThemBack) {
    const std::string report = battle_kit::run_movement_scenario("dash-through");
    EXPECT_NE(report.find("dash_actor_t unit=536870913 direction=2 cell=(3,2) keep_regard=1"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("dash_actor_t unit=536870914 direction=4 cell=(1,2) keep_regard=0"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("dash_actor_t unit=536870915 direction=4 cell=(2,2) keep_regard=0"),
              std::string::npos)
        << report;
    EXPECT_TRUE(has_line(report, "unit 0x20000001 record 10 at 3,2 dir 2 hp 50")) << report;
    EXPECT_TRUE(has_line(report, "unit 0x20000002 record 600 at 1,2 dir 4 hp 20")) << report;
    EXPECT_TRUE(has_line(report, "unit 0x20000003 record 601 at 2,2 dir 4 hp 20")) << report;
}

// The hero at (2, 2) and the slime at (3, 3) stand diagonally: both
// coordinates exchange. The hero faces the slime's centre (south-east, 3)
// and the slime faces back (7).
TEST_F(MovementScenarios, TheSwapExchangesTheDiagonalPair) {
    const std::string report = battle_kit::run_movement_scenario("swap");
    EXPECT_NE(report.find("dash_actor_t unit=536870913 direction=3 cell=(3,3) keep_regard=1"),
              std::string::npos)
        << report;
    EXPECT_TRUE(has_line(report, "unit 0x20000001 record 10 at 3,3 dir 3 hp 50")) << report;
    EXPECT_TRUE(has_line(report, "unit 0x20000002 record 500 at 2,2 dir 7 hp 20")) << report;
}

// The imp (serial 2, HP 25.5) and its partner (serial 3, HP 17.5) become
// an ogre (serial 4) on (10, 2) facing 6 with raw HP 25 + 17 = 42; the
// partner's combine order looks west (6) at the target.
TEST_F(MovementScenarios, TheSpawnReplacesThePairByOneOgre) {
    const std::string report = battle_kit::run_movement_scenario("combine-spawn");
    EXPECT_TRUE(has_line(report, "unit 0x20000004 record 540 at 10,2 dir 6 hp 42")) << report;
    EXPECT_EQ(report.find("record 530"), std::string::npos) << report;
    EXPECT_NE(report.find("combine_t unit=536870915 style=530 first_direction=6 "
                          "second_direction=6 partner=536870914 kept=530 extra=7 held=1"),
              std::string::npos)
        << report;
}

// The partner (10, 2) lies east (2) of the imp (9, 2): the wanted cell is
// (11, 2), and spiral position 1 for facing 2 is the cell in front, (12, 2),
// open. The placement record: (12, 2) facing 2, the target at (9, 2)
// facing 6.
TEST_F(MovementScenarios, TheGatherPlacesThePartnerAheadOfTheTarget) {
    const std::string report = battle_kit::run_movement_scenario("combine-gather");
    EXPECT_TRUE(has_line(report, "unit 0x20000003 record 530 at 12,2 dir 2 hp 17.5")) << report;
    EXPECT_NE(report.find("held=0 placement=(12,2,2,9,2,6)"), std::string::npos) << report;
}

TEST_F(MovementScenarios, TheReportsAreTheCommittedGoldensAndRepeat) {
    battle_kit::check_scenario_goldens(movement_folder(), battle_kit::movement_scenario_names(),
                                       battle_kit::run_movement_scenario);
}

TEST(MovementScenarioTables, TheCommittedTablesAreTheKitsOwn) {
    battle_kit::check_scenario_tables(movement_folder(), movement_tables());
}

}  // namespace battle_knockback_movement_scenarios
