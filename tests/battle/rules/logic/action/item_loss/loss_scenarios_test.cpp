// The item-loss scenarios of "gametool battle act" (burn, drop): their
// numbers against values worked out by hand, their dumps against the
// committed goldens the tool's test compares, and the committed tables the
// tool reads.
// BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/scenario_fixture.h"
#include "tools/battle_kit/scenarios/loss_scenarios.h"

namespace battle_floor_objects_scenarios {

std::filesystem::path loss_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "action" /
           "item_loss" / "fixtures";
}

bool has_line(const std::string& report, const std::string& line) {
    return report.find(line + "\n") != std::string::npos;
}

// The scenario's tables, as the tool reads them.
std::vector<battle_kit::scenario_table_t> loss_tables() {
    return {battle_kit::scenario_table("btUnit", battle_kit::loss_scenario_units()),
            battle_kit::scenario_table("btSkill", battle_kit::loss_scenario_skills()),
            {"btText", battle_kit::loss_scenario_texts()}};
}

class LossScenarios : public testing::Test {
protected:
    battle_kit::scenario_fixture_t fixture_{loss_tables()};
};

// The enemy (500, serial 0x20000002) burns the hero's items (row
// 0x22001D00, kind 18: self_only 0, burn 1.0, two 1.0, three 0). The hero
// (0x20000001 = 536870913) at (2, 2) is the act's only target and the
// player's character: the player's victim. The critical stream (G2,
// seeded 2463534242) is copied and the stored one steps once: 723471715.
// burn_count on the copy: chance(1.0) holds without a draw; t = 1.0 + 0.0
// holds without a draw; chance(0.0 / 1.0) fails without a draw: 2 burns.
// The bag's only burnable group is the scrolls (type 0x21000062, a stack of
// 3; the herb is not burnable): each burn's weighted choice draws one u
// and takes the one entry, 3 -> 2 -> 1. One key-91 line at moment 6 (the
// hero in the party colour, "<num>" 2, the scroll in the item colour), then
// one burn pop-up at moment 6 {the hero, (2, 2), 0x02000031 = 33554481}.
// The herb and the last scroll stay; the count stream is untouched.
TEST_F(LossScenarios, TheEnemyBurnsTwoOfTheHerosScrolls) {
    const std::string report = battle_kit::run_loss_scenario("burn");
    EXPECT_TRUE(has_line(report,
                         "  show_log_t<6> moment=6 act=1 text=\"[80ffff]Hero[] lost 2 of "
                         "[ffff40]Scroll[] to the flames\" suppress=null log_owner=gone"));
    EXPECT_TRUE(has_line(report, "  burn_item_t<6> moment=6 unit=536870913 x=2 y=2 item=33554481"));
    EXPECT_TRUE(has_line(report, "bag 0x2000031 count 1 owner 0"));
    EXPECT_TRUE(has_line(report, "bag 0x2000034 count 1 owner 0"));
    EXPECT_TRUE(has_line(report, "stream critical 723471715 count 88675123"));
}

// The enemy scatters the hero's bag (row 0x22001D01, kind 32: counts 0 and
// 0, not quiet). The hero is hit, stands (HP 20), its record lacks byte 70
// bit 1 and it is the player's character; no passive kind 12. The bag
// indices [0, 1, 2] (herb, pot, worn blade) are shuffled on the count
// stream (G25, seeded 88675123; outputs are the state shifted right by
// one, the index draw concatenating 31-bit outputs): i = 1 draws j = 0
// (state 3267589156), swap: [1, 0, 2]; i = 2 draws j = 1 (state
// 615768807), swap: [1, 2, 0]. Lowest count 0: no limit, no draw of the
// process-wide generator. Index 1, the pot: the hero faces 4, so its
// neighbours in order are (2, 3), (1, 2), (3, 2), (2, 1), ...; (2, 3) holds
// no floor object: the pot lies there (drop mode 6) and leaves the bag; the
// later indices above 1 shift: [.., 1, 0]. Index 1 is now the worn blade:
// it stays. Index 0, the herb: (2, 3) holds the pot, (1, 2) is free. No
// event code (record 10 lacks byte 70 bit 5). The pot is fragile (kind 10,
// type 0x21000061), one piece: the break count's draw steps the count
// stream once more (1158347920) and its chance cell 228 is missing (0):
// nothing breaks, the second stream is not touched. The scatter record is
// made around the hero's footprint (its centre as the floor computes it, (2, 2)) with the two
// flights in drop order, without text (outcome 0); then the key-109 line at moment 4.
TEST_F(LossScenarios, TheEnemyScattersTheBagAroundTheHero) {
    const std::string report = battle_kit::run_loss_scenario("drop");
    EXPECT_TRUE(has_line(report, "scatter source_x=2 source_y=2 rect=[2,2,3,3)"));
    EXPECT_TRUE(has_line(report,
                         "  show_log_t<4> moment=4 act=1 text=\"The bag spills over the "
                         "floor\" suppress=null log_owner=gone"));
    EXPECT_TRUE(has_line(report, "bag 0x3000035 count 1 owner 10"));
    EXPECT_NE(report.find("floor item 0x20000003 0x2000033 at 2,3 count 1\n"), std::string::npos);
    EXPECT_NE(report.find("floor item 0x20000004 0x2000034 at 1,2 count 1\n"), std::string::npos);
    EXPECT_TRUE(has_line(report,
                         "  entry unit=536870915 kind=0 to_x=2 to_y=3 outcome=0 text=\"\" "
                         "hold=live"));
    EXPECT_TRUE(has_line(report,
                         "  entry unit=536870916 kind=0 to_x=1 to_y=2 outcome=0 text=\"\" "
                         "hold=live"));
    EXPECT_TRUE(has_line(report, "stream critical 2463534242 count 1158347920"));
}

TEST_F(LossScenarios, TheReportsAreTheCommittedGoldensAndRepeat) {
    battle_kit::check_scenario_goldens(loss_folder(), battle_kit::loss_scenario_names(),
                                       battle_kit::run_loss_scenario);
}

TEST(LossScenarioTables, TheCommittedTablesAreTheKitsOwn) {
    battle_kit::check_scenario_tables(loss_folder(), loss_tables());
}

}  // namespace battle_floor_objects_scenarios
