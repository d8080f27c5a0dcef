// The knock-back part: the pile-up timing its preparation writes and the
// timing record's growth, and the flights, bumps, turns and knock-on sounds
// it builds through the facade.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/snapshot.h"
#include "motion_parts_fixture.h"
#include "tools/battle_kit/recording/call_text.h"

namespace battle_items_blow {

using namespace motion_parts_testing;
using tavrin::Interface::actors_port_t;
using tavrin::Interface::grid_cell_t;

// The bump in cells, a 32-bit float.
const double kBump = static_cast<double>(0.9f);

std::string move2_line(std::uint32_t unit, grid_cell_t to, std::int32_t direction,
                       double duration) {
    return battle_kit::call_text("move2", unit, to, direction, duration, false, 0.0f);
}

// The bump: out flat, back at height 2.0 in 0.1 s, 0.9 cells on.
std::string bump_line(std::uint32_t unit, grid_cell_t home, std::int32_t direction, double go) {
    actors_port_t::step_t s;
    s.home = home;
    s.direction = direction;
    s.out_height = 0.0f;
    s.out_time = go;
    s.return_start = go + 0.15;
    s.back_time = 0.1;
    s.distance = 0.9f;
    s.back_height = 2.0f;
    return battle_kit::call_text("step", unit, s);
}

class KnockBack : public MotionPartsFixture {
protected:
    // The crash record of a unit that ran into a partner standing on (x, y)
    // (its own crash: `first` set), which `wall` says cannot be pushed on.
    static std::unique_ptr<crash_record_t> partner(std::int32_t x, std::int32_t y, bool wall) {
        auto record = std::make_unique<crash_record_t>();
        record->from = {x, y, x + 1, y + 1};
        record->to = record->from;
        record->first = 1;
        record->not_first = 0;
        record->wall = wall ? 1 : 0;
        return record;
    }
    static void move(pre_unit_t& unit, std::int32_t x, std::int32_t y) {
        unit.to_cell = {x, y, x + 1, y + 1};
    }
    // A pile-up entry of a new unit (serial `serial`) from (x, y) to
    // (to_x, y), knocked against a movable partner one cell further on.
    std::shared_ptr<pileup_t> entry(std::uint32_t serial, std::int32_t x, std::int32_t to_x,
                                    std::int32_t y) {
        auto unit = Unit(serial, 0, 1, x, y);
        keep_.push_back(unit);
        auto made = std::make_shared<pileup_t>(*unit);
        move(*made, to_x, y);
        made->knockback = partner(to_x + 1, y, false);
        return made;
    }
    static timing_t zero_timing() {
        timing_t t;
        t.finish = 1.0;
        t.all_end = 2.0;
        return t;
    }
    void prepare(const blow_t& part, action_t& act, timing_t& timing) {
        stage_t stage(F());
        part.prepare(stage, act, 0.0, timing);
    }
};

TEST_F(KnockBack, AnInstantChainCrashesEveryImpactPauseAndLaunchesAPauseLater) {
    auto part = Part<blow_t>();
    EXPECT_TRUE(part->needs_prepare());
    auto act = ActOn({2});
    subject_t& s = act->subjects[0];  // (4, 2)
    move(s, 5, 2);
    s.knockback = partner(6, 2, false);
    s.pile = entry(10, 6, 7, 2);
    s.pile->pile = entry(11, 8, 9, 2);
    s.pile->pile->pile = entry(12, 10, 11, 2);
    timing_t timing = zero_timing();
    prepare(*part, *act, timing);
    const double crashes[] = {0.0, 0.15, 0.30};
    int k = 0;
    for (const pileup_t* e = s.pile.get(); e != nullptr; e = e->pile.get(), ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(e->duration, 0.0);
        EXPECT_NEAR(e->crash_delay, crashes[k], 1e-12);
        EXPECT_NEAR(e->launch_delay, crashes[k] + 0.15, 1e-12);
    }
    EXPECT_NEAR(timing.finish, 1.0 + 0.45, 1e-12);
    EXPECT_NEAR(timing.all_end, 2.0 + 0.45, 1e-12);
    // Each entry is launched behind its wait with the knock-on sound.
    const strings built = Only(Perform(*part, *act, 0.0, timing), "build ");
    EXPECT_EQ(std::count(built.begin(), built.end(), "se(\"sb005\", 1)"), 3);
}

TEST_F(KnockBack, TheChainsShareOfTheFirstFlightIsItsSquaredDistanceFraction) {
    auto part = Part<blow_t>();
    part->cell_time = 0.1;
    auto act = ActOn({2});
    subject_t& s = act->subjects[0];  // (4, 2) -> (7, 2), the entry at (8, 2)
    move(s, 7, 2);
    s.pile = entry(10, 8, 9, 2);
    timing_t timing = zero_timing();
    prepare(*part, *act, timing);
    // |s - c|^2 = 16, |e - c|^2 = 1: 16 / 17 in single precision.
    const double fraction = static_cast<double>(16.0f / 17.0f);
    const double d = 3.0 * 0.1;
    EXPECT_EQ(s.pile->fraction, fraction);
    EXPECT_EQ(s.pile->duration, d);
    EXPECT_EQ(s.pile->crash_delay, d * fraction);
    EXPECT_EQ(s.pile->launch_delay, d * fraction + 0.15 - 0.05 * d);
}

TEST_F(KnockBack, ALoneSubjectGlidesAndAddsNothing) {
    auto part = Part<blow_t>();
    part->cell_time = 0.1;
    auto act = ActOn({2});
    subject_t& s = act->subjects[0];
    move(s, 6, 2);
    timing_t timing = zero_timing();
    prepare(*part, *act, timing);
    EXPECT_EQ(timing.finish, 1.0);
    EXPECT_EQ(timing.all_end, 2.0);
    // East (2): the facing term 0.05 x 0.9.
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{move2_line(2, {6, 2}, -1, 2.0 * 0.1 + 0.05 * kBump)});
}

TEST_F(KnockBack, AnUnmovedSubjectWithoutPartnerOnlyTurns) {
    auto part = Part<blow_t>();
    auto act = ActOn({2});
    act->subjects[0].direction_index = 3;
    timing_t timing = zero_timing();
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{"turn(2, 3, false, false)"});
    act->subjects[0].direction_index = -1;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{"turn(2, 4294967295, false, false)"});
}

TEST_F(KnockBack, AFixedPartnerMakesTheSubjectBumpOnAndComeBack) {
    auto part = Part<blow_t>();
    part->cell_time = 0.1;
    part->face = true;
    auto act = ActOn({2});
    subject_t& s = act->subjects[0];
    s.direction_index = 6;
    move(s, 5, 2);
    s.knockback = partner(6, 2, true);
    timing_t timing = zero_timing();
    prepare(*part, *act, timing);
    const double bump_term = 0.05 * kBump;
    EXPECT_NEAR(timing.finish, 1.0 + bump_term + 0.1 + 0.15, 1e-12);
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              (strings{"turn(2, 6, false, false)", bump_line(2, {5, 2}, 2, 0.1 + bump_term)}));
}

TEST_F(KnockBack, ARunnerIntoAUnitShovedOnGlidesAndOnlyAWallBumps) {
    // Every runner's record has `first` set; only `wall` (a wall or a fixed
    // unit stopped the flight) makes the runner bump.
    auto part = Part<blow_t>();
    part->cell_time = 0.1;
    const double go = 0.1 + 0.05 * kBump;
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall);
        auto act = ActOn({2});
        subject_t& s = act->subjects[0];
        move(s, 5, 2);
        s.knockback = partner(6, 2, wall);
        timing_t timing = zero_timing();
        prepare(*part, *act, timing);
        EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
                  strings{wall ? bump_line(2, {5, 2}, 2, go) : move2_line(2, {5, 2}, -1, go)});
    }
}

TEST_F(KnockBack, ACubeRootFlightOfEightCellsTakesTwoCellTimes) {
    auto part = Part<blow_t>();
    part->cell_time = 0.25;
    part->cube_root = true;
    auto act = ActOn({2});
    move(act->subjects[0], 12, 2);
    timing_t timing = zero_timing();
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{move2_line(2, {12, 2}, -1, 0.5 + 0.05 * kBump)});
}

TEST_F(KnockBack, TwoSubjectsLengthenTheTimingBySumOfTheirTimes) {
    auto part = Part<blow_t>();
    part->cell_time = 0.1;
    auto act = ActOn({2, 2});
    move(act->subjects[0], 5, 2);  // one cell, against a wall
    act->subjects[0].knockback = partner(6, 2, true);
    move(act->subjects[1], 8, 2);  // two cells, a movable partner at (10, 2)
    act->subjects[1].knockback = partner(10, 2, false);
    timing_t timing = zero_timing();
    prepare(*part, *act, timing);
    const double first = 0.05 * kBump + 0.1 + 0.15;
    // |s - p|^2 = 16, |e - p|^2 = 4: 0.8 of the 0.2 s flight.
    const double second = static_cast<double>(16.0f / 20.0f) * 0.2 + 0.15;
    EXPECT_NEAR(timing.finish, 1.0 + first + second, 1e-12);
    EXPECT_NEAR(timing.all_end, 2.0 + first + second, 1e-12);
}

TEST_F(KnockBack, AnActingUnitWithoutFacingAddsNoBumpTerm) {
    auto part = Part<blow_t>();
    part->cell_time = 0.1;
    auto act = ActOn({2});
    act->user.direction = 8;
    subject_t& s = act->subjects[0];
    s.knockback = partner(5, 2, false);  // did not move: it bumps
    timing_t timing = zero_timing();
    prepare(*part, *act, timing);
    EXPECT_NEAR(timing.finish, 1.0 + 0.15, 1e-12);
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{bump_line(2, {4, 2}, 8, 0.0)});
    // A negative facing is no facing either.
    act->user.direction = -3;
    timing = zero_timing();
    prepare(*part, *act, timing);
    EXPECT_NEAR(timing.finish, 1.0 + 0.15, 1e-12);
}

TEST_F(KnockBack, AnEntryWithoutLaunchDelayFliesAtOnceWithoutTheSound) {
    auto part = Part<blow_t>();
    auto act = ActOn({2});
    subject_t& s = act->subjects[0];
    move(s, 5, 2);
    s.pile = entry(10, 6, 7, 2);
    s.pile->launch_delay = 2.220446049250313e-16;
    timing_t timing = zero_timing();
    const strings built = Only(Perform(*part, *act, 0.0, timing), "build ");
    EXPECT_EQ(std::count(built.begin(), built.end(), "se(\"sb005\", 1)"), 0);
    s.pile->launch_delay = 1e-15;
    const strings later = Only(Perform(*part, *act, 0.0, timing), "build ");
    EXPECT_EQ(std::count(later.begin(), later.end(), "se(\"sb005\", 1)"), 1);
}

TEST_F(KnockBack, AHiddenSubjectIsShownWhileItFliesAndHalfASecondMore) {
    auto part = Part<blow_t>();
    auto act = ActOn({2});
    subject_t& s = act->subjects[0];
    s.ai_side = true;
    move(s, 6, 2);
    timing_t timing = zero_timing();
    const strings built = Only(Perform(*part, *act, 0.0, timing, 64), "build ");
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(built.front().rfind("show_actor(2, ", 0), 0u) << built.front();
    // Bit 0 of the motion's leading number keeps it as it is.
    motion_.options = 1;
    const strings plain = Only(Perform(*part, *act, 0.0, timing), "build ");
    EXPECT_EQ(plain, strings{move2_line(2, {6, 2}, -1, 0.05 * kBump)});
}

}  // namespace battle_items_blow
