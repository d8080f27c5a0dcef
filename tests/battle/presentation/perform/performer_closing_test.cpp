// The action performer's closing nodes, voices, camera and defeats on acts
// made by hand (see performer_phases_test.cpp for the kit's motion points).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/warp_record.h"
#include "battle/presentation/perform/performer_fixture.h"
#include "battle/state/data/globals.h"

namespace performer_testing {
namespace {

class PerformerClosing : public PerformerFixture {
protected:
    // The user (serial 1, the player or an enemy) at (2, 2) strikes one
    // target (serial 2, an enemy or the player) at (3, 2).
    std::unique_ptr<action_t> Strike(const tavrin::info::skillinf_t& skill, std::int32_t grade,
                                     bool player_user = true) {
        std::shared_ptr<tavrin::battle::unit::unit_t> user;
        std::shared_ptr<tavrin::battle::unit::unit_t> target;
        if (player_user) {
            user = Player(1, 2, 2);
            target = Unit(2, 0, 1, 3, 2);
        } else {
            user = Unit(1, 0, 1, 2, 2);
            target = Player(2, 3, 2);
        }
        users_.push_back(user);
        users_.push_back(target);
        GiveActor(1, {2, 2});
        GiveActor(2, {3, 2});
        auto act = Act(*user, skill);
        act->subjects.emplace_back(*target);
        act->subjects.back().result_grade = grade;
        act->result_grade = grade;
        return act;
    }
    std::vector<std::shared_ptr<tavrin::battle::unit::unit_t>> users_;
};

// {15, 16, 17} speaks only 17; {33, 34} only 34; a spare list of {0} adds
// nothing (its leading 0 is dropped).
TEST(performer_voices, PrecedencePairsKeepTheStrongerKind) {
    struct row_t {
        std::vector<std::int32_t> kinds;
        std::vector<std::int32_t> spare;
        std::vector<std::int32_t> expected;
    };
    const row_t rows[] = {
        {{15, 16, 17}, {}, {17}},         {{33, 34}, {}, {34}}, {{16, 15}, {}, {16}},
        {{17, 15, 12, 12}, {}, {12, 17}}, {{5}, {0, 0}, {5}},
    };
    for (const row_t& row : rows) {
        std::vector<std::int32_t> kinds = row.kinds;
        std::vector<std::int32_t> spare = row.spare;
        RandomState128 state{1, 2, 3, 4};
        pick_reaction_kinds(kinds, spare, state);
        EXPECT_EQ(kinds, row.expected);
    }
}

// The spare kinds {9, 0, 7, 9} become {7, 9}; the pick is the voice state's
// next value modulo 2. From {1, 2, 3, 4}: t = 1 ^ (1 << 11) = 2049,
// w = 4 ^ (4 >> 19) ^ (2049 ^ (2049 >> 8)) = 4 ^ 2049 ^ 8 = 2061; 2061 mod 2
// is 1, so 9 is appended.
TEST(performer_voices, TheSparePickDrawsFromTheVoiceState) {
    std::vector<std::int32_t> kinds;
    std::vector<std::int32_t> spare = {9, 0, 7, 9};
    RandomState128 state{1, 2, 3, 4};
    pick_reaction_kinds(kinds, spare, state);
    EXPECT_EQ(spare, (std::vector<std::int32_t>{7, 9}));
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{9}));
    EXPECT_EQ(state, (RandomState128{2, 3, 4, 2061}));
}

// {33, 34} speaks 34 at all_end (1.0 for ATTACK0) with option bit 1, else
// at finish (1.0 as well, so the holder's one wait serves both); kind 12
// with option bit 0 speaks at impact (0.5). Times are seen from the act's
// start (the pass runs the wait nodes from the first step).
TEST_F(PerformerClosing, ReactionVoicesSpeakAtTheirMoments) {
    row_.bytes[70] |= 0x20;
    struct row_t {
        std::uint8_t options;
        std::vector<std::int32_t> kinds;
        std::string expected;
    };
    const row_t rows[] = {
        {0x02, {33, 34}, "speak([{100, 0, 34}], {})"},
        {0x00, {33, 34}, "speak([{100, 0, 34}], {})"},
        {0x01, {12}, "speak([{100, 0, 12}], {})"},
    };
    for (const row_t& row : rows) {
        Restart();
        auto act = Strike(act_testing::skill_with(0x22000100), 2);
        act->options = row.options;
        act->subjects.back().voice_kinds = row.kinds;
        Perform(*act);
        EXPECT_EQ(Built("speak"), strings{row.expected});
    }
}

// The miss voice: at least one subject answered false and none true, the
// user speaks (byte 70 bit 0x20), a subject with grade 1 or less and no third
// flag, the user not silenced.
TEST_F(PerformerClosing, TheMissVoiceNeedsAPlainMissOfASpeakingUser) {
    struct row_t {
        int grade;
        bool third;
        bool speaks;
        bool silenced;
        bool expected;
    };
    const row_t rows[] = {
        {0, false, true, false, true}, {1, false, true, false, true},
        {1, true, true, false, false}, {0, false, false, false, false},
        {0, false, true, true, false},
    };
    for (const row_t& row : rows) {
        Restart();
        row_.bytes[70] = row.speaks ? 0x20 : 0x00;
        auto act = Strike(act_testing::skill_with(0x22000100), row.grade);
        act->subjects.back().third_result = row.third;
        act->user.silenced = row.silenced;
        Perform(*act);
        const strings results = Built("show_results");
        const bool spoke = std::find(results.begin(), results.end(),
                                     "show_results([{100, 0, 3}], {})") != results.end();
        EXPECT_EQ(spoke, row.expected) << "grade " << row.grade << " third " << row.third;
    }
    row_.bytes[70] = 0;
}

// The guard: without "BtlSkipEnable" and bit 0x10 of byte 77 the act blocks
// fast-forward until max(result, all_end) + 0.2; otherwise a blocker with
// its skip flag set registers nothing.
TEST_F(PerformerClosing, TheGuardBlocksFastForwardUnlessSkippingIsAllowed) {
    struct row_t {
        bool skip;
        int byte77;
        bool blocks;
    };
    const row_t rows[] = {{false, 0, true}, {true, 0, false}, {false, 0x10, false}};
    for (const row_t& row : rows) {
        Restart();
        auto act = Strike(act_testing::skill_with(0x22000100, {{77, row.byte77}}), 2);
        env_.skip_enabled = row.skip;
        Perform(*act);
        EXPECT_EQ(Built("block_fast_forward").size(), row.blocks ? 1u : 0u);
        EXPECT_EQ(Built("block_unless").size(), row.blocks ? 0u : 1u);
    }
}

// The result wait: only when result outlasts all_end ("LATE": R2 1.5 past
// R3 1.0, kept by option bit 1) a token W holds the struck subject's unit
// wait; otherwise the user and the subject wait on S alone.
TEST_F(PerformerClosing, AResultWaitOnlyWhenResultOutlastsTheAct) {
    H().recorder().motion_points["LATE"] = {0.25, 0.5, 1.5, 1.0, 1.0};
    Motion(0x23000001, "LATE");
    for (const std::uint8_t options : {std::uint8_t{0x02}, std::uint8_t{0x00}}) {
        Restart();
        H().recorder().motion_points["LATE"] = {0.25, 0.5, 1.5, 1.0, 1.0};
        auto act = Strike(act_testing::skill_with(0x22000100), 2);
        act->motion_id = 0x23000001;
        act->options = options;
        Perform(*act);
        EXPECT_EQ(Built("unit_wait").size(), options != 0 ? 3u : 2u) << "options " << int(options);
    }
}

// The warp watch in the sub container ends at max(result + 0.1, all_end -
// 0.5): with ATTACK0 (result 0.75, all_end 1.0) at 0.85, before all_end.
// The sub container holds nothing else, so it empties when the watch ends.
TEST_F(PerformerClosing, TheWarpWatchMayEndBeforeTheAct) {
    auto act = Strike(act_testing::skill_with(0x22000100), 2);
    act->warp = std::make_shared<tavrin::Interface::warp_t>();
    act->warp->info = std::make_shared<int>(1);
    const double t0 = H().now();
    Perform(*act);
    double emptied = -1.0;
    const auto watcher = F().wait_drive([this, &emptied] { emptied = H().now(); });
    Run(0.5);
    EXPECT_LT(emptied, 0.0) << "the watch still lives at 0.5 s";
    Run(1.0);
    EXPECT_NEAR(emptied - t0, 0.85, 4.0 * kTick);
}

// Camera framing of an enemy user with bit 0x02 of byte 86 and the camera
// flag set, bit 0x20 of byte 87: the sphere of the user and its target
// frames the act (the recorder names look_at_point by the operation it
// forwards to, look_at_position); a unit without an actor falls back to
// look_at_rect.
TEST_F(PerformerClosing, TheCameraFramesTheSphereOrFallsBackToTheUser) {
    for (const bool actors : {true, false}) {
        Restart();
        auto act = Strike(act_testing::skill_with(0x22000100, {{82, 0x04}, {86, 0x02}, {87, 0x20}}),
                          2, false);
        act->camera = 1;
        if (!actors)
            act->subjects.back().id = 9;
        Perform(*act);
        if (actors) {
            EXPECT_EQ(Built("look_at_position").size(), 1u);
            EXPECT_TRUE(Built("look_at_rect").empty());
        } else {
            EXPECT_TRUE(Built("look_at_position").empty());
            EXPECT_EQ(Built("look_at_rect").size(), 1u);
        }
        EXPECT_TRUE(stage_->camera_pending);
    }
}

// The framing of an enemy user by the skill's bytes: without bit 0x04 of
// byte 82 (nor the user's flag) the skill counts as absent and nothing is
// pushed; with it but without bit 0x02 of byte 86 only the reset (step 2);
// with both and the camera flag clear the reset and a 0.3 s wait (step 3),
// the camera then left pending for the act's close.
TEST_F(PerformerClosing, TheFramingFollowsTheSkillBytesAndTheCameraFlag) {
    struct row_t {
        int byte82;
        int byte86;
        std::uint8_t camera;
        std::size_t resets;
        bool pending;
    };
    const row_t rows[] = {
        {0x00, 0x00, 1, 0, false},
        {0x04, 0x00, 1, 1, false},
        {0x04, 0x02, 0, 1, true},
    };
    for (const row_t& row : rows) {
        Restart();
        auto act = Strike(act_testing::skill_with(0x22000100, {{82, row.byte82}, {86, row.byte86}}),
                          2, false);
        act->camera = row.camera;
        Perform(*act);
        EXPECT_EQ(Built("reset_follow").size(), row.resets) << "byte 82 " << row.byte82;
        EXPECT_TRUE(Built("look_at_rect").empty());
        EXPECT_TRUE(Built("look_at_position").empty());
        EXPECT_EQ(stage_->camera_pending, row.pending) << "byte 82 " << row.byte82;
    }
}

// A player user is framed on its own cell without lift, and leaves no
// pending camera.
TEST_F(PerformerClosing, APlayerUserIsFramedOnItsCell) {
    auto act = Strike(act_testing::skill_with(0x22000100), 2);
    Perform(*act);
    EXPECT_EQ(Built("look_at_rect"), strings{"look_at_rect(0, [2, 2, 3, 3), nan)"});
    EXPECT_FALSE(stage_->camera_pending);
}

// A defeated player: line 110 and the DEAD motion kept by its actor, no
// defeat presentation (no dead command).
TEST_F(PerformerClosing, ADefeatedPlayerKeepsItsDeadPose) {
    auto act = Strike(act_testing::skill_with(0x22000100), 2, false);
    act->subjects.back().state = 1;
    Perform(*act);
    EXPECT_EQ(Built("play_motion").size(), 1u);
    EXPECT_EQ(Built("keep_with_actor").size(), 1u);
    EXPECT_EQ(Built("log").size(), 1u);
    EXPECT_TRUE(Built("dead").empty());
}

// A defeated enemy of kind 1011: the sound, 0.1 s, single effect 45, then
// its defeat presentation (dead).
TEST_F(PerformerClosing, AnEnemyOfKind1011SoundsBeforeItsDefeat) {
    auto act = Strike(act_testing::skill_with(0x22000100), 2);
    act->subjects.back().state = 1;
    act->subjects.back().record_id = 1011;
    Perform(*act);
    EXPECT_EQ(Built("play_singly"), strings{"play_singly(45, [3, 2, 4, 3), [2], [[3, 2, 4, 3)])"});
    EXPECT_EQ(Built("dead").size(), 1u);
}

}  // namespace
}  // namespace performer_testing
