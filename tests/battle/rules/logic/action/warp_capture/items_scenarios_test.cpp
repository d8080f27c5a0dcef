// The item scenarios of "gametool battle act" (party-warp, bag-steal,
// capture): their numbers against values worked out by hand, their dumps
// against the committed goldens the tool's test compares, and the
// committed tables the tool reads.
// BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/scenario_fixture.h"
#include "tools/battle_kit/scenarios/taking_scenarios.h"

namespace battle_items_scenarios {

std::filesystem::path item_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "action" /
           "warp_capture" / "fixtures" / "items";
}

bool has_line(const std::string& report, const std::string& line) {
    return report.find(line + "\n") != std::string::npos;
}

// One step of the dungeon record's 32-bit generators: shifts 13 left, 17
// right, 5 left.
std::uint32_t xorshift_step(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The scenario's tables, as the tool reads them.
std::vector<battle_kit::scenario_table_t> item_tables() {
    return {battle_kit::scenario_table("btUnit", battle_kit::taking_scenario_units()),
            battle_kit::scenario_table("btSkill", battle_kit::taking_scenario_skills()),
            battle_kit::scenario_table("btCapture", battle_kit::taking_scenario_captures()),
            {"btText", battle_kit::taking_scenario_texts()}};
}

class ItemScenarios : public testing::Test {
protected:
    // A stream no draw moved.
    static std::string seed() { return std::to_string(battle_kit::taking_scenario_seed); }

    battle_kit::scenario_fixture_t fixture_{item_tables()};
};

// Kind 7 with p1 2: the one teleporter (11, 2) is the only candidate, its
// cell free for the hero (units alone block a unit; the companions are
// lifted off the grid for the test), so no warp-stream draw: the hero
// (rank 1) lands on it. The companions (ranks 2 and 3 in chain order)
// follow: each searches beside the party member warped before it, facing
// (4 + 4) mod 8 = 0, which the spiral turns back to its unit's facing 4:
// positions 1 to 8 are the offsets (0,-1), (1,0), (-1,0), (0,1), (1,-1),
// (-1,1), (-1,-1), (1,1); the anchor is the hero's cell (11, 2), not a
// passage. 600 beside (11, 2): position 0 is the hero's; positions 1 to 4
// lie at squared distance 1 from the anchor, the first, (11, 1), wins. 601
// beside (11, 1): (11, 0) is wall, (11, 2) the hero's; of (12, 1), (10, 1)
// (distance 2), (10, 2) and (12, 2) (distance 1), position 6 (10, 2) comes
// before position 8. The hero writes key 137; a follow-up writes no line.
TEST_F(ItemScenarios, ThePartyWarpsOntoTheTeleporterEachBesideTheOneBefore) {
    const std::string report = battle_kit::run_taking_scenario("party-warp");
    EXPECT_NE(report.find("unit 0x20000001 record 10 at 11,2 dir 4"), std::string::npos) << report;
    EXPECT_NE(report.find("unit 0x20000002 record 600 at 11,1 dir 4"), std::string::npos) << report;
    EXPECT_NE(report.find("unit 0x20000003 record 601 at 10,2 dir 4"), std::string::npos) << report;
    EXPECT_TRUE(has_line(report, "warp stream " + seed())) << report;
    EXPECT_NE(report.find("text=\"[80ffff]Hero[] warps\""), std::string::npos) << report;
    EXPECT_EQ(report.find("Pixie[] warps"), std::string::npos) << report;
    EXPECT_EQ(report.find("Imp[] warps"), std::string::npos) << report;
}

// Kind 37 by the enemy: the bag's one candidate is the stack of five
// potions (type 0x21000020, weight 3); no shuffle step for one candidate,
// one chance draw on the loot stream (two outputs: two generator steps
// from the seed);
// the stack keeps four, the thief carries one, key 92.
TEST_F(ItemScenarios, TheThiefTakesOnePotionOfTheStack) {
    const std::string report = battle_kit::run_taking_scenario("bag-steal");
    EXPECT_TRUE(has_line(report, "bag item 0x2000001 count 4")) << report;
    EXPECT_TRUE(has_line(report, "carried 0x20000002 item 0x2000001 count 1")) << report;
    EXPECT_TRUE(has_line(report, "loot stream " + std::to_string(xorshift_step(xorshift_step(
                                                      battle_kit::taking_scenario_seed)))))
        << report;
    EXPECT_NE(report.find("was stolen"), std::string::npos) << report;
}

// Kind 11 on the wolf (500): its capture record names 503 with the
// threshold 1, so the first attempt lands without a capture-stream draw.
// The companion record of 503 is made at the player's level 1; the
// attempt count goes with it; the capture count is 1 and the capture list
// holds 503 at the centre of the wolf's footprint, cell 2 x 14 + 3 = 31.
// Key 183. The captured wolf then leaves the board as a departing companion
// does, without a line: effect 31 at its footprint and its actor hidden
// (style 3), and it is no longer among the units.
TEST_F(ItemScenarios, TheWolfIsCapturedAtItsThreshold) {
    const std::string report = battle_kit::run_taking_scenario("capture");
    EXPECT_TRUE(has_line(report, "capture stream " + seed())) << report;
    EXPECT_TRUE(has_line(report, "capture count 1")) << report;
    EXPECT_TRUE(has_line(report, "captured 503 cell 31")) << report;
    EXPECT_EQ(report.find("capture attempts"), std::string::npos) << report;
    EXPECT_NE(report.find("companion record 503 level 1"), std::string::npos) << report;
    EXPECT_NE(report.find("[ff8000]Wolf[] joins the party"), std::string::npos) << report;
    EXPECT_NE(report.find("singly_od key=536870914 keys=[] A=0 B=1 mode=0 singly_id=31"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("dead_to_hide_t key=536870914"), std::string::npos) << report;
    EXPECT_EQ(report.find("unit 0x20000002"), std::string::npos) << report;
}

TEST_F(ItemScenarios, TheReportsAreTheCommittedGoldensAndRepeat) {
    battle_kit::check_scenario_goldens(item_folder(), battle_kit::taking_scenario_names(),
                                       battle_kit::run_taking_scenario);
}

TEST(ItemScenarioTables, TheCommittedTablesAreTheKitsOwn) {
    battle_kit::check_scenario_tables(item_folder(), item_tables());
}

}  // namespace battle_items_scenarios
