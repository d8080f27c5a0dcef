// The companion scenarios of "gametool battle act" (summon, s-summon,
// r-summon, repos-valet): their numbers against values worked out by hand,
// their dumps against the committed goldens the tool's test compares, and
// the committed tables the tool reads.
// BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/scenario_fixture.h"
#include "tools/battle_kit/scenarios/companion_scenarios.h"

namespace battle_companion_scenarios {

std::filesystem::path companion_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "action" /
           "relocate" / "fixtures" / "companions";
}

bool has_line(const std::string& report, const std::string& line) {
    return report.find(line + "\n") != std::string::npos;
}

// The scenario's tables, as the tool reads them.
std::vector<battle_kit::scenario_table_t> companion_tables() {
    return {battle_kit::scenario_table("btUnit", battle_kit::companion_scenario_units()),
            battle_kit::scenario_table("btSkill", battle_kit::companion_scenario_skills()),
            battle_kit::scenario_table("btCondition", battle_kit::companion_scenario_conditions()),
            battle_kit::scenario_table("btPassive", battle_kit::companion_scenario_passives()),
            {"btText", battle_kit::companion_scenario_texts()}};
}

class CompanionScenarios : public testing::Test {
protected:
    battle_kit::scenario_fixture_t fixture_{companion_tables()};
};

// Kind 12 with the use's value 601: no game-mode flag; the companion
// present (600 at (2, 3)) is dismissed with key 238 "Pixie leaves" (its
// subject hit 2, out of the unit map); 601 is not present and has a unit
// record, so it joins near the hero's footprint (2, 2) with the hero's
// facing 4: spiral positions 0 to 8 nearest (2, 2), position 0 is the
// hero's cell, position 1 of facing 4 is (0, 1): (2, 3), free again.
// Variant 0: key 93 "Imp joins". The focus box is the new footprint; the
// companion stream is not drawn.
TEST_F(CompanionScenarios, TheSummonSendsThePresentCompanionAwayAndCallsTheNamedOne) {
    const std::string report = battle_kit::run_companion_scenario("summon");
    EXPECT_NE(report.find("text=\"[80ffff]Pixie[] leaves\""), std::string::npos) << report;
    EXPECT_NE(report.find("text=\"[80ffff]Imp[] joins\""), std::string::npos) << report;
    EXPECT_TRUE(has_line(report, "focus [2,3,3,4)")) << report;
    EXPECT_EQ(report.find("record 600 at"), std::string::npos) << report;
    EXPECT_NE(report.find("unit 0x20000003 record 601 at 2,3 dir 4"), std::string::npos) << report;
    EXPECT_TRUE(has_line(report, "companion stream 2463534242")) << report;
}

// Kind 75 naming 601 (offset 32), condition 0x24000021 (36), level from the
// replaced companion (40 = 0). 600 is not summon-marked: no dismiss path.
// The fixed cell is 600's origin (2, 3) (no hug), the replaced id 600. The
// level source is 600's companion record {5, 6, 40}: 601's record is made
// (command 1: its unit record has byte 73 bit 2) and takes all three
// fields. 600 leaves quietly (no key 238); 601 joins on (2, 3) with
// variant 1 and name id 600: key 243 "Imp takes over from Pixie". The
// condition is granted to 601 (strength 0). No draw.
TEST_F(CompanionScenarios, TheKindSeventyFiveSummonReplacesQuietlyAndHandsOverTheLevel) {
    const std::string report = battle_kit::run_companion_scenario("s-summon");
    EXPECT_EQ(report.find("leaves"), std::string::npos) << report;
    EXPECT_NE(report.find("text=\"[80ffff]Imp[] takes over from Pixie\""), std::string::npos)
        << report;
    EXPECT_TRUE(has_line(report, "focus [2,3,3,4)")) << report;
    EXPECT_NE(report.find("unit 0x20000003 record 601 at 2,3 dir 4"), std::string::npos) << report;
    EXPECT_TRUE(has_line(report, "conditions 0x20000003 0x24000021")) << report;
    EXPECT_TRUE(has_line(report, "companion record 601 level 5 best 6 exp 40 command 1")) << report;
    EXPECT_TRUE(has_line(report, "companion stream 2463534242")) << report;
}

// Kind 71 calling two, records 600 to 611 at level 1. 600 is present and
// 601 is unavailable (command 1): skipped. 602 is a candidate; 610 and 611
// (byte 74 bit 3) form the family 610. The stored stream (seed 2463534242)
// steps once: 723471715. The copy: the family's choice draws two outputs,
// 361735857 and 1248683453: u = (361735857 + 1248683453 x 2^31) / 2^62 =
// 0.5815, x = 1.1629 over {1, 1}: past 610 (0.1629 left), 611. The
// shuffle of [602, 611] draws r = 1032072400 for i = 1: 516036200 is below
// 1073741823, accepted, j = r mod 2 = 0: [611, 602]. The joins take the
// list's end first: 602 on the first free spiral position around (2, 2)
// with facing 4 (position 1 (2, 3) holds 600, position 2 (-1, 0): (1, 2)),
// then 611 (position 3 (1, 0): (3, 2)); variant 0, key 93 each. The
// called-companion byte is 1; the companion present stays.
TEST_F(CompanionScenarios, TheRandomSummonDrawsOnePerFamilyShufflesAndJoinsFromTheEnd) {
    const std::string report = battle_kit::run_companion_scenario("r-summon");
    EXPECT_NE(report.find("unit 0x20000002 record 600 at 2,3 dir 4"), std::string::npos) << report;
    EXPECT_NE(report.find("unit 0x20000003 record 602 at 1,2 dir 4"), std::string::npos) << report;
    EXPECT_NE(report.find("unit 0x20000004 record 611 at 3,2 dir 4"), std::string::npos) << report;
    EXPECT_NE(report.find("text=\"[80ffff]Gnome[] joins\""), std::string::npos) << report;
    EXPECT_NE(report.find("text=\"[80ffff]Will[] joins\""), std::string::npos) << report;
    EXPECT_LT(report.find("text=\"[80ffff]Gnome[] joins\""),
              report.find("text=\"[80ffff]Will[] joins\""));
    EXPECT_TRUE(has_line(report, "companion stream 723471715")) << report;
    EXPECT_TRUE(has_line(report, "repositioned 0 called 1")) << report;
}

// Kind 55, line (36 = 1), formation word 0x220000F5: the candidates are
// every open cell but the hero's (2, 2). Facing 2, step (1, 0), phi =
// pi / 2. Nearest first: (3, 2) (distance 1, deviation 0), then (3, 1)
// and (3, 3) (deviation pi/4 = 3 steps; (3, 1) first, its angle being the
// smaller). Two companions take the first two. Line from ref (2, 2): 600
// scores 0 at (3, 2) (direction 2, bias 0); ref (3, 2): 601 scores 0 at
// (4, 2). Saved places were empty: hero 10 -> cell 2 x 14 + 2 = 30 facing
// 2, 600 -> 15 facing 4, 601 -> 43 facing 4. The targets (the party's
// cells) take their places with facing 2; the companions' placement turn
// is the battle's turn 7; the repositioned byte is 1.
TEST_F(CompanionScenarios, TheFormationLinesTheCompanionsUpAlongTheHerosFacing) {
    const std::string report = battle_kit::run_companion_scenario("repos-valet");
    EXPECT_NE(report.find("unit 0x20000002 record 600 at 3,2 dir 2 hp 20 placed_turn 7"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("unit 0x20000003 record 601 at 4,2 dir 2 hp 20 placed_turn 7"),
              std::string::npos)
        << report;
    EXPECT_TRUE(has_line(report, "saved place 10 cell 30 facing 2")) << report;
    EXPECT_TRUE(has_line(report, "saved place 600 cell 15 facing 4")) << report;
    EXPECT_TRUE(has_line(report, "saved place 601 cell 43 facing 4")) << report;
    EXPECT_TRUE(has_line(report, "repositioned 1 called 0")) << report;
}

TEST_F(CompanionScenarios, TheReportsAreTheCommittedGoldensAndRepeat) {
    battle_kit::check_scenario_goldens(companion_folder(), battle_kit::companion_scenario_names(),
                                       battle_kit::run_companion_scenario);
}

TEST(CompanionScenarioTables, TheCommittedTablesAreTheKitsOwn) {
    battle_kit::check_scenario_tables(companion_folder(), companion_tables());
}

}  // namespace battle_companion_scenarios
