// Showing a unit's results at its act's display time: the time chosen by
// the skill's display flags, the HP pops and the extra amount, the gauges,
// the hit mark with its weight, the result list, and the crashes of
// knock-back records.
//
// Timing on the kit: the harness steps 0.125 s (exact in binary) and the
// trace writes each node's start with the clock that counts its step
// ("t="). A wait pushed during the pass counts from the first step, so its
// follower starts at t = w rounded up to a step (at least one step); a wait
// that starts when an earlier node runs at t0 counts that step too, so its
// follower starts at t0 + (ceil(w / 0.125) - 1) x 0.125.
// Every act below has start 0.25, impact 0.5 and follow 1.25 (so follow -
// start = 1.0).

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "act_snapshots_fixture.h"

namespace act_testing {
namespace act_snapshots_show {

using strings = std::vector<std::string>;

constexpr double kDt = 0.125;

timing_t act_timing() {
    timing_t t;
    t.start = 0.25;
    t.impact = 0.5;
    t.follow = 1.25;
    t.result = 1.25;
    t.finish = 1.5;
    t.all_end = 2.0;
    return t;
}

class ActSnapshotsShow : public ActSnapshotFixture {
protected:
    // An act of the enemy serial 1 with display flags `flags`.
    action_t& MakeAct(std::uint8_t flags = 0) {
        user_ = Unit(1, 0, 1, 0, 0);
        act_ = Act(*user_, skill_with(0x21000001, {{83, flags}}));
        return *act_;
    }
    // A subject of serial `serial` with `ally`/`foe` bytes at cell (3, 4),
    // shown at (5, 4) after the act.
    subject_t& AddSubject(std::uint32_t serial, std::uint8_t ally, std::uint8_t foe) {
        units_.push_back(Unit(serial, ally, foe, 3, 4));
        act_->subjects.emplace_back(*units_.back());
        subject_t& s = act_->subjects.back();
        s.to_cell = {5, 4, 6, 5};
        return s;
    }
    // Performs show_at of every subject (in list order) and runs 3 s.
    std::vector<bool> ShowAll() {
        std::vector<bool> answers;
        const wait_holders_t holders = Holders();
        for (subject_t& s : act_->subjects)
            answers.push_back(s.show_at(F(), holders, timing_, *act_));
        for (int k = 0; k < 24; ++k)
            H().step(kDt);
        return answers;
    }
    strings Ran() { return Lines("t="); }

    timing_t timing_ = act_timing();
    std::shared_ptr<battle_kit::test_unit_t> user_;
    std::vector<std::shared_ptr<battle_kit::test_unit_t>> units_;
    std::unique_ptr<action_t> act_;
};

// ---------------------------------------------------------------- display time

struct lead_case_t {
    std::uint8_t flags;
    const char* at;
    const char* why;
};

std::ostream& operator<<(std::ostream& out, const lead_case_t& c) {
    return out << "flags " << static_cast<int>(c.flags) << " (" << c.why << ")";
}

class ActSnapshotsShowTime : public ActSnapshotsShow,
                             public ::testing::WithParamInterface<lead_case_t> {};

TEST_P(ActSnapshotsShowTime, TheDisplayFlagsPickTheMoment) {
    MakeAct(GetParam().flags);
    subject_t& s = AddSubject(2, 0, 1);
    add_hp_ex(s.hp_change, 30, 10, 50, -20, false, 7);
    EXPECT_EQ(ShowAll(), (std::vector<bool>{true}));
    const std::string at = GetParam().at;
    EXPECT_EQ(Ran(), (strings{
                         "t=" + at + " animate_footer_hp(2, 7, 50, 10)",
                         "t=" + at + " pop_signed_mark([5, 4, 6, 5), 2, -20, false)",
                     }));
}

INSTANTIATE_TEST_SUITE_P(Table, ActSnapshotsShowTime,
                         ::testing::Values(lead_case_t{0x00, "1.25", "no bit: follow"},
                                           // lead 1.0: follow - 1.0 = start.
                                           lead_case_t{0x20, "0.25", "start"},
                                           // lead 0.5: halfway from start to follow.
                                           lead_case_t{0x40, "0.75", "halfway"},
                                           // lead 0.25: three quarters of the way.
                                           lead_case_t{0x80, "1", "three quarters"},
                                           lead_case_t{0xE0, "0.25", "0x20 wins"},
                                           lead_case_t{0x1F, "1.25", "other bits play no part"}));

// ---------------------------------------------------------------- HP pops

TEST_F(ActSnapshotsShow, AChangeEqualToTheExtraAmountPopsOnlyTheExtraAfterTheGauges) {
    MakeAct();
    subject_t& s = AddSubject(2, 0x01, 0);  // the player
    // A heal of 12 that is all extra: 12 - 12 = 0 pops nothing; the extra
    // pops behind a 0.4 s wait that starts with the gauges at 1.25: 1.25 +
    // 0.375.
    add_hp_ex(s.hp_change, 20, 32, 50, 12, false, 0);
    s.extra_amount = 12.0;
    ShowAll();
    EXPECT_EQ(Ran(), (strings{
                         "t=1.25 set_pc_hp(32, 50, false)",
                         "t=1.25 animate_footer_hp(2, 0, 50, 32)",
                         "t=1.625 pop_signed_mark([5, 4, 6, 5), 2, 12, false)",
                     }));
}

TEST_F(ActSnapshotsShow, AValetsGaugeAndAFlaggedNumberAtTheUsersCell) {
    MakeAct();
    act_->flagged_kind = true;
    act_->position_flag = 1;
    act_->position_byte = 1;
    act_->user.cell = {8, 8, 9, 9};
    act_->user.to_cell = {9, 9, 10, 10};
    subject_t& s = AddSubject(3, 0x02, 0);
    // A heal of 7 with an extra 3: 7 - 3 = 4 pops flagged at the user's
    // `cell` (position flag and bit 0 of the position byte), then the extra.
    add_hp_ex(s.hp_change, 10, 17, 40, 7, false, 2);
    s.extra_amount = 3.0;
    ShowAll();
    EXPECT_EQ(Ran(), (strings{
                         "t=1.25 set_valet_hp(3, 17, 40, false)",
                         "t=1.25 animate_footer_hp(3, 2, 40, 17)",
                         "t=1.25 pop_signed_mark([8, 8, 9, 9), 3, 4, true)",
                         "t=1.625 pop_signed_mark([8, 8, 9, 9), 3, 3, false)",
                     }));
}

TEST_F(ActSnapshotsShow, ARemainderBelowHalfIsDroppedAndNothingShowsWithoutAChange) {
    MakeAct();
    subject_t& s = AddSubject(2, 0, 1);
    // 5 - 4.6 = 0.4: dropped; the extra pops 0.375 later.
    add_hp_ex(s.hp_change, 20, 25, 50, 5, false, 0);
    s.extra_amount = 4.6;
    subject_t& quiet = AddSubject(3, 0, 1);
    quiet.result_grade = 2;  // no mark either
    quiet.extra_amount = 0.0;
    EXPECT_EQ(ShowAll(), (std::vector<bool>{true, true}));
    EXPECT_EQ(Ran(), (strings{
                         "t=1.25 animate_footer_hp(2, 0, 50, 25)",
                         "t=1.625 pop_signed_mark([5, 4, 6, 5), 2, 4.6, false)",
                     }));
}

// ---------------------------------------------------------------- marks

struct mark_case_t {
    std::int32_t grade;
    bool third;
    bool marked;
};

TEST_F(ActSnapshotsShow, OnlyAWeakOutcomeThatShowedNothingPopsAMark) {
    const mark_case_t cases[] = {
        {0, false, true},  {1, false, true}, {2, false, false},
        {3, false, false}, {0, true, false}, {1, true, false},
    };
    for (const mark_case_t& c : cases) {
        Restart();
        MakeAct();
        subject_t& s = AddSubject(2, 0, 1);
        s.result_grade = c.grade;
        s.third_result = c.third;
        s.direction_index = 0;
        act_->side_flag = 0;  // same side as the subject: no result list
        const std::vector<bool> answers = ShowAll();
        const strings expected =
            c.marked ? strings{"t=1.25 pop_weighted_mark([5, 4, 6, 5), 2, 5)"} : strings{};
        EXPECT_EQ(Ran(), expected) << "grade " << c.grade << " third " << c.third;
        // No list follows: false after a mark or a stop, true when no mark
        // was due.
        EXPECT_EQ(answers[0], !(c.grade < 2)) << "grade " << c.grade << " third " << c.third;
    }
}

TEST_F(ActSnapshotsShow, TheMarkIsWeightedByTheBlowsDirection) {
    // 0 head-on 5, 1 and 7 give 4, 2 and 6 give 3, 3 and 5 give 2, 4 from
    // behind 1, anything else 3.
    const struct {
        std::int32_t direction;
        double weight;
    } cases[] = {{0, 5}, {1, 4}, {2, 3},  {3, 2}, {4, 1}, {5, 2},
                 {6, 3}, {7, 4}, {-1, 3}, {8, 3}, {-7, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(mark_weight(c.direction), c.weight) << c.direction;

    MakeAct();
    AddSubject(2, 0, 1).direction_index = 4;
    ShowAll();
    EXPECT_EQ(Ran(), (strings{"t=1.25 pop_weighted_mark([5, 4, 6, 5), 2, 1)"}));
}

// ---------------------------------------------------------------- gauges

TEST_F(ActSnapshotsShow, ThePlayersGaugesShowAndClearTheMark) {
    MakeAct();
    subject_t& s = AddSubject(2, 0x01, 0);
    s.extras = std::make_unique<extras_t>();
    s.extras->mp = {0, 20, 30};
    s.extras->tp = {0, 5, 9};
    EXPECT_EQ(ShowAll(), (std::vector<bool>{true}));
    // The MP gauge is handed the mark while it is still due.
    EXPECT_EQ(Ran(), (strings{
                         "t=1.25 set_mp(20, 30, true)",
                         "t=1.25 set_tp(5, 9, 2, false)",
                     }));
}

TEST_F(ActSnapshotsShow, AnotherUnitsMpGaugeShowsNeitherGaugeNorMark) {
    MakeAct();
    subject_t& s = AddSubject(2, 0x02, 0);
    s.extras = std::make_unique<extras_t>();
    s.extras->mp = {0, 20, 30};
    EXPECT_EQ(ShowAll(), (std::vector<bool>{true}));
    EXPECT_EQ(Ran(), strings{});
}

TEST_F(ActSnapshotsShow, ADpGaugeEndsAtOnceAndAbsentGaugesAreSkipped) {
    MakeAct();
    act_->result_display = 1;
    subject_t& s = AddSubject(2, 0x01, 0);
    s.extras = std::make_unique<extras_t>();
    s.extras->tp = {static_cast<std::int32_t>(0x80000000u), 5, 9};
    s.extras->dp = {0, 70, 0};
    EXPECT_EQ(ShowAll(), (std::vector<bool>{true}));
    EXPECT_EQ(Ran(), (strings{"t=1.25 set_dp(70, false)"})) << "no list after a DP gauge";
}

// ---------------------------------------------------------------- result list

TEST_F(ActSnapshotsShow, AResultListFollowsAtImpactWhenTheSidesDiffer) {
    MakeAct();
    act_->side_flag = 1;                 // the player's act
    AddSubject(2, 0, 1);                 // an enemy: kind 14 of its record
    subject_t& b = AddSubject(3, 0, 1);  // supported: 40 of the supporter
    b.supporter_id = 77;
    b.supporter_flag = true;
    AddSubject(4, 0, 1).silenced = true;  // silent: mark, no list
    AddSubject(5, 0x01, 0);               // same side: mark only
    EXPECT_EQ(ShowAll(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(Ran(), (strings{
                         "t=0.5 show_results([{100, 0, 14}], {})",
                         "t=0.5 show_results([{77, 0, 40}], {})",
                         "t=1.25 pop_weighted_mark([5, 4, 6, 5), 2, 3)",
                         "t=1.25 pop_weighted_mark([5, 4, 6, 5), 3, 3)",
                         "t=1.25 pop_weighted_mark([5, 4, 6, 5), 4, 3)",
                         "t=1.25 pop_weighted_mark([5, 4, 6, 5), 5, 3)",
                     }));
}

TEST_F(ActSnapshotsShow, TheThirdFlagLeavesTheListToTheActsDisplayFlag) {
    MakeAct();
    act_->side_flag = 1;
    AddSubject(2, 0, 1).third_result = true;  // no mark, and no list
    ShowAll();
    EXPECT_EQ(Ran(), strings{});

    Restart();
    MakeAct();
    act_->result_display = 1;
    AddSubject(2, 0x01, 0).third_result = true;  // no mark, the list shows
    ShowAll();
    EXPECT_EQ(Ran(), (strings{"t=0.5 show_results([{100, 0, 14}], {})"}));
}

TEST_F(ActSnapshotsShow, TwoRunsOfOneActGiveTheSameTrace) {
    auto run = [this] {
        Restart();
        MakeAct(0x40);
        act_->side_flag = 1;
        subject_t& a = AddSubject(2, 0x01, 0);
        add_hp_ex(a.hp_change, 30, 12, 50, -18, false, 1);
        a.extra_amount = 2.0;
        a.extras = std::make_unique<extras_t>();
        a.extras->tp = {0, 3, 9};
        subject_t& b = AddSubject(3, 0, 1);
        b.direction_index = 5;
        ShowAll();
        return H().recorder().lines;
    };
    const std::vector<std::string> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(), first);
}

// ---------------------------------------------------------------- crashes

TEST(ActSnapshotsCrash, AnUnmovedUnitBumpsOneCellBackAgainstThePush) {
    const cell_rect at{4, 4, 5, 5};
    const cell_rect expected[8] = {
        {4, 5, 5, 6},  // pushed north (0, -1): back south
        {3, 5, 4, 6},  // north-east: back south-west
        {3, 4, 4, 5},  // east: back west
        {3, 3, 4, 4},  // south-east: back north-west
        {4, 3, 5, 4},  // south: back north
        {5, 3, 6, 4},  // south-west: back north-east
        {5, 4, 6, 5},  // west: back east
        {5, 5, 6, 6},  // north-west: back south-east
    };
    for (std::int32_t d = 0; d < 8; ++d)
        EXPECT_EQ(crash_destination(at, at, d), expected[d]) << d;
    EXPECT_EQ(crash_destination(at, at, -1), at) << "no shift outside 0..7";
    EXPECT_EQ(crash_destination(at, at, 8), at);
    const cell_rect moved{6, 4, 7, 5};
    EXPECT_EQ(crash_destination(at, moved, 2), moved) << "a moved unit lands where it went";
}

class ActSnapshotsCrashes : public ActSnapshotsShow {
protected:
    // Subject 2 was stopped by unit 3 (a subject too, with 10 damage);
    // unit 3 did not move: it shows from (4, 4) to one cell west of it.
    subject_t& Stopped() {
        MakeAct();
        subject_t& blown = AddSubject(2, 0, 1);
        subject_t& partner = AddSubject(3, 0, 1);
        add_hp_ex(partner.hp_change, 30, 20, 50, -10, false, 0);
        auto record = std::make_unique<crash_record_t>();
        record->unit = 3;
        record->from = {4, 4, 5, 5};
        record->to = {4, 4, 5, 5};
        record->direction = 2;
        act_->subjects[0].knockback = std::move(record);
        (void)blown;
        return act_->subjects[0];
    }
    // Only the blown subject is shown.
    std::vector<std::string> ShowBlown() {
        const wait_holders_t holders = Holders();
        act_->subjects[0].show_at(F(), holders, timing_, *act_);
        for (int k = 0; k < 24; ++k)
            H().step(kDt);
        strings out;
        for (const std::string& line : Ran())
            if (line.find("pop_signed_mark_between") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

TEST_F(ActSnapshotsCrashes, CrashDelaysComeFromThePileUpHandleAndTheLead) {
    const std::string pop = " pop_signed_mark_between([4, 4, 5, 5), [3, 4, 4, 5), 3, -10, false)";
    // No handle, lead 0: at the display node, 1.25.
    Stopped();
    EXPECT_EQ(ShowBlown(), (strings{"t=1.25" + pop}));

    // A pile-up entry hit 0.5 s later: a wait of 0.5 starting at 1.25,
    // 1.25 + 0.375.
    Restart();
    subject_t& s = Stopped();
    auto entry = std::make_shared<pileup_t>(*user_);
    entry->crash_delay = 0.5;
    s.knockback->motion = entry;
    EXPECT_EQ(ShowBlown(), (strings{"t=1.625" + pop}));

    // An expired handle counts 0.0.
    Restart();
    subject_t& gone = Stopped();
    gone.knockback->motion = std::make_shared<pileup_t>(*user_);
    EXPECT_EQ(ShowBlown(), (strings{"t=1.25" + pop}));

    // Display flag 0x20: node at 0.25, delay = lead 1.0: 0.25 + 0.875.
    Restart();
    Stopped();
    act_->skill.bytes[83] = 0x20;
    EXPECT_EQ(ShowBlown(), (strings{"t=1.125" + pop}));
}

TEST_F(ActSnapshotsCrashes, TheActingUnitsOwnCrashWaitsAtLeastAFrameAndThenFiftyMilliseconds) {
    // The record names the user (serial 1): max(0.5, 1/60) + 0.05 = 0.55, a
    // wait from 1.25 of five steps counted from its first: 1.25 + 0.5. The
    // user has no HP change here, so only its wait shows; give it one.
    Stopped();
    subject_t& s = act_->subjects[0];
    s.knockback->unit = 1;
    auto entry = std::make_shared<pileup_t>(*user_);
    entry->crash_delay = 0.5;
    s.knockback->motion = entry;
    add_hp_ex(act_->user.hp_change, 10, 4, 10, -6, false, 0);
    EXPECT_EQ(
        ShowBlown(),
        (strings{"t=1.75 pop_signed_mark_between([4, 4, 5, 5), [3, 4, 4, 5), 1, -6, false)"}));

    // Lead 0 and no handle: max(0, 1/60) + 0.05 is one step: still 1.25.
    Restart();
    Stopped();
    act_->subjects[0].knockback->unit = 1;
    add_hp_ex(act_->user.hp_change, 10, 4, 10, -6, false, 0);
    EXPECT_EQ(
        ShowBlown(),
        (strings{"t=1.25 pop_signed_mark_between([4, 4, 5, 5), [3, 4, 4, 5), 1, -6, false)"}));
}

TEST_F(ActSnapshotsCrashes, APileUpChainCrashesBothRecordsOfEachEntry) {
    subject_t& s = Stopped();
    s.knockback.reset();
    // The chain: an entry knocked into unit 3 (moved to (6, 4)), whose
    // second record drove unit 3 again without moving it (bumped back north
    // from a southward push).
    auto entry = std::make_shared<pileup_t>(*user_);
    entry->knockback = std::make_unique<crash_record_t>();
    entry->knockback->unit = 3;
    entry->knockback->from = {4, 4, 5, 5};
    entry->knockback->to = {6, 4, 7, 5};
    entry->second = std::make_unique<crash_record_t>();
    entry->second->unit = 3;
    entry->second->from = {6, 4, 7, 5};
    entry->second->to = {6, 4, 7, 5};
    entry->second->direction = 4;
    s.pile = entry;
    EXPECT_EQ(ShowBlown(),
              (strings{
                  "t=1.25 pop_signed_mark_between([4, 4, 5, 5), [6, 4, 7, 5), 3, -10, false)",
                  "t=1.25 pop_signed_mark_between([6, 4, 7, 5), [6, 3, 7, 4), 3, -10, false)",
              }));
}

}  // namespace act_snapshots_show
}  // namespace act_testing
