// The vital scenarios of "gametool battle act" (heal, drain-kill,
// curse-one, turn-end): their numbers against values worked out by hand,
// their dumps against the committed goldens the tool's test compares, and
// the committed tables the tool reads.
// BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/scenario_fixture.h"
#include "tools/battle_kit/scenarios/vital_scenarios.h"

namespace battle_act_vital_scenarios {

std::filesystem::path vital_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "action" /
           "execute" / "fixtures" / "vitals";
}

bool has_line(const std::string& report, const std::string& line) {
    return report.find(line + "\n") != std::string::npos;
}

// The scenario's tables, as the tool reads them.
std::vector<battle_kit::scenario_table_t> vital_tables() {
    return {battle_kit::scenario_table("btUnit", battle_kit::vital_scenario_units()),
            battle_kit::scenario_table("btSkill", battle_kit::vital_scenario_skills()),
            battle_kit::scenario_table("btPassive", battle_kit::vital_scenario_passives()),
            battle_kit::scenario_table("btCondition", battle_kit::vital_scenario_conditions()),
            battle_kit::scenario_table("btLevel", battle_kit::vital_scenario_levels()),
            battle_kit::scenario_table("btMaster", battle_kit::vital_scenario_masters()),
            battle_kit::scenario_table("btDeviltry", battle_kit::vital_scenario_devils()),
            {"btText", battle_kit::vital_scenario_texts()}};
}

class VitalScenarios : public testing::Test {
protected:
    battle_kit::scenario_fixture_t fixture_{vital_tables()};
};

// The hero (record 10, HP set to 20 of 50) heals the enemy (500, HP set to
// 10 of 30) with row 0x22001000 (kind 3): gauge 23 (the target's HP), base
// 23, f0 0, f1 0.3, f2 1. Amount (0 x 10 + 0.3) x 1 = 0.3: a computed amount
// is at least 1.0, so 1; the hero holds no kind-115 row and the enemy no
// kind-45 row: truncated, 1. HP 10 -> max(0, 10 + 1) = 11, recorded {old 10,
// new 11, max 30, shown +1}. One line, key 16 (shown change >= 0) with the
// enemy's side colour [ff8000] and "<num>" 1; no MP or TP line (the gauge
// is 23 and neither change was recorded); no result code (record 500 lacks
// byte 70 bit 5).
TEST_F(VitalScenarios, AHealOfAThirdOfAPointRestoresOne) {
    const std::string report = battle_kit::run_vital_scenario("heal");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_NE(report.find(" hp={10,11,30,1,0,0} "), std::string::npos);
    EXPECT_NE(report.find(" codes=[] "), std::string::npos);
    EXPECT_TRUE(has_line(report,
                         "  show_log_t<4> moment=4 act=1 text=\"[ff8000]Slime[] recovers 1 "
                         "HP\" suppress=null log_owner=gone"));
    EXPECT_TRUE(has_line(report, "unit 0x20000002 record 500 at 3,2 level 1 hp 11 max 30"));
}

// The hero's heal of 30 (row 0x22001001: f1 30) on the ghoul (503, HP 30,
// experience 9) whose kind-45 row has the real -1 (masks 0: it applies):
// s = 1 x -1, the amount becomes trunc(30 x -1) = -30: HP 30 -> 0 (shown
// -30, "died"), key 14. The act records the defeat value 1 and hands the
// ghoul to the kill rewards with it, which pays no experience; the kill
// rewards of an outcome of 2 are then granted on the act:
// - experience: the ghoul's level 1 against the reference 0 (no floor
//   record) is a difference of 1: |9| + 1 = 10, x cell 25 (1.0), x the
//   difficulty factor (none: 1.0) = 10; the ghoul has no foe bit 0x06, the
//   killer is the player (ally bit 0x01): the player's share is cell 21
//   (0.5) x 10 = 5, a key-182 line naming the ghoul (moment 8);
// - level: 0 + 5 reaches the threshold 5 of level 2 (the level table 0, 0,
//   5, 100): level 2, best 2, kind 2 (a new best), old level 1;
//   show_levelup_t {ally word 1, the hero, [2,2,3,3), level 2, HP 20,
//   maximum 50 (no growth record), 20 > 0.2 x 50: no pinch, kind 2,
//   first 1}; key 3 naming the hero; a new best from 1 to 2: the hero's
//   learn list at 2 holds 0x22001003 (levels 2 to 100), at 1 nothing: key
//   5 "Hero learns [ff80ff]Flare[]" and the hero is marked; player 20 has
//   no learn list (no line); no learn-step queue; the sparkle singly_so
//   {345, the hero, its footprint twice, 0.1, visible 1};
// - no DP (no active companion); the reward roll is the kit's recorder
//   (no line); the ghoul carries no money and no item.
TEST_F(VitalScenarios, TheDrainFellsTheGhoulAndTheHeroReachesLevelTwo) {
    const std::string report = battle_kit::run_vital_scenario("drain-kill");
    EXPECT_NE(report.find(" state=1 "), std::string::npos);
    EXPECT_NE(report.find(" hp={30,0,30,-30,0,1} "), std::string::npos);
    EXPECT_NE(report.find(" died=1 "), std::string::npos);
    const std::string lines = report.substr(report.find("\n  show_log_t<4>") + 1);
    EXPECT_EQ(lines.substr(0, lines.find("unit 0x")),
              "  show_log_t<4> moment=4 act=1 text=\"[ff8000]Ghoul[] loses 30 HP\" suppress=null "
              "log_owner=gone\n"
              "  show_log_t<8> moment=8 act=1 text=\"[ff8000]Ghoul[] defeated: 5 EXP\" "
              "suppress=null log_owner=gone\n"
              "  show_levelup_t role=1 unit=536870913 cell=[2,2,3,3) level=2 hp=20 hp_max=50 "
              "footer_style=0 result_kind=2 pop_flag=1\n"
              "  show_log_t<8> moment=8 act=1 text=\"[80ffff]Hero[] levels up\" suppress=null "
              "log_owner=gone\n"
              "  show_log_t<8> moment=8 act=1 text=\"[80ffff]Hero[] learns [ff80ff]Flare[]\" "
              "suppress=null log_owner=gone\n"
              "  singly_so singly_id=345 subject={536870913 [2,2,3,3)} object={536870913 "
              "[2,2,3,3)} offset=0.10000000000000001 at_end=1\n");
    EXPECT_EQ(report.find("unit 0x20000002"), std::string::npos);
    EXPECT_TRUE(has_line(report, "player level 2 best 2 exp 5"));
}

// The enemy (500) curses one item (row 0x22001002: kind 9, p0 1, rate 0.5)
// of the hero, who wears the sword and the shield (unique, owner 10). The
// acting unit wears nothing: the candidates are every worn uncursed entry,
// the sword and the shield. The hit generator (G20) is seeded 2463534242;
// x ^= x << 13, x ^= x >> 17, x ^= x << 5, output x >> 1:
// 723471715 -> 361735857, 2497366906 -> 1248683453, 2064144800 ->
// 1032072400. The row lacks bit 4 of byte 85, so the act's hit pass asks
// no hit test and the pick comes first: 361735857 / 2 is below
// (2^31 - 1) / 2, accepted, 361735857 mod 2 = 1: the shield. With the bit,
// the test would draw first (0.5815: a miss). Then the curse test (a rate
// below 1 and worn equipment to act on): u = (1248683453 + 1032072400 x
// 2^31) / 2^62 = 0.4806 < 0.5 hits. The shield's cursed bit is set; key 86
// names it: the item colour [ffff40], its icon code {00} (no image row),
// the curse colour [ff8080] (cursed and worn), "Shield", both colours
// closed. No source record: no code 13. G20 ends at 2064144800.
TEST_F(VitalScenarios, TheCurseFallsOnTheDrawnItem) {
    const std::string report = battle_kit::run_vital_scenario("curse-one");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_TRUE(has_line(report,
                         "  show_log_t<4> moment=4 act=1 text=\"[ffff40]{00}[ff8080]Shield[][] "
                         "is cursed\" suppress=null log_owner=gone"));
    EXPECT_TRUE(has_line(report, "bag 0x3000010 owner 10 cursed 0"));
    EXPECT_TRUE(has_line(report, "bag 0x3000011 owner 10 cursed 1"));
    EXPECT_TRUE(has_line(report, "stream hit_sel0 2064144800"));
}

// The player's turn end: its first (no hunger, no DP gain); the companion
// (600, byte 73 bit 2: DP-bound, HP 20) lets the DP decay: cell 70 is
// missing, 1.0; the deviltry index of level 99 holds one skill of cost 10:
// cap 10; 5 - 1 = 4 within [0, 10], stored; 4 is not below 1.0: nobody
// leaves. One change_dp_t keyed to the player (no source), not chained in
// the stage, waiting in the main container (A=0 B=1), dp 4. The decay
// changed the DP, so no gain is presented.
// The mimic's turn end (no viewer): on_enemy_t keyed to it alone, waiting
// (A=0 B=1); it holds kind 84, is not disguised, stands at (11, 3) in room
// 1 (not a corridor); the player at (2, 2) and the companion at (2, 3) are
// in room 0, out of its view; it holds no condition; no floor object lies
// under it; room 1's doorway (8, 1) is max(3, 2) = 3 cells away. The chance
// 1.0 (the real at byte 36) lands without a draw: group 0x24000019 is
// granted (its one row, kind 1) and reported: the group list changed, so
// the actor's condition display is refreshed: actor_condition_t keyed to
// the mimic alone, no kind-32 values, no kind-95 list. The disguise ends
// the turn end there.
TEST_F(VitalScenarios, TheTurnEndDecaysTheDpAndTheMimicDisguises) {
    const std::string report = battle_kit::run_vital_scenario("turn-end");
    EXPECT_EQ(report,
              "scenario turn-end\n"
              "player turn end: dp 4\n"
              "change_dp_t key=536870913 keys=[] A=0 B=1 mode=0 dp=4\n"
              "on_enemy_t key=536870915 keys=[] A=0 B=1 mode=0\n"
              "actor_condition_t key=536870915 keys=[] A=0 B=1 mode=0 target=536870915 added=[] "
              "removed=[]\n"
              "unit 0x20000001 record 10 at 2,2 level 1 hp 20 max 50\n"
              "unit 0x20000002 record 600 at 2,3 level 1 hp 20 max 20\n"
              "unit 0x20000003 record 504 at 11,3 level 1 hp 20 max 20\n"
              "conditions 0x20000003 0x24000019\n"
              "dp 4\n");
}

TEST_F(VitalScenarios, TheReportsAreTheCommittedGoldensAndRepeat) {
    battle_kit::check_scenario_goldens(vital_folder(), battle_kit::vital_scenario_names(),
                                       battle_kit::run_vital_scenario);
}

TEST(VitalScenarioTables, TheCommittedTablesAreTheKitsOwn) {
    battle_kit::check_scenario_tables(vital_folder(), vital_tables());
}

}  // namespace battle_act_vital_scenarios
