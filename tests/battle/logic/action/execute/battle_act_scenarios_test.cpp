// The act scenarios of "gametool battle act": their numbers against values
// worked out by hand, their dumps against the committed goldens the tool's
// test compares, and the committed tables the tool reads.
// BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/act_scenarios.h"
#include "gamedata/bttext.h"
#include "gamedata/gamedata_test_util.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"

namespace battle_act_scenarios {

std::filesystem::path fixture_folder() {
    return testing_support::test_source_dir() / "battle" / "logic" / "action" / "execute" /
           "fixtures";
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

bool has_line(const std::string& report, const std::string& line) {
    return report.find(line + "\n") != std::string::npos;
}

class ActScenarios : public testing::Test {
protected:
    void SetUp() override {
        gamedata_test::write_table(tree_, "btUnit", battle_kit::act_scenario_units());
        gamedata_test::write_table(tree_, "btSkill", battle_kit::act_scenario_skills());
        gamedata_test::write_data(tree_, "btText", battle_kit::act_scenario_texts());
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
    }
    void TearDown() override {
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
    }

    file_testing::FileTree tree_;
};

TEST_F(ActScenarios, TheAttackTakesOneHpOfTheEnemy) {
    // The strike is an all-zero attack row: its spread factor r2 is 0, so
    // the multiplier M = 1 x 0 = 0 and the damage is max(1, 0 x D) = 1. The
    // enemy (HP 30) keeps 29, is hit (grade 2) and turns towards the hero:
    // from (3, 2) the hero lies west, facing 6.
    const std::string report = battle_kit::run_act_scenario("attack");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_NE(report.find("hp={30,29,30,"), std::string::npos);
    EXPECT_NE(report.find("grade=2 supporter"), std::string::npos);
    EXPECT_TRUE(has_line(report, "unit 0x20000002 record 500 at 3,2 dir 6 hp 29"));
    // The strike's word 8 is 0x23ffffff (no motion of its own): the act's
    // motion is the skill id itself, 0x22000100 = 570425600.
    EXPECT_NE(report.find(" motion=570425600 "), std::string::npos);
}

TEST_F(ActScenarios, TheKillRemovesTheWeakEnemy) {
    // The same damage of 1 on HP 1 leaves 0: the record's defeat value is 1
    // and it died; the enemy leaves the unit map (only the hero is left).
    const std::string report = battle_kit::run_act_scenario("kill");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_NE(report.find("state=1 "), std::string::npos);
    EXPECT_NE(report.find("died=1 "), std::string::npos);
    EXPECT_EQ(report.find("unit 0x20000002"), std::string::npos);
}

TEST_F(ActScenarios, TheNoTargetUseHappensWithoutSubjects) {
    // no_target 1 makes the use allowed empty: it happens (result 1), has no
    // per-target record and its area is the hero's footprint.
    const std::string report = battle_kit::run_act_scenario("no-target");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_NE(report.find("subjects=[]"), std::string::npos);
    EXPECT_NE(report.find("aim=[2,2,3,3)"), std::string::npos);
}

TEST_F(ActScenarios, TheConfusedHeroFacesTheDrawnDirection) {
    // The facing stream is seeded 2463534242. One step: x ^= x << 13, x ^=
    // x >> 17, x ^= x << 5 gives 723471715, output x >> 1 = 361735857;
    // 361735857 / 7 = 51676551 is below (2^31 - 1) / 7 = 306783378, so the
    // draw is accepted: r = 361735857 mod 7 = 0. r differs from the facing
    // 3, so the hero faces 0; the snapshot records it turned.
    const std::string report = battle_kit::run_act_scenario("confusion");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_NE(report.find("dir=0 creator_flag=1"), std::string::npos);
    EXPECT_NE(report.find("unit 0x20000001 record 10 at 2,2 dir 0 "), std::string::npos);
}

TEST_F(ActScenarios, TheHudScenarioShowsTheHitTheLevelAndTheConditions) {
    // After the attack, on frames of 1/64 s (the trace's times count from
    // the perform):
    // - The hit, keyed by the enemy (536870914), record {30, 29, 30, -1}:
    //   neither player nor companion, so only the footer gauge (style 0,
    //   maximum 30, value 29); the pop shows shown_delta = 29 - 30 = -1
    //   (the request -1 is below 0 but the gauge is not empty), negative
    //   since the request is below 0. Both start in the first frame.
    // - The enemy's level 3, waiting in the main container behind the
    //   enemy's work: one frame later. Another unit with other_unit the
    //   hero (536870913): the camera's reset, the look at its footprint
    //   [3, 2, 4, 3) with a NaN lift, 0.5 s (a wait counts the frame it
    //   starts in: 0.03125 + 31/64 = 0.515625), the footer, the log line
    //   (act serial 1, "Level 3"), effect 81 (the hero's actor is not
    //   flagged), 0.75 s (0.515625 + 47/64 = 1.25), the payload's callback
    //   (no trace) and the regard of the hero.
    // - The hero's conditions ([5] added, [2] removed), keyed by the hero
    //   alone: in the first frame.
    const std::string report = battle_kit::run_act_scenario("hud");
    std::string hud;
    std::size_t at = 0;
    while ((at = report.find("hud ", at)) != std::string::npos) {
        const std::size_t end = report.find('\n', at);
        hud += report.substr(at, end + 1 - at);
        at = end + 1;
    }
    EXPECT_EQ(hud,
              "hud build animate_footer_hp(536870914, 0, 30, 29)\n"
              "hud build pop_signed_mark([3, 2, 4, 3), 536870914, -1, true)\n"
              "hud build reset_follow()\n"
              "hud build look_at_rect(536870914, [3, 2, 4, 3), nan)\n"
              "hud build animate_footer_hp(536870914, 0, 30, 29)\n"
              "hud build log(1, \"Level 3\")\n"
              "hud build play_singly(81, [3, 2, 4, 3), [536870914], [[3, 2, 4, 3)])\n"
              "hud build follow(536870913)\n"
              "hud build update_conditions(536870913, [5], [2])\n"
              "hud t=0.015625 animate_footer_hp(536870914, 0, 30, 29)\n"
              "hud t=0.015625 pop_signed_mark([3, 2, 4, 3), 536870914, -1, true)\n"
              "hud t=0.015625 update_conditions(536870913, [5], [2])\n"
              "hud t=0.03125 reset_follow()\n"
              "hud t=0.03125 look_at_rect(536870914, [3, 2, 4, 3), nan)\n"
              "hud t=0.515625 animate_footer_hp(536870914, 0, 30, 29)\n"
              "hud t=0.515625 log(1, \"Level 3\")\n"
              "hud t=0.515625 play_singly(81, [3, 2, 4, 3), [536870914], [[3, 2, 4, 3)])\n"
              "hud t=1.25 follow(536870913)\n");
}

TEST_F(ActScenarios, TheTrapStartsAnAlertOnTheHero) {
    // Row 0x22000300 (kind 31): turns 5 at 32, B 2 at 36, no text key at
    // 40, A 1.5 at 52. The use comes from the trap (record 600) and allows
    // hit tests, so the gate passes: a new alert {5, 1.5, 2}, shown on,
    // the start text (key 148) logged, and event code 13 since the hero's
    // friendly byte has bit 0.
    const std::string report = battle_kit::run_act_scenario("alert-trap");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_TRUE(has_line(report, "  show_alert_so on=1"));
    EXPECT_NE(report.find("text=\"The alarm rings!\""), std::string::npos);
    EXPECT_NE(report.find("event_codes=[13]"), std::string::npos);
    EXPECT_TRUE(has_line(report, "alert turns 5 factor 1.5 extra 2"));
    EXPECT_TRUE(has_line(report, "detection combined 0 base2 0 modifiers 0"));
}

TEST_F(ActScenarios, TheHerosDarknessDarkensTheFriendlySide) {
    // Row 0x22000400 (kind 72) with 0.5 at 52 by the hero (friendly byte 1):
    // the pair is made {0, 0} and its friendly side takes 0.5; the shown
    // level is the larger, 0.5, with mode 1. No text.
    const std::string report = battle_kit::run_act_scenario("darkness");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_TRUE(has_line(report, "  show_dark_so level=0.5 mode=1"));
    EXPECT_TRUE(has_line(report, "darkness friendly 0.5 hostile 0"));
    EXPECT_EQ(report.find("show_log_t<4>"), std::string::npos);
}

TEST_F(ActScenarios, TheDetectorNamesItsThreeKinds) {
    // Row 0x22000500 (kind 16): flags 0x16 at 32, 0x7FFFFFFF at 36 (lasting:
    // into base word 2, no modifier), 0x80000000 at 40 (radius unchanged).
    // The combined word is 0x16 = 22; the marker shows it with the
    // dungeon's marker bit clear. The kinds in naming order: bit 1 key 306
    // "monsters", bit 2 key 307 "items", bit 4 key 309 "stairs" (bit 3 is
    // clear); three names: key 304 on ("monsters", "items") gives
    // "monsters, items", key 305 on that and "stairs" gives "monsters,
    // items and stairs", put into key 292's "<str>".
    const std::string report = battle_kit::run_act_scenario("detector");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_TRUE(
        has_line(report, "  update_marker_t set_mode=1 request=22 refresh_all=0 delay=nan"));
    EXPECT_NE(report.find("text=\"You sense monsters, items and stairs.\""), std::string::npos);
    EXPECT_TRUE(has_line(report, "detection combined 22 base2 22 modifiers 0"));
}

TEST_F(ActScenarios, TheReportsAreTheCommittedGoldensAndRepeat) {
    for (const std::string& name : battle_kit::act_scenario_names()) {
        const std::string report = battle_kit::run_act_scenario(name);
        EXPECT_EQ(battle_kit::run_act_scenario(name), report) << name;
        testing_support::check_committed_file(fixture_folder() / (name + ".golden"),
                                              bytes_of(report), "BATTLE_WRITE_FIXTURES");
    }
    EXPECT_EQ(battle_kit::run_act_scenario("no-such"), "");
}

TEST(ActScenarioTables, TheCommittedTablesAreTheKitsOwn) {
    testing_support::check_committed_file(
        fixture_folder() / "data" / "btUnit.dat",
        tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1,
            std::span<const tavrin::info::unitinf_t>(battle_kit::act_scenario_units())),
        "BATTLE_WRITE_FIXTURES");
    testing_support::check_committed_file(
        fixture_folder() / "data" / "btSkill.dat",
        tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1,
            std::span<const tavrin::info::skillinf_t>(battle_kit::act_scenario_skills())),
        "BATTLE_WRITE_FIXTURES");
    testing_support::check_committed_file(fixture_folder() / "data" / "btText.dat",
                                          battle_kit::act_scenario_texts(),
                                          "BATTLE_WRITE_FIXTURES");
}

}  // namespace battle_act_scenarios
