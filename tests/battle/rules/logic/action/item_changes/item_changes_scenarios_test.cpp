// The item scenarios of "gametool battle act" (oust, appraise-one, sweets):
// their numbers against values worked out by hand, their dumps against the
// committed goldens the tool's test compares, and the committed tables the
// tool reads.
// BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/scenario_fixture.h"
#include "tools/battle_kit/scenarios/item_scenarios.h"

namespace battle_item_changes_scenarios {

std::filesystem::path item_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "action" /
           "item_changes" / "fixtures";
}

bool has_line(const std::string& report, const std::string& line) {
    return report.find(line + "\n") != std::string::npos;
}

// The scenario's tables, as the tool reads them.
std::vector<battle_kit::scenario_table_t> item_tables() {
    return {battle_kit::scenario_table("btUnit", battle_kit::item_scenario_units()),
            battle_kit::scenario_table("btSkill", battle_kit::item_scenario_skills()),
            battle_kit::scenario_table("btPassive", battle_kit::item_scenario_passives()),
            battle_kit::scenario_table("btCondition", battle_kit::item_scenario_conditions()),
            {"btText", battle_kit::item_scenario_texts()}};
}

class ItemScenarios : public testing::Test {
protected:
    battle_kit::scenario_fixture_t fixture_{item_tables()};
};

// The thief (510, serial 0x20000002) ousts the knight (511, 0x20000003),
// which holds Haste (0x24001A01, byte 50 = 0x40: transferable), Ward
// (0x24001A02, transferable, no name) and Root (0x24001A03, not
// transferable). The thief is no companion: no row is held back. Both
// transferable groups move; Root stays. The thief's new groups in
// ascending order: Haste has a group-1 name, so one line of key 141 (the
// thief's friendly byte is 0), "<col>" = "Haste" uncoloured, "<unit>" =
// the knight in the enemy colour; Ward has none: no line, but it is
// reported: both records have byte 75 bit 0 (every group's flag word
// counts for the passive icons) and Ward's word has bit 22, so the thief's
// report (first) turns icon kind 2 on and the knight's turns it off. No
// other suborder: no ended text exists for these groups (and Haste is
// excluded from both reports).
TEST_F(ItemScenarios, TheThiefTakesTheKnightsTransferableGroups) {
    const std::string report = battle_kit::run_item_scenario("oust");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_NE(report.find(" suborders=3 "), std::string::npos);
    const std::string suborders = report.substr(report.find("\n  ") + 1);
    EXPECT_EQ(suborders.substr(0, suborders.find("unit 0x")),
              "  show_log_t<4> moment=4 act=1 text=\"Haste was taken from [ff8000]Knight[]\" "
              "suppress=null log_owner=gone\n"
              "  set_pasive_so unit=536870914 passive=2 first_flag=1 second_flag=0\n"
              "  set_pasive_so unit=536870915 passive=2 first_flag=0 second_flag=0\n");
    EXPECT_TRUE(has_line(report, "groups 0x20000002 0x24001a01 0x24001a02"));
    EXPECT_TRUE(has_line(report, "groups 0x20000003 0x24001a03"));
}

// The hero appraises one item (row 0x22001A01, rate 0.5). The bag: an
// identified herb, a scroll, a gem, a scroll (none known by default): the
// candidates are entries 1, 2 and 3. The item-choice generator (G20) is
// seeded 2463534242; x ^= x << 13, x ^= x >> 17, x ^= x << 5, output
// x >> 1: 723471715 -> 361735857, 2497366906 -> 1248683453, 2064144800 ->
// 1032072400. The pick comes first (the row lacks bit 4 of byte 85: the
// act's hit pass asks no hit test): 361735857 / 3 is below
// (2^31 - 1) / 3, accepted, 361735857 mod 3 = 0 (the digit sum 45):
// entry 1, a scroll. Then the appraisal test (a rate and something to
// appraise): u = (1248683453 + 1032072400 x 2^31) / 2^62 = 0.4806 < 0.5
// hits. Both scrolls become identified (bit 4, flags 0x10), the gem stays;
// one line of key 103 naming the scroll ({00}: no image row). Nothing is
// claimed (the use names no item). G20 ends at 2064144800.
TEST_F(ItemScenarios, TheHeroAppraisesBothScrolls) {
    const std::string report = battle_kit::run_item_scenario("appraise-one");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_TRUE(has_line(report,
                         "  show_log_t<4> moment=4 act=1 text=\"[ffff40]{00}Scroll[] is "
                         "appraised\" suppress=null log_owner=gone"));
    EXPECT_EQ(report.substr(report.find("bag ")),
              "bag 0x2001a01 record 1 flags 0x10 stack 1\n"
              "bag 0x2001a02 record 1 flags 0x10 stack 1\n"
              "bag 0x2001a03 record 1 flags 0x0 stack 1\n"
              "bag 0x2001a02 record 1 flags 0x10 stack 1\n"
              "stream hit_sel0 2064144800\n");
}

// The hero's sweets use aimed at entry 1, a stack of two identified herbs
// (its index and id agree). The sweets records in table order: Toffee
// (0x02001A11), Fudge, Gumdrop. The sweets generator (G18), seeded
// 2463534242, moves one step to s = 723471715: (s >> 1) mod 3 = 361735857
// mod 3 = 0: Toffee. The entry is identified (it was), every herb
// identified (entry 2 gains bit 4), the herb claimed (new), Toffee
// identified in the bag and claimed (new). The entry keeps its flags and
// stack: Toffee x2. It had a record: key 253, "<item>" the herb's group-1
// name in the item colour, "<item2>" the changed entry.
TEST_F(ItemScenarios, TheHerbsBecomeToffee) {
    const std::string report = battle_kit::run_item_scenario("sweets");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_TRUE(has_line(report,
                         "  show_log_t<4> moment=4 act=1 text=\"[ffff40]Herb[] became "
                         "[ffff40]{00}Toffee x2[]\" suppress=null log_owner=gone"));
    EXPECT_EQ(report.substr(report.find("bag ")),
              "bag 0x2001a02 record 1 flags 0x0 stack 1\n"
              "bag 0x2001a11 record 1 flags 0x10 stack 2\n"
              "bag 0x2001a01 record 1 flags 0x10 stack 1\n"
              "stream sweets 723471715\n"
              "claimed 0x2001a01\n"
              "claimed 0x2001a11\n");
}

TEST_F(ItemScenarios, TheReportsAreTheCommittedGoldensAndRepeat) {
    battle_kit::check_scenario_goldens(item_folder(), battle_kit::item_scenario_names(),
                                       battle_kit::run_item_scenario);
}

TEST(ItemScenarioTables, TheCommittedTablesAreTheKitsOwn) {
    battle_kit::check_scenario_tables(item_folder(), item_tables());
}

}  // namespace battle_item_changes_scenarios
