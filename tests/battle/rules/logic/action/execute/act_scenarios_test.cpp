// The act scenarios of "gametool battle act": their numbers against values
// worked out by hand, their dumps against the committed goldens the tool's
// test compares, and the committed tables the tool reads.
// BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/bttext.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/scenarios/act_scenarios.h"

namespace battle_act_scenarios {

std::filesystem::path fixture_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "action" /
           "execute" / "fixtures";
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
        gamedata_test::write_table(tree_, "btCondition", battle_kit::act_scenario_conditions());
        gamedata_test::write_table(tree_, "btPassive", battle_kit::act_scenario_passives());
        gamedata_test::write_table(tree_, "btFloorOrbelle", battle_kit::act_scenario_floors());
        gamedata_test::write_data(tree_, "btText", battle_kit::act_scenario_texts());
        gamedata_test::write_data(tree_, "btMotion", battle_kit::act_scenario_motions());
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

// The hit that kills names the hero its killer, so the fall is registered
// and the defeat resolved into the act, cause 0 (a plain kill: no flags, no
// own-rule skill or record). Experience: record 501 awards 0 (byte 60) at
// level 1 on a floor of reference level 0, diff 1: |0| + 1 = 1; no
// difficulty record, factor 1; the player's share (cell 21 missing, 0.5)
// is int(0.5) = 0, raised to 1: text 20 "Hero gains 1." in the hero's
// colour. The act's own kill rewards (defeat value 1, below 2) add no
// second experience line, and the enemy carries no money or items.
TEST_F(ActScenarios, TheKillCreditsTheHeroWithItsExperience) {
    const std::string report = battle_kit::run_act_scenario("kill");
    EXPECT_NE(report.find(" suborders=1 "), std::string::npos);
    EXPECT_TRUE(has_line(report,
                         "  show_log_t<8> moment=8 act=1 text=\"[80ffff]Hero[] gains 1.\" "
                         "suppress=null log_owner=gone"))
        << report;
}

// A defeated kind-125 unit: the cursed enemy (503, HP 1) falls to the
// hero's strike like the weak one and gains the hero 1 point (as above);
// then its death passive slows every unit of record 500: the bystander at
// (4, 1) has no resistance, so the slow is granted with no granter. Its
// report is the header, text 234 with the bystander's name in the enemy
// colour, no condition line (the slow has no text), and the condition
// update with its empty kind-32 and kind-95 lists. The bystander keeps its
// 30 HP and holds the slow.
TEST_F(ActScenarios, TheCursedEnemysFallSlowsTheUnitsItNames) {
    const std::string report = battle_kit::run_act_scenario("death-curse");
    EXPECT_TRUE(has_line(report, "result 1"));
    const std::string tail = " suppress=null log_owner=gone";
    const std::string lines =
        "  show_log_t<8> moment=8 act=1 text=\"[80ffff]Hero[] gains 1.\"" + tail +
        "\n  show_log_t<8> moment=8 act=1 text=\"[ff8000]Slime[] feels a curse.\"" + tail +
        "\n  actor_condition_so unit=536870914 at_finish=1 at_end=1 added=[] removed=[]\n";
    EXPECT_NE(report.find(lines), std::string::npos) << report;
    EXPECT_TRUE(has_line(report, "unit 0x20000002 record 500 at 4,1 dir 4 hp 30"));
    EXPECT_EQ(report.find("unit 0x20000003"), std::string::npos);
    EXPECT_TRUE(has_line(report, "conditions 0x20000002 0x24000003"));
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

// The facade lines of an act presented by the action performer, from the
// report's first "facade " line on.
std::string facade_part(const std::string& report) {
    const std::size_t at = report.find("facade ");
    return at == std::string::npos ? std::string() : report.substr(at);
}

// The attack presented by the performer. The act has no btMotion record
// (the fixture folder holds none) and its units no actors, so every
// motion point is 0: the timing is all zeros but result, which is the
// smallest double above impact (0). Built in phase order:
//   8  the player user: the reset and look_at_rect of its cell, no lift;
//   10 the turn to its direction 4, first flag false (the player's side);
//   17 "ATTACK0" (no record), mode 3, one-shot 1 (grade 2), length
//      all_end = 0;
//   23 the subject's show_at: its HP 30 -> 29 (the footer gauge, the pop);
//   28 the guard (no "BtlSkipEnable", byte 77 clear): the blocker on H;
//   29 the unit waits of the user and the subject on S; the warp stop's
//      empty call at max(all_end, rejoin + 0.4) = 0.4 (a user of the
//      party with a motion name); the result wait of the struck subject on
//      W, since result > all_end.
// Times count from the first frame (1/64 s): the waits of 0 end at once, so
// S is released in that frame and the two waits end in it; W's callback
// waits for the smallest positive time, which ends in that frame's step, so
// its unit wait sees W gone one frame later; the 0.4 s wait counts frames
// from its start, 26 x 1/64 = 0.40625 >= 0.4. H's callback (0.2 s) and S's
// are facade callbacks, which the recorder does not note.
TEST_F(ActScenarios, TheAttackIsPresentedByThePerformer) {
    const std::string report = battle_kit::run_act_scenario("perform");
    EXPECT_EQ(facade_part(report),
              "facade build reset_follow()\n"
              "facade build look_at_rect(0, [2, 2, 3, 3), nan)\n"
              "facade build turn(536870913, 4, false, false)\n"
              "facade build play_animation(536870913, \"ATTACK0\", false, 3, 1, null, 0)\n"
              "facade build animate_footer_hp(536870914, 0, 30, 29)\n"
              "facade build pop_signed_mark([3, 2, 4, 3), 536870914, -1, false)\n"
              "facade build block_fast_forward(live)\n"
              "facade build unit_wait(536870913, live)\n"
              "facade build unit_wait(536870914, live)\n"
              "facade build call(none)\n"
              "facade build unit_wait(536870914, live)\n"
              "facade t=0.015625 reset_follow()\n"
              "facade t=0.015625 look_at_rect(0, [2, 2, 3, 3), nan)\n"
              "facade t=0.015625 turn(536870913, 4, false, false)\n"
              "facade t=0.015625 block_fast_forward(live)\n"
              "facade t=0.015625 play_animation(536870913, \"ATTACK0\", false, 3, 1, null, 0)\n"
              "facade t=0.015625 unit_wait(536870913, live)\n"
              "facade t=0.015625 unit_wait(536870914, live)\n"
              "facade t=0.015625 unit_wait(536870914, live)\n"
              "facade t=0.015625 animate_footer_hp(536870914, 0, 30, 29)\n"
              "facade t=0.015625 pop_signed_mark([3, 2, 4, 3), 536870914, -1, false)\n"
              "facade t=0.015625 end unit_wait(536870913, live)\n"
              "facade t=0.015625 end unit_wait(536870914, live)\n"
              "facade t=0.03125 end unit_wait(536870914, live)\n"
              "facade t=0.40625 call(none)\n");
}

// The special act (the skill's word 8 names motion 0x23000005,
// 587202565): as the attack, but the user does not turn, and "ef014" plays
// at full volume at lead_start (0, the second holder's wait of 0, which
// runs in the first frame after the first holder's base nodes).
TEST_F(ActScenarios, TheSpecialActIsPresentedWithoutTurnAndWithItsLeadSound) {
    const std::string report = battle_kit::run_act_scenario("perform-special");
    EXPECT_NE(report.find(" motion=587202565 "), std::string::npos);
    const std::string facade = facade_part(report);
    EXPECT_EQ(facade.find("turn("), std::string::npos);
    EXPECT_NE(facade.find("facade build look_at_rect(0, [2, 2, 3, 3), nan)\n"
                          "facade build se(\"ef014\", 1)\n"
                          "facade build play_animation(536870913, \"ATTACK0\", false, 3, 1, null, "
                          "0)\n"),
              std::string::npos)
        << facade;
    EXPECT_NE(facade.find("facade t=0.015625 unit_wait(536870914, live)\n"
                          "facade t=0.015625 se(\"ef014\", 1)\n"),
              std::string::npos)
        << facade;
}

// The kill presented by the performer: as the attack (HP 1 -> 0), and the
// enemy's defeat in the second pass: not of the party, state 1, cause 0,
// defeat kind 0, no row flag 0x40 of byte 69, so text 112 is logged after F
// with the act serial 1 (the fixture folder has no battle texts: ""); kind
// 501 is not 1011. perform_defeat then plays the DEAD motion (7) kept by
// the actor, queues the "kill" event (not a port call) and waits for the
// adventure part: the event is queued in the first frame's advance and
// served after it (the harness's script host finds no label), so the wait
// ends in the second frame's advance and "dead" runs then (t=0.03125, two
// frames of 1/64 s). The user's row does not speak (byte 70), so no
// enemy-down voice. The defeat resolved into the act (the hero's
// experience line, a moment-8 suborder) is performed before the defeats
// (phase 25): built before text 112, run at `all_end` (0) + 1/30 s, in
// the third frame (3/64 s is the first frame time not below 1/30).
TEST_F(ActScenarios, TheKillIsPresentedWithItsDefeat) {
    const std::string report = battle_kit::run_act_scenario("perform-kill");
    const std::string facade = facade_part(report);
    EXPECT_NE(facade.find("facade t=0.046875 log_unless(null, 1, \"[80ffff]Hero[] gains 1.\", "
                          "gone)\n"),
              std::string::npos)
        << facade;
    EXPECT_NE(facade.find("facade build animate_footer_hp(536870914, 1, 1, 0)\n"
                          "facade build pop_signed_mark([3, 2, 4, 3), 536870914, -1, false)\n"
                          "facade build log_unless(null, 1, \"[80ffff]Hero[] gains 1.\", gone)\n"
                          "facade build log(1, \"\")\n"
                          "facade build play_motion(536870914, 7, live, null, false)\n"
                          "facade build keep_with_actor(536870914, live)\n"
                          "facade build dead(536870914, false)\n"
                          "facade build block_fast_forward(live)\n"),
              std::string::npos)
        << facade;
    EXPECT_NE(facade.find("facade t=0.015625 log(1, \"\")\n"
                          "facade t=0.015625 play_motion(536870914, 7, live, null, false)\n"
                          "facade t=0.015625 keep_with_actor(536870914, live)\n"),
              std::string::npos)
        << facade;
    EXPECT_EQ(facade.find("t=0.015625 dead("), std::string::npos);
    EXPECT_NE(facade.find("facade t=0.03125 dead(536870914, false)\n"), std::string::npos)
        << facade;
}

// The kill of "perform-kill" on a unit of kind 1011: after F (the
// `follow` wait, 0) and text 112, the sound the group-0 text 322 names
// ("sd011") at the volume of cell 161 (missing: 1.0), 0.1 s later single
// effect 45 at the unit's cell, beside the defeat chain that follows F as
// before. The sound runs in the first frame; the 0.1 s wait counts from
// that frame, so the effect runs in the seventh (7/64 s is the first frame
// time not below 0.1).
TEST_F(ActScenarios, TheKind1011DefeatSoundsAndFlashesBeforeItsChain) {
    const std::string report = battle_kit::run_act_scenario("perform-defeat-1011");
    const std::string facade = facade_part(report);
    EXPECT_NE(facade.find("facade build log(1, \"\")\n"
                          "facade build se(\"sd011\", 1)\n"
                          "facade build play_singly(45, [3, 2, 4, 3), [536870914], [[3, 2, 4, "
                          "3)])\n"
                          "facade build play_motion(536870914, 7, live, null, false)\n"),
              std::string::npos)
        << facade;
    EXPECT_NE(facade.find("facade t=0.015625 se(\"sd011\", 1)\n"), std::string::npos) << facade;
    EXPECT_NE(facade.find("facade t=0.109375 play_singly(45, [3, 2, 4, 3), [536870914], [[3, 2, 4, "
                          "3)])\n"),
              std::string::npos)
        << facade;
    EXPECT_NE(facade.find("facade t=0.03125 dead(536870914, false)\n"), std::string::npos)
        << facade;
}

// The party defeat: the enemy (536870914 at (3, 2), facing 6) strikes the
// hero's last point (HP 1 -> 0 of 50). The hit names the enemy the killer,
// so the fall is registered as the player's defeat: the latest result
// becomes 3, with the killer's sides (enemy byte bit 0x01 -> flag 0x04),
// its kind 500 as the value and no boss alive (no unit with enemy bit
// 0x02); the hero leaves the unit map. Presented: no framing (the user is
// neither on the player side nor flagged, the skill has no byte 82 bit
// 0x04, and the stage has no pending camera to close), the turn with the
// first flag true (not on the player side), "ATTACK0" in mode 3, the hero's
// HP shown (gauge 0 of 50, the footer from 1 to 0), then in the first
// pass of the defeats text 110 after F with the hero's name in the party
// colour, the DEAD motion (7) behind G kept by the actor, and no
// perform_defeat (no dead, no "kill" event); the user is an enemy, so no
// warp stop callback and no enemy-down voice.
TEST_F(ActScenarios, ThePartyDefeatKeepsTheDeadPoseWithoutADefeatChain) {
    const std::string report = battle_kit::run_act_scenario("perform-party-defeat");
    EXPECT_TRUE(has_line(report, "latest result 3 value 500 flags 0x4 boss 0"));
    EXPECT_TRUE(has_line(report, "unit 0x20000002 record 500 at 3,2 dir 6 hp 30"));
    EXPECT_EQ(report.find("unit 0x20000001"), std::string::npos);
    const std::string facade = facade_part(report);
    EXPECT_NE(facade.find("facade build turn(536870914, 6, true, false)\n"
                          "facade build play_animation(536870914, \"ATTACK0\", false, 3, 1, null, "
                          "0)\n"
                          "facade build set_pc_hp(0, 50, false)\n"
                          "facade build animate_footer_hp(536870913, 1, 50, 0)\n"
                          "facade build pop_signed_mark([2, 2, 3, 3), 536870913, -1, false)\n"
                          "facade build log(1, \"[80ffff]Hero[] is down.\")\n"
                          "facade build play_motion(536870913, 7, live, null, false)\n"
                          "facade build keep_with_actor(536870913, live)\n"),
              std::string::npos)
        << facade;
    EXPECT_EQ(facade.find("look_at"), std::string::npos) << facade;
    EXPECT_EQ(facade.find("dead("), std::string::npos) << facade;
    EXPECT_EQ(facade.find("call("), std::string::npos) << facade;
    EXPECT_EQ(facade.find("speak("), std::string::npos) << facade;
}

// The warp act: the hero's strike of "perform" (HP 30 -> 29) made as a
// warping act, so the act carries a warp record. The performer takes the
// battle's warp serial (0 at the battle's start) plus one: 1. The facade's
// warp hold is opened after the framing and before the turn (phases 8, 9,
// 10). The warp stop of the hero (player side, motion "ATTACK0") stands at
// `rejoin` + 0.005 = 0.005 instead of max(`all_end`, `rejoin` + 0.4) = 0.4:
// its callback runs in the first frame, not the 26th. (The warp watch at
// max(`result` + 0.1, `all_end` - 0.5) and the release at `all_end` are
// the facade's own callbacks, not traced.)
TEST_F(ActScenarios, TheWarpActHoldsTheHeroAndStopsAtTheRejoin) {
    const std::string report = battle_kit::run_act_scenario("perform-warp");
    EXPECT_TRUE(has_line(report, "warp serial 1"));
    const std::string facade = facade_part(report);
    EXPECT_NE(facade.find("facade build look_at_rect(0, [2, 2, 3, 3), nan)\n"
                          "facade build warp(536870913, live, live)\n"
                          "facade build turn(536870913, 4, false, false)\n"),
              std::string::npos)
        << facade;
    EXPECT_NE(facade.find("facade t=0.015625 call(none)\n"), std::string::npos) << facade;
    EXPECT_EQ(facade.find("t=0.40625"), std::string::npos) << facade;
}

// The facade lines of `report` that `lines` names, each found in order.
::testing::AssertionResult has_in_order(const std::string& report,
                                        const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = report.find("facade " + line + "\n", at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing after " << at << ": " << line << "\n"
                                                 << report;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

// The approached act with count 0: the hero's strike (0x22001200, HP 30 ->
// 29) with a move information record of distance 1, speed 1, no height,
// staying on (2, 2). The approach record 0x23000003 (variant 0, "run0")
// is found: lead_length = max(0, 1 - 1)^(2/3) x 1 + 0.17 = 0.17 from
// lead_start 0; start, impact, result and follow 0.17; finish = all_end =
// 0.17 + 2.220446049250313e-16 = 0.17000000000000023; the main record's
// parts are not prepared (count 0). Played: "RUN0" in mode 3 for all_end;
// no announcing effect (a move record); the lead voice (kind 5) at
// lead_start; the move sequence at lead_start: height 3, hold, the flight
// over 0.17 s (ends in frame 11: 11/64 is the first frame time not below
// 0.17), subside 1.0 s from that frame (ends in frame 74, 1.15625), then
// the hero placed on its third cell. The main record's single effect 9
// (anchor start) is still performed at its time, start = 0.17: frame 11,
// with the target's HP. The unit waits end at all_end (frame 11); result
// (one step above 0.17) is not above all_end, so there is no result wait;
// the warp stop stands at max(all_end, rejoin + 0.4) = 0.4 (frame 26).
TEST_F(ActScenarios, TheApproachedActWithCountZeroPlaysItsPartsUnprepared) {
    const std::string report = battle_kit::run_act_scenario("perform-approach");
    EXPECT_TRUE(has_line(report, "unit 0x20000002 record 500 at 3,2 dir 6 hp 29"));
    EXPECT_TRUE(has_in_order(
        report,
        {"t=0.015625 play_animation(536870913, \"RUN0\", false, 3, 1, null, "
         "0.17000000000000023)",
         "t=0.015625 show_result(10, 5, {})", "t=0.015625 actor_height(536870913, 3)",
         "t=0.015625 hold_actor(536870913, live)", "t=0.015625 fly(536870913, (2, 2), 0.17)",
         "t=0.171875 play_singly(9, [2, 2, 3, 3), [536870913], [[2, 2, 3, 3)])",
         "t=0.171875 animate_footer_hp(536870914, 0, 30, 29)",
         "t=0.171875 end unit_wait(536870913, live)", "t=0.171875 subside(536870913, 1)",
         "t=0.40625 call(none)", "t=1.15625 end subside(536870913, 1)",
         "t=1.15625 place_actor(536870913, (2, 2))"}));
    EXPECT_EQ(report.find("singly(10"), std::string::npos);
    EXPECT_EQ(report.find("singly(11"), std::string::npos);
    // Two unit waits (the user's and the subject's), no third for a result
    // wait.
    const std::string facade = facade_part(report);
    std::size_t waits = 0;
    for (std::size_t at = facade.find("build unit_wait("); at != std::string::npos;
         at = facade.find("build unit_wait(", at + 1))
        ++waits;
    EXPECT_EQ(waits, 2u) << facade;
}

// The motion scenarios: the attack of the hero (536870913 at (2, 2),
// facing 4, kind 10, a player) on the enemy (536870914 at (3, 2)), struck
// with grade 2, presented by the performer with the btMotion record of its
// row. The units have no actors, so the user's motion points are all 0:
// every moment is 0 but result (the smallest double above 0), and the parts
// anchored at start run on the holders' base nodes, in the first frame
// (1/64 s).

// [1] at start: the hero lunges 0.45 cells along its facing 4 with no
// arc, out in 0.1 s, holding min(follow_gap + impact + 0.25, all_end) - 0
// = min(0.25, 0) = 0, back in the command's default; [0x410001] (others
// with bit 16: the struck) steps the enemy away, (4 + 4) mod 8 = 0.
TEST_F(ActScenarios, TheStepScenarioLungesTheHeroAndPushesTheEnemy) {
    const std::string report = battle_kit::run_act_scenario("motion-step");
    EXPECT_TRUE(has_in_order(
        report, {"build step(536870913, {from (2, 2) direction 4, out 0 0.1, return at 0, back nan "
                 "nan, warp null, distance 0.44999998807907104})",
                 "build step(536870914, {from (3, 2) direction 0, out 0 0.1, return at 0, back nan "
                 "nan, warp null, distance 0.44999998807907104})"}));
}

// [2, 3, 200] at impact (0): mode 3, variant 200 clamped to motion 111;
// the enemy reacts with the motion option (its first reaction) holding the
// held-pose token.
TEST_F(ActScenarios, TheDamageScenarioPlaysTheClampedMotion) {
    const std::string report = battle_kit::run_act_scenario("motion-damage");
    EXPECT_TRUE(has_in_order(report, {"build play_motion(536870914, 111, live, null, true)",
                                      "t=0.015625 play_motion(536870914, 111, live, null, true)"}));
}

// [5, 7] at start: effect 7's moments {0.1, 0.3, 0.4, 0.9} set impact 0.3,
// result 0.4, finish and all_end 0.9. It plays from the hero's cell (kind
// 10, sides 1) facing 4 toward its own centre (2, 2), the struck enemy's
// centre (3, 2) its hit. The damage part at the new impact waits 0.3 s from
// the first frame: 20 frames, t = 0.3125.
TEST_F(ActScenarios, TheEffectScenarioTimesTheDamageByTheEffect) {
    const std::string report = battle_kit::run_act_scenario("motion-effect");
    EXPECT_TRUE(has_in_order(
        report, {"build play_effect(7, {[2, 2, 3, 3), 10, 1}, 4, [(2, 2)], [(3, 2)], [], none)",
                 "build play_motion(536870914, 11, live, null, true)",
                 "t=0.015625 play_effect(7, {[2, 2, 3, 3), 10, 1}, 4, [(2, 2)], [(3, 2)], [], "
                 "none)",
                 "t=0.3125 play_motion(536870914, 11, live, null, true)"}));
}

// [17, 9] at start: single effect 9 on the hero's cell.
TEST_F(ActScenarios, TheSingleEffectScenarioFlashesTheHero) {
    const std::string report = battle_kit::run_act_scenario("motion-singly");
    EXPECT_TRUE(has_in_order(
        report, {"build play_singly(9, [2, 2, 3, 3), [536870913], [[2, 2, 3, 3)])",
                 "t=0.015625 play_singly(9, [2, 2, 3, 3), [536870913], [[2, 2, 3, 3)])"}));
}

// [12, 1] at start lifts the struck enemy out of its cell (placed, 41,
// launched over 1 s: frames 1 to 64); [12, 2] at result + 1.0 (the
// smallest double plus 1.0 is 1.0: a wait counting frames 1 to 64) drops
// it into its to_cell (the same cell: no knock-back): placed, lowered over
// 1 s (frames 64 to 127: a node is counted in the step that starts it),
// 0.05 s (frames 127 to 130), 41 and 40. Not the player: no camera
// commands.
TEST_F(ActScenarios, TheWarpScenarioLiftsAndDropsTheEnemy) {
    const std::string report = battle_kit::run_act_scenario("motion-warp");
    EXPECT_TRUE(has_in_order(
        report, {"build place_actor(536870914, (3, 2))",
                 "build play_singly(41, [3, 2, 4, 3), [536870914], [[3, 2, 4, 3)])",
                 "build launch(536870914, 1)", "build place_actor(536870914, (3, 2))",
                 "build subside(536870914, 1)",
                 "build play_singly(41, [3, 2, 4, 3), [536870914], [[3, 2, 4, 3)])",
                 "build play_singly(40, [3, 2, 4, 3), [536870914], [[3, 2, 4, 3)])",
                 "t=0.015625 launch(536870914, 1)", "t=1 end launch(536870914, 1)",
                 "t=1 place_actor(536870914, (3, 2))", "t=1 subside(536870914, 1)",
                 "t=1.984375 end subside(536870914, 1)",
                 "t=2.03125 play_singly(40, [3, 2, 4, 3), [536870914], [[3, 2, 4, 3)])"}));
    EXPECT_EQ(report.find("look_at_cell("), std::string::npos);
}

// [28] at start: 41 at the hero's cell, then the launch over 1.0 s.
TEST_F(ActScenarios, TheRiseScenarioLaunchesTheHero) {
    const std::string report = battle_kit::run_act_scenario("motion-rise");
    EXPECT_TRUE(
        has_in_order(report, {"build play_singly(41, [2, 2, 3, 3), [536870913], [[2, 2, 3, 3)])",
                              "build launch(536870913, 1)"}));
}

// [29] at start: the aim is the hero's cell [2, 2, 3, 3): L = (2.5, 2.5) -
// 0.5 = (2, 2), 60 units up; the descent of 1 s (frames 1 to 64), 0.05 s
// (frames 64 to 67), 41 and 40 at the aim, no pause (a node started during
// a frame's step is counted in it: the 0 s wait ends in frame 67), the
// slide of 0.5 s on an arc of 1 to H = (2, 2) facing 4 (frames 67 to 98),
// 41 at the to_cell.
TEST_F(ActScenarios, TheFallScenarioDropsTheHeroBack) {
    const std::string report = battle_kit::run_act_scenario("motion-fall");
    EXPECT_TRUE(has_in_order(
        report, {"build place_actor_at_point(536870913, (2, 2), 60)", "build subside(536870913, 1)",
                 "build play_singly(41, [2, 2, 3, 3), [536870913], [[2, 2, 3, 3)])",
                 "build play_singly(40, [2, 2, 3, 3), [536870913], [[2, 2, 3, 3)])",
                 "build stepback(536870913, (2, 2), 4, 1, 0.5)",
                 "build play_singly(41, [2, 2, 3, 3), [536870913], [[2, 2, 3, 3)])",
                 "t=0.015625 place_actor_at_point(536870913, (2, 2), 60)",
                 "t=1.046875 play_singly(40, [2, 2, 3, 3), [536870913], [[2, 2, 3, 3)])",
                 "t=1.046875 stepback(536870913, (2, 2), 4, 1, 0.5)",
                 "t=1.53125 play_singly(41, [2, 2, 3, 3), [536870913], [[2, 2, 3, 3)])"}));
}

// The scenarios of rows 0x22001300 on: the same attack (in motion-regard
// the enemy's on the hero), the parts at start (0) on the base nodes.

// [0x100, 1.0] and [0x80] make the record's own time 1.0: finish, result
// and all_end become 1.0. [14, 5, 0, 1.5, 1]: anchor 5 is all_end, so the
// move takes min(1.0 + 0, 1.0) - 0 = 1.0 s; the hero is the player: the
// camera follows it, and when the move ends (frames 1 to 64) stops and
// looks at its to_cell's centre (2, 2). The hero stays on its cell: no
// ready pose, the move goes to (2, 2); only the hero has the trail and
// height 1.5.
TEST_F(ActScenarios, TheMoveScenarioMovesThePlayerWithTheCamera) {
    const std::string report = battle_kit::run_act_scenario("motion-move");
    EXPECT_TRUE(has_in_order(
        report,
        {"build follow(536870913)", "build move2(536870913, (2, 2), -1, 1, true, 1.5)",
         "build reset_follow()", "build look_at_position(536870913, (2, 2), nan)",
         "t=0.015625 follow(536870913)", "t=0.015625 move2(536870913, (2, 2), -1, 1, true, 1.5)",
         "t=1 end move2(536870913, (2, 2), -1, 1, true, 1.5)", "t=1 reset_follow()",
         "t=1 look_at_position(536870913, (2, 2), nan)"}));
}

// [30, 2, 0.5, 0.5]: a jump of 0.5 s up to 2 that stops at the top; the
// command ends when 0.5 s passed (frames 1 to 32).
TEST_F(ActScenarios, TheTossScenarioJumpsTheHero) {
    const std::string report = battle_kit::run_act_scenario("motion-toss");
    EXPECT_TRUE(has_in_order(
        report, {"build toss(536870913, 2, 0.5, 0.5)", "t=0.015625 toss(536870913, 2, 0.5, 0.5)",
                 "t=0.5 end toss(536870913, 2, 0.5, 0.5)"}));
}

// [20, 1, 0.25, 0.5, 0.75, 0.5, -0.5]: target 1 is the aim's centre, the
// hero's cell [2, 2, 3, 3): (2, 2) + (0.5, -0.5) = (2.5, 1.5); back on its
// cell at 0.75 s (frames 1 to 48).
TEST_F(ActScenarios, TheReciproScenarioSendsTheHeroAndBack) {
    const std::string report = battle_kit::run_act_scenario("motion-recipro");
    EXPECT_TRUE(has_in_order(
        report, {"build recipro(536870913, (2, 2), (2.5, 1.5), 0.25, 0.5, 0.75)",
                 "t=0.015625 recipro(536870913, (2, 2), (2.5, 1.5), 0.25, 0.5, 0.75)",
                 "t=0.75 end recipro(536870913, (2, 2), (2.5, 1.5), 0.25, 0.5, 0.75)"}));
}

// [9]: 0.5 over 0.5 s; [9, 0.25, 1.0]: 0.25 over 1 s.
TEST_F(ActScenarios, TheShakeScenarioShakesTwice) {
    const std::string report = battle_kit::run_act_scenario("motion-shake");
    EXPECT_TRUE(has_in_order(report, {"build shake(0.5, 0.5)", "build shake(0.25, 1)",
                                      "t=0.015625 shake(0.5, 0.5)", "t=0.015625 shake(0.25, 1)"}));
}

// [18, 0.5, 1, 0.25, 0.25] without option bits fades the hero and the
// struck enemy; [0x410012, 0.25] (bits 22 and 16) the struck enemy only.
TEST_F(ActScenarios, TheAlphaScenarioFadesTheChosenUnits) {
    const std::string report = battle_kit::run_act_scenario("motion-alpha");
    EXPECT_TRUE(has_in_order(report, {"build alpha(536870913, 0.5, 1, 0.25, 0.25)",
                                      "build alpha(536870914, 0.5, 1, 0.25, 0.25)",
                                      "build alpha(536870914, 0.25, 0, 0, 0)"}));
    EXPECT_EQ(report.find("build alpha(536870913, 0.25"), std::string::npos);
}

// [0x200015, 2, 2, -0.25, -0.25]: the hero (bit 21) grows to 2 over
// 0.25 x 2 = 0.5 s, waits 2 - 0.5 = 1.5 s (frames 1 to 96) and shrinks to
// 1 over 0.5 s.
TEST_F(ActScenarios, TheScaleScenarioGrowsAndShrinksTheHero) {
    const std::string report = battle_kit::run_act_scenario("motion-scale");
    EXPECT_TRUE(has_in_order(
        report,
        {"build scale_actor(536870913, 2, 0.5)", "build scale_actor(536870913, 1, 0.5)",
         "t=0.015625 scale_actor(536870913, 2, 0.5)", "t=1.5 scale_actor(536870913, 1, 0.5)"}));
}

// [24]: darkness 1 - 0.5 for 0 s, removed in the first frame; [24, 0.25,
// 1.0]: 0.75 for 1 s (frames 1 to 64), then removed.
TEST_F(ActScenarios, TheDarkScenarioDarkensAndClears) {
    const std::string report = battle_kit::run_act_scenario("motion-dark");
    EXPECT_TRUE(has_in_order(
        report, {"build dark(0.5, 0)", "build dark(0, 0)", "build dark(0.75, 0)",
                 "build dark(0, 0)", "t=0.015625 dark(0.5, 0)", "t=0.015625 dark(0.75, 0)",
                 "t=0.015625 dark(0, 0)", "t=1 dark(0, 0)"}));
}

// [19]: the strike's row does not collect valets (byte 81 bit 0x10
// clear): nothing flashes.
TEST_F(ActScenarios, TheValetsScenarioFlashesNoOne) {
    const std::string report = battle_kit::run_act_scenario("motion-valets");
    EXPECT_EQ(report.find("singly_on_actor"), std::string::npos);
}

// [22]: the enemy (536870914) strikes the hero, the first target with
// the camera bit: the camera stops following and looks at its to_cell.
TEST_F(ActScenarios, TheRegardScenarioLooksAtThePlayerTarget) {
    const std::string report = battle_kit::run_act_scenario("motion-regard");
    EXPECT_TRUE(has_in_order(
        report, {"build reset_follow()", "build look_at_rect(536870913, [2, 2, 3, 3), nan)",
                 "t=0.015625 look_at_rect(536870913, [2, 2, 3, 3), nan)"}));
}

// [23, 1] at start: the music callback's mode 0; [23, 2] at impact (0):
// mode 1; [23, 7]: nothing.
TEST_F(ActScenarios, TheMusicScenarioFadesAndStops) {
    const std::string report = battle_kit::run_act_scenario("motion-music");
    EXPECT_TRUE(has_in_order(
        report, {"build bgm(0)", "build bgm(1)", "t=0.015625 bgm(0)", "t=0.015625 bgm(1)"}));
    EXPECT_EQ(report.find("bgm(7)"), std::string::npos);
    EXPECT_EQ(report.find("bgm(2)"), std::string::npos);
}

// [26, 8, 0.5]: motion 8 of the hero under a token (live when built).
TEST_F(ActScenarios, TheHeldScenarioHoldsTheHerosMotion) {
    const std::string report = battle_kit::run_act_scenario("motion-held");
    EXPECT_TRUE(has_in_order(report, {"build play_motion(536870913, 8, live, null, false)",
                                      "t=0.015625 play_motion(536870913, 8, live, null, false)"}));
}

// [27]: the hero's companion connections, first list.
TEST_F(ActScenarios, TheBogeyScenarioPausesTheHerosCompanions) {
    const std::string report = battle_kit::run_act_scenario("motion-bogey");
    EXPECT_TRUE(has_in_order(report, {"build pause_bogey(536870913, live, 1)",
                                      "t=0.015625 pause_bogey(536870913, live, 1)"}));
}

// [25, 5, "cheer", 1.5, 0.25, 0.5]: no companion lives: a satellite of
// race 5. The hero faces 4: a = 4 x 6.2831855 x 0.125 = 3.1415927 (float).
// Its to_cell's centre (2, 2) on the 14 x 5 floor is the world point
// ((2 - 7) x 5, 0, ((5 - 1 - 2) - 2.5) x 5) = (-25, 0, -2.5); the offset
// 3.75 along a + 2.3736477 = 5.5152407: x 3.75 sin = -2.604969, z 3.75 cos
// = 2.6975248; the satellite faces a - 0.6981317 = 2.4434609. The text is
// read as it stands ("cheer"; only the motion name is upper-cased).
TEST_F(ActScenarios, TheSupportScenarioShowsASatellite) {
    const std::string report = battle_kit::run_act_scenario("motion-support");
    EXPECT_TRUE(
        has_in_order(report, {"build satellite(5, (-27.604969024658203, 0, 0.1975247859954834), "
                              "2.4434609413146973, \"cheer\", {3, true}, 1.5, 0.25, 0.5)"}));
}

// NaN durations from the data: the scale's wait (NaN - NaN), the
// darkness's, the held motion's and the bogey pause's waits end in the
// first frame, the satellite gets its NaN times, and the toss and the
// reciprocation (NaN times) are over in it too: the hero's actor is idle
// again in the first frame, and the act closes as the other scenarios do.
TEST_F(ActScenarios, TheNanScenarioStallsNoWait) {
    const std::string report = battle_kit::run_act_scenario("motion-nan");
    EXPECT_TRUE(has_in_order(
        report,
        {"build satellite(5, (-27.604969024658203, 0, 0.1975247859954834), 2.4434609413146973, "
         "\"fire\", {3, true}, nan, nan, nan)",
         "t=0.015625 scale_actor(536870913, 2, nan)", "t=0.015625 dark(0.5, 0)",
         "t=0.015625 pause_bogey(536870913, live, 1)", "t=0.015625 toss(536870913, 1, nan, 1)",
         "t=0.015625 recipro(536870913, (2, 2), (2, 2), nan, nan, nan)",
         "t=0.015625 scale_actor(536870913, 1, nan)", "t=0.015625 dark(0, 0)",
         "t=0.015625 end unit_wait(536870913, live)", "t=0.40625 call(none)"}));
}

TEST_F(ActScenarios, TheResistedSlowAndTheReflectedPoison) {
    // Row 1, the slow (r0 0.5) on the mirror enemy (foe byte 1, class 1):
    // its kind-3 row gives a resistance of 0.5 (real 2 of the class), not
    // immune; the enemy is adjacent, so the chance is r0 = 0.5, drawn from
    // condition_1 (hostile byte set), seeded 88172672. Outputs (state
    // x ^= x << 13, x ^= x >> 17, x ^= x << 5, output x >> 1): 289371348,
    // 186428374, 1386801237, 1005424404. u1 = (289371348 + 186428374 x
    // 2^31) / 2^62 = 0.0868 < 0.5: the chance passes; the resistance draw
    // u2 = (1386801237 + 1005424404 x 2^31) / 2^62 = 0.4682 < 0.5 refuses.
    // Two draws: the stream's state is the fourth step's x, 2010848809.
    // Row 2, the poison (r0 100), first reflected id itself: the enemy
    // holds passive kind 101 (always reflects), so the poison goes to the
    // hero, who accepts it (certain, no resistance, no draw) for the
    // table's 3 turns (equal pair, no duration draw); the enemy's subject
    // is marked reflected back and the reflection logged once (text 199:
    // the skill has no name; no texts in these tables, so an empty line on
    // channel 3).
    const std::string report = battle_kit::run_act_scenario("condition");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_TRUE(has_line(report, "conditions 0x20000001 0x24000001"));
    EXPECT_EQ(report.find("conditions 0x20000002"), std::string::npos);
    EXPECT_NE(report.find("reflected_back=1"), std::string::npos);
    EXPECT_NE(report.find("reflection_logged=[536870914]"), std::string::npos);
    EXPECT_NE(report.find("streams condition_0 "), std::string::npos);
    EXPECT_NE(report.find(" condition_1 2010848809 "), std::string::npos);
    EXPECT_TRUE(has_line(report,
                         "  show_log_t<3> moment=3 act=1 text=\"\" suppress=null "
                         "log_owner=gone"));
}

TEST_F(ActScenarios, TheFieldRefreshCleansBothSidesTheHeroIncluded) {
    // Both side words set: every living unit holding a removable condition
    // (the sores' group row has flag bit 0), the hero first (serial order),
    // then the enemy, which is a target already. Nothing is drawn. Each
    // removal reports (no texts in these tables: nothing shown) and, in the
    // field form, refreshes the unit's display at once (mode 0).
    const std::string report = battle_kit::run_act_scenario("refresh");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_NE(report.find("  actor_condition_so unit=536870913 at_finish=0 at_end=0 added=[] "
                          "removed=[]\n  actor_condition_so unit=536870914 "),
              std::string::npos);
    EXPECT_TRUE(has_line(report, "streams condition_0 0 condition_1 0 duration 0"));
    EXPECT_EQ(report.find("conditions 0x"), std::string::npos);
}

TEST_F(ActScenarios, TheTrapStartsAnAlertOnTheHero) {
    // Row 0x22000800 (kind 31): turns 5 at 32, B 2 at 36, no text key at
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
    // Row 0x22000900 (kind 72) with 0.5 at 52 by the hero (friendly byte 1):
    // the pair is made {0, 0} and its friendly side takes 0.5; the shown
    // level is the larger, 0.5, with mode 1. No text.
    const std::string report = battle_kit::run_act_scenario("darkness");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_TRUE(has_line(report, "  show_dark_so level=0.5 mode=1"));
    EXPECT_TRUE(has_line(report, "darkness friendly 0.5 hostile 0"));
    EXPECT_EQ(report.find("show_log_t<4>"), std::string::npos);
}

TEST_F(ActScenarios, TheDetectorNamesItsThreeKinds) {
    // Row 0x22000A00 (kind 16): flags 0x16 at 32, 0x7FFFFFFF at 36 (lasting:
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

// The enemy (3, 2) summons two units of 620 around the party: the hero at
// (2, 2) is the only anchor (also a chain member: once). The ring at 1 and
// 2 gives eight cells the unit can stand on (the enemy's cell and the walls
// are left out), by row and column: (1,1) f3, (2,1) f4, (3,1) f5, (1,2) f2,
// (4,2) f6, (1,3) f1, (2,3) f0, (3,3) f7. The placement generator
// (0x2468ACE1) shuffles them in place: seven draws, each accepted at once
// (i = 1: state 258348923, r = 129174461, j = 1; ...), leaving (1,1) f3 and
// (2,1) f4 in front, so the two units stand there facing back at the hero;
// the stored state is the seventh, 80414534.
TEST_F(ActScenarios, TheSummonAroundThePartyTakesTheShuffledRingCells) {
    const std::string report = battle_kit::run_act_scenario("e-summon");
    EXPECT_TRUE(has_line(report, "result 1"));
    EXPECT_TRUE(has_line(report, "unit 0x20000003 record 620 at 1,1 dir 3 hp 10"));
    EXPECT_TRUE(has_line(report, "unit 0x20000004 record 620 at 2,1 dir 4 hp 10"));
    EXPECT_TRUE(has_line(report, "placement stream 80414534"));
    EXPECT_NE(report.find("entry_mode=1 "), std::string::npos);
}

// The enemy faces west: its ring starts with the west cell (the hero's, so
// the search goes on to (1, 2)), then south-west (negative side) before
// north-west. Each unit faces away from the enemy.
TEST_F(ActScenarios, TheRingSummonFillsTheFrontOfTheEnemy) {
    const std::string report = battle_kit::run_act_scenario("y-summon");
    EXPECT_TRUE(has_line(report, "unit 0x20000003 record 620 at 1,2 dir 6 hp 10"));
    EXPECT_TRUE(has_line(report, "unit 0x20000004 record 620 at 2,3 dir 5 hp 10"));
    EXPECT_TRUE(has_line(report, "unit 0x20000005 record 620 at 2,1 dir 7 hp 10"));
    EXPECT_TRUE(has_line(report, "placement stream 610839777"));
}

// The strong enemy (foe 3) counts itself: n = min(5 - 1, 2) = 2. The cells
// within 2 of it less those next to the hero leave column 4 of the room
// and the corridor: the escorts stand at (4, 1) and (4, 3).
TEST_F(ActScenarios, TheEscortsStandAwayFromTheHero) {
    const std::string report = battle_kit::run_act_scenario("z-summon");
    EXPECT_TRUE(has_line(report, "unit 0x20000003 record 620 at 4,1 dir 0 hp 10"));
    EXPECT_TRUE(has_line(report, "unit 0x20000004 record 620 at 4,3 dir 1 hp 10"));
    EXPECT_NE(report.find("entry_mode=5 "), std::string::npos);
}

// The scatters step the placement generator once (258348923) and make
// their draws on the copy; the pieces are kept apart by their grown areas.
TEST_F(ActScenarios, TheScattersLayTheirPiecesApart) {
    const std::string bombs = battle_kit::run_act_scenario("bomb");
    EXPECT_TRUE(has_line(bombs, "placement from 2,2"));
    EXPECT_TRUE(
        has_line(bombs, "placement kind 0 unit 0x20000002 to 1,3 moment 0 effect 0 hold set"));
    EXPECT_TRUE(has_line(bombs, "placement stream 258348923"));
    const std::string foot = battle_kit::run_act_scenario("foot");
    EXPECT_TRUE(has_line(foot, "object 0x20000002 record 1014 at 1,1"));
    EXPECT_TRUE(has_line(foot, "placement kind 1 unit 0x0 to 1,1 moment 2 effect 9 hold set"));
    EXPECT_TRUE(has_line(foot, "  discard_object_t<2> moment=2 object=live"));
    EXPECT_TRUE(has_line(foot, "placement stream 258348923"));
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
    testing_support::check_committed_file(
        fixture_folder() / "data" / "btCondition.dat",
        tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1,
            std::span<const tavrin::info::conditioninf_t>(battle_kit::act_scenario_conditions())),
        "BATTLE_WRITE_FIXTURES");
    testing_support::check_committed_file(
        fixture_folder() / "data" / "btPassive.dat",
        tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1,
            std::span<const tavrin::info::passiveinf_t>(battle_kit::act_scenario_passives())),
        "BATTLE_WRITE_FIXTURES");
    testing_support::check_committed_file(
        fixture_folder() / "data" / "btFloorOrbelle.dat",
        tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1,
            std::span<const tavrin::info::floorinf_t>(battle_kit::act_scenario_floors())),
        "BATTLE_WRITE_FIXTURES");
    testing_support::check_committed_file(fixture_folder() / "data" / "btText.dat",
                                          battle_kit::act_scenario_texts(),
                                          "BATTLE_WRITE_FIXTURES");
    testing_support::check_committed_file(fixture_folder() / "data" / "btMotion.dat",
                                          battle_kit::act_scenario_motions(),
                                          "BATTLE_WRITE_FIXTURES");
}

}  // namespace battle_act_scenarios
