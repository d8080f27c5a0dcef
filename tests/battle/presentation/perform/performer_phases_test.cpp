// The action performer's phases on acts made by hand: the motion name and
// mode, the motion serial, the special act, the approach, the one-shot
// flag, the user's turn, the marked units and the announcing effects.
//
// The kit's actors answer the points of "ATTACK0" as {0.25, 0.5, 0.75, 1.0,
// 1.25} and "CAST" as {0.0, 0.5, 0.5, 1.25, 1.25}; without an actor every
// point is 0.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "battle/presentation/interface/warp_record.h"
#include "battle/presentation/perform/performer_fixture.h"
#include "battle/state/data/globals.h"

namespace performer_testing {
namespace {

class PerformerPhases : public PerformerFixture {
protected:
    // The player (serial 1) at (2, 2) strikes an enemy (serial 2) at (3, 2),
    // both with actors.
    std::unique_ptr<action_t> Strike(const tavrin::info::skillinf_t& skill, std::int32_t grade) {
        player_ = Player(1, 2, 2);
        enemy_ = Unit(2, 0, 1, 3, 2);
        GiveActor(1, {2, 2});
        GiveActor(2, {3, 2});
        auto act = Act(*player_, skill);
        act->subjects.emplace_back(*enemy_);
        act->subjects.back().result_grade = grade;
        act->result_grade = grade;
        return act;
    }
    std::shared_ptr<tavrin::battle::unit::player_unit_t> player_;
    std::shared_ptr<battle_kit::test_unit_t> enemy_;
};

TEST(performer_serials, MotionSerialSkipsZeroAndWraps) {
    std::uint32_t counter = 0xFFFFFFFFu;
    EXPECT_EQ(next_motion_serial(counter), 1u);
    EXPECT_EQ(next_motion_serial(counter), 2u);
}

// Without a record the user plays "ATTACK0" with mode 3, or 4 with bit 0x10
// of byte 84; its length is all_end = R3 = 1.0 and no motion serial is
// taken. The one-shot flag follows the result grade (2 or more).
TEST_F(PerformerPhases, AnActWithoutRecordPlaysAttackZeroWithoutSerial) {
    struct row_t {
        int byte84;
        int grade;
        const char* expected;
    };
    const row_t rows[] = {
        {0x00, 0, "play_animation(1, \"ATTACK0\", false, 3, 0, null, 1)"},
        {0x00, 1, "play_animation(1, \"ATTACK0\", false, 3, 0, null, 1)"},
        {0x10, 2, "play_animation(1, \"ATTACK0\", false, 4, 1, null, 1)"},
        {0x00, 3, "play_animation(1, \"ATTACK0\", false, 3, 1, null, 1)"},
    };
    for (const row_t& row : rows) {
        Restart();
        auto act = Strike(act_testing::skill_with(0x22000100, {{84, row.byte84}}), row.grade);
        act->motion_id = 0x23000001;
        Perform(*act);
        EXPECT_EQ(Built("play_animation"), strings{row.expected}) << "grade " << row.grade;
        EXPECT_EQ(act->motion_serial, 0);
        EXPECT_EQ(globals_.per_battle.motion_serial, 0u);
    }
}

// A record gives its name and takes the next serial of the battle (which
// the battle-start reset sets back).
TEST_F(PerformerPhases, ARecordTakesTheBattlesNextMotionSerial) {
    Motion(0x23000001, "CAST");
    globals_.per_battle.motion_serial = 6;
    auto act = Strike(act_testing::skill_with(0x22000100), 2);
    act->motion_id = 0x23000001;
    Perform(*act);
    EXPECT_EQ(act->motion_serial, 7);
    // CAST: all_end = R3 = 1.25.
    EXPECT_EQ(Built("play_animation"),
              strings{"play_animation(1, \"CAST\", false, 3, 1, null, 1.25)"});
    globals_.reset_for_battle();
    EXPECT_EQ(globals_.per_battle.motion_serial, 0u);
}

// The special act: no turn, "ef014" at lead_start (0.0, the wait of the
// holder's base), every moment 0 (its points are never read), so the user's
// motion plays for 0.0.
TEST_F(PerformerPhases, TheSpecialActDoesNotTurnAndSoundsItsLead) {
    auto act = Strike(act_testing::skill_with(0x22000100), 2);
    act->motion_id = 0x23000005;
    Perform(*act);
    EXPECT_TRUE(Built("turn").empty());
    EXPECT_EQ(Built("se"), strings{"se(\"ef014\", 1)"});
    EXPECT_EQ(Built("play_animation"),
              strings{"play_animation(1, \"ATTACK0\", false, 3, 1, null, 0)"});
}

// An ordinary act turns the user to its recorded direction; the first flag
// is set for a user that is not on the player's side.
TEST_F(PerformerPhases, AnOrdinaryActTurnsTheUser) {
    auto act = Strike(act_testing::skill_with(0x22000100), 2);
    act->user.direction = 2;
    Perform(*act);
    EXPECT_EQ(Built("turn"), strings{"turn(1, 2, false, false)"});
}

// The marked units: one single effect 80 from the user's cell area over the
// marked units in id order, then "ef228" at once; no marked unit, neither.
TEST_F(PerformerPhases, TheMarkedUnitsShareOneSingleEffectFromTheUser) {
    auto act = Strike(act_testing::skill_with(0x22000100), 2);
    act->marked[9] = {5, 5, 7, 7};
    act->marked[4] = {1, 3, 2, 4};
    Perform(*act);
    EXPECT_EQ(Built("play_singly"),
              strings{"play_singly(80, [2, 2, 3, 3), [4, 9], [[1, 3, 2, 4), [5, 5, 7, 7)])"});
    EXPECT_EQ(Built("se"), strings{"se(\"ef228\", 1)"});
    EndPass();
    Run(1.0);
    ASSERT_GE(StartOf("play_singly"), 0.0);
    EXPECT_NEAR(StartOf("se"), StartOf("play_singly"), 4 * kTick) << "chained at once";

    Restart();
    auto plain = Strike(act_testing::skill_with(0x22000100), 2);
    Perform(*plain);
    EXPECT_TRUE(Built("play_singly").empty());
    EXPECT_TRUE(Built("se").empty());
}

// An approach (move information, approach record 0x23000003) with count 0
// leaves the main record unprepared: the record's own time (offset 3.0 at
// finish) would raise finish and all_end; here all_end stays the approach's.
// d = 3 cells at speed 1: lead = 2^(2/3) + 0.17 = 1.5874010519681994 + 0.17;
// finish = max(R0 0.25 + lead + eps, R3 1.0) = 2.0074010519681993 (the points
// of the approach record's "ATTACK0"), all_end = finish. With count 1 the
// record is prepared: its own time (offset 3.0 at finish) gives
// 5.007401051968199 for finish and all_end.
TEST_F(PerformerPhases, AnApproachWithCountZeroLeavesTheMainRecordUnprepared) {
    motion_t& main = Motion(0x23000001, "CAST");
    main.offset = 3.0;
    Motion(0x23000003, "ATTACK0");
    for (const std::int32_t count : {0, 1}) {
        Restart();
        globals_.reset_for_battle();
        auto act = Strike(act_testing::skill_with(0x22000100), 2);
        act->motion_id = 0x23000001;
        act->move_info = std::make_unique<move_info_t>();
        act->move_info->user = 1;
        act->move_info->distance = 3.0f;
        act->move_info->speed = 1.0f;
        act->move_info->count = count;
        Perform(*act);
        const strings played = Built("play_animation");
        ASSERT_EQ(played.size(), 1u);
        if (count == 0) {
            EXPECT_EQ(played[0],
                      "play_animation(1, \"ATTACK0\", false, 3, 1, null, 2.0074010519681993)");
        } else {
            EXPECT_EQ(played[0],
                      "play_animation(1, \"ATTACK0\", false, 3, 1, null, 5.007401051968199)");
        }
        EXPECT_EQ(act->motion_serial, 1) << "the approach record takes the serial";
    }
}

// The warp serial counts the battle's warp acts; an act without a warp sets
// it back to 0.
TEST_F(PerformerPhases, TheWarpSerialCountsWarpActsAndAnActWithoutOneClearsIt) {
    auto act = Strike(act_testing::skill_with(0x22000100), 2);
    act->warp = std::make_shared<tavrin::Interface::warp_t>();
    globals_.per_battle.warp_serial = 4;
    Perform(*act);
    EXPECT_EQ(act->warp->serial, 5);
    act->warp.reset();
    Perform(*act);
    EXPECT_EQ(globals_.per_battle.warp_serial, 0u);
}

// Announcing: single effect 10 for bit 0x04 of byte 85, 11 for bit 0x01
// (with voice kind 8 for bit 7 of byte 80); nothing with bit 0x02 beside it.
// The facade's one-target singly is the batch form with one entry.
TEST_F(PerformerPhases, TheAnnouncingEffectFollowsTheSkillBytes) {
    struct row_t {
        int byte85;
        int byte80;
        strings singly;
        strings result;
    };
    const row_t rows[] = {
        {0x04, 0x80, {"play_singly(10, [2, 2, 3, 3), [1], [[2, 2, 3, 3)])"}, {}},
        {0x01,
         0x80,
         {"play_singly(11, [2, 2, 3, 3), [1], [[2, 2, 3, 3)])"},
         {"show_result(100, 8, {})"}},
        {0x01, 0x00, {"play_singly(11, [2, 2, 3, 3), [1], [[2, 2, 3, 3)])"}, {}},
        {0x03, 0x80, {}, {}},
    };
    for (const row_t& row : rows) {
        Restart();
        auto act =
            Strike(act_testing::skill_with(0x22000100, {{85, row.byte85}, {80, row.byte80}}), 2);
        Perform(*act);
        EXPECT_EQ(Built("play_singly"), row.singly) << "byte 85 " << row.byte85;
        EXPECT_EQ(Built("show_result"), row.result) << "byte 85 " << row.byte85;
    }
}

// The performer never draws from the rules' process-wide generator: a run
// with spare voice kinds moves only the presentation's voice state.
TEST_F(PerformerPhases, VoiceRowsLeaveEveryRuleStreamEqual) {
    row_.bytes[70] |= 0x20;
    const RandomState128 before = GetGlobalXorShift128();
    const auto seeds_before = system_.state().seeds;
    auto act = Strike(act_testing::skill_with(0x22000100), 2);
    act->subjects.back().spare_voice_kinds = {0, 4, 5, 4};
    const RandomState128 voice_before = random_.voice;
    Perform(*act);
    EXPECT_EQ(GetGlobalXorShift128(), before);
    EXPECT_EQ(system_.state().seeds, seeds_before);
    EXPECT_NE(random_.voice, voice_before);
    // Without voice rows nothing is drawn at all.
    Restart();
    auto quiet = Strike(act_testing::skill_with(0x22000100), 2);
    const RandomState128 voice_quiet = random_.voice;
    Perform(*quiet);
    EXPECT_EQ(GetGlobalXorShift128(), before);
    EXPECT_EQ(random_.voice, voice_quiet);
}

}  // namespace
}  // namespace performer_testing
