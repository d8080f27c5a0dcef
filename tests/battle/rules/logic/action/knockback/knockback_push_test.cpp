// The push line of a knock-back: the direction, the work list with the
// inherited momentum, walls and fixed units, the units that are never
// pushed, the stand-up guard of down units and the planner's dry run.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "battle/rules/logic/action/knockback/push.h"
#include "battle/rules/logic/ai/rules/ai_target_strategies.h"
#include "battle/rules/unit/hug.h"
#include "knockback_board.h"

namespace battle_knockback_push {

using namespace knockback_board;

// Rectangles are half-open, so {5, 5, 6, 6} is the single cell (5, 5). Directions run clockwise
// from north (0) to north-west (7), with y growing southward; -1 means none.
struct direction_case_t {
    rect_t from;
    rect_t to;
    std::int32_t direction;
};
// Lets a failed expectation print the two rectangles and the direction, since the cases have no
// names.
std::ostream& operator<<(std::ostream& out, const direction_case_t& c) {
    return out << "[" << c.from.x0 << "," << c.from.y0 << "," << c.from.x1 << "," << c.from.y1
               << ") -> [" << c.to.x0 << "," << c.to.y0 << "," << c.to.x1 << "," << c.to.y1
               << ") = " << c.direction;
}

TEST(PushDirection, FollowsTheCentresWithHalvesRoundedUpward) {
    const direction_case_t cases[] = {
        {{5, 5, 6, 6}, {5, 4, 6, 5}, 0},
        {{5, 5, 6, 6}, {6, 4, 7, 5}, 1},
        {{5, 5, 6, 6}, {6, 5, 7, 6}, 2},
        {{5, 5, 6, 6}, {6, 6, 7, 7}, 3},
        {{5, 5, 6, 6}, {5, 6, 6, 7}, 4},
        {{5, 5, 6, 6}, {4, 6, 5, 7}, 5},
        {{5, 5, 6, 6}, {4, 5, 5, 6}, 6},
        {{5, 5, 6, 6}, {4, 4, 5, 5}, 7},
        // A knight's move: 26.6 degrees past north-east's neighbour.
        {{5, 5, 6, 6}, {6, 3, 7, 4}, 1},
        {{5, 5, 6, 6}, {7, 4, 8, 5}, 1},
        {{5, 5, 6, 6}, {8, 4, 9, 5}, 2},
        // A 2 x 2 user (centre 5.5, 5.5) and a cell beside it.
        {{5, 5, 7, 7}, {7, 5, 8, 6}, 2},
        // Equal centres: none.
        {{5, 5, 6, 6}, {5, 5, 6, 6}, -1},
        {{4, 4, 7, 7}, {5, 5, 6, 6}, -1},
    };
    for (const direction_case_t& c : cases) {
        EXPECT_EQ(logic::push_direction(c.from, c.to), c.direction) << c;
    }
    // Values outside 0..7 on either side give a zero step, so a push without a direction goes
    // nowhere. 5 is south-west: x - 1, y + 1.
    EXPECT_EQ(logic::push_step(-1), (cell_t{0, 0}));
    EXPECT_EQ(logic::push_step(8), (cell_t{0, 0}));
    EXPECT_EQ(logic::push_step(5), (cell_t{-1, 1}));
}

class PushUnits : public testing::Test {
protected:
    // Returns the direction of the push. The report and the flag are members, so the test can look
    // at them afterwards.
    std::int32_t push(const std::shared_ptr<unit::unit_t>& user,
                      const std::shared_ptr<unit::unit_t>& target, std::int32_t distance,
                      std::int32_t aim = 0) {
        row_ = knockback_row(distance, aim);
        return logic::push_units(board_.system(), *user, *target, row_, report_, down_, &flag_);
    }
    // True for a unit the push has dealt with, even if it ended on the cell it started from, as
    // the wall test shows. Compare positions to see whether it really changed cell.
    bool moved(const std::shared_ptr<unit::unit_t>& unit) const {
        return report_.moved.contains(unit->serial);
    }
    // The footprint from before the push. A unit without an entry makes at() throw, which fails
    // the test.
    rect_t origin(const std::shared_ptr<unit::unit_t>& unit) const {
        return report_.origins.at(unit->serial).second;
    }
    cell_t at(const std::shared_ptr<unit::unit_t>& unit) const { return {unit->x, unit->y}; }

    board_t board_;
    info::skillinf_t row_{};
    logic::push_report_t report_;
    logic::down_units_t down_;
    // Written by push_units: it reads 1 after the unhindered push between equal centres and stays
    // 0 when a wall stops every pass.
    std::uint8_t flag_ = 0;
};

TEST_F(PushUnits, EqualCentresTakeZeroStepsInPlace) {
    auto target = board_.enemy({4, 2});
    auto user = board_.enemy({4, 2});
    // The user stands on the same cell but outside the unit map (taken off
    // for the act), so that only the centres meet.
    board_.system().units.erase(user->serial);
    // Without a direction the step is (0, 0), so nothing is in the way and no collision is noted.
    // The target still gets its entry in moved and its origin.
    EXPECT_EQ(push(user, target, 2), -1);
    EXPECT_EQ(at(target), (cell_t{4, 2}));
    EXPECT_TRUE(moved(target));
    EXPECT_EQ(origin(target), (rect_t{4, 2, 5, 3}));
    EXPECT_TRUE(report_.collisions.empty());
    EXPECT_EQ(flag_, 1);
}

TEST_F(PushUnits, AWallStopsEveryPassAndTheTargetIsNamedStuck) {
    auto user = board_.enemy({2, 2});
    auto target = board_.enemy({1, 2});
    EXPECT_EQ(push(user, target, 3), 6);
    EXPECT_EQ(at(target), (cell_t{1, 2}));
    EXPECT_TRUE(moved(target));
    EXPECT_EQ(origin(target), target->footprint);
    // Three blocked passes leave a single entry, because the collisions are keyed by the unit's
    // serial.
    ASSERT_EQ(report_.collisions.size(), 1u);
    EXPECT_EQ(report_.collisions.at(target->serial).second, nullptr) << "a wall entry";
    EXPECT_EQ(flag_, 0);
}

TEST_F(PushUnits, ShovedUnitsInheritTheTargetsRemainingMomentum) {
    // target, B, C in a line with one free cell behind C.
    auto user = board_.enemy({4, 2});
    auto target = board_.enemy({5, 2});
    auto b = board_.enemy({6, 2});
    auto c = board_.enemy({7, 2});
    // First pass: C goes 7 to 8, B 6 to 7 and the target 5 to 6. Second pass: C meets the wall at
    // x = 9, so B and the target stay too, and each has moved one cell and not two.
    EXPECT_EQ(push(user, target, 2), 2);
    EXPECT_EQ(at(c), (cell_t{8, 2}));
    EXPECT_EQ(at(b), (cell_t{7, 2}));
    EXPECT_EQ(at(target), (cell_t{6, 2}));
    EXPECT_TRUE(moved(target) && moved(b) && moved(c));
    EXPECT_EQ(origin(b), (rect_t{6, 2, 7, 3}));
    EXPECT_EQ(origin(c), (rect_t{7, 2, 8, 3}));
    // Only the front unit is named. B and the target are held up behind C, but get no entries of
    // their own.
    ASSERT_EQ(report_.collisions.size(), 1u);
    EXPECT_EQ(report_.collisions.at(c->serial).second, nullptr) << "C went on into the wall";
    EXPECT_EQ(at(user), (cell_t{4, 2}));
}

TEST_F(PushUnits, AFixedUnitBehindStopsTheTargetAndIsNamed) {
    auto user = board_.enemy({4, 2});
    auto target = board_.enemy({5, 2});
    auto rock = board_.enemy({6, 2}, rock_id);
    EXPECT_EQ(push(user, target, 2), 2);
    EXPECT_EQ(at(target), (cell_t{5, 2}));
    EXPECT_EQ(at(rock), (cell_t{6, 2}));
    EXPECT_TRUE(moved(target));
    EXPECT_FALSE(moved(rock));
    ASSERT_TRUE(report_.collisions.contains(target->serial));
    // The entry's second part tells the obstacles apart: the unit that stood in the way, or null
    // for a wall.
    EXPECT_EQ(report_.collisions.at(target->serial).second, rock.get());
}

// Such a unit stops the target just as the fixed rock does, but leaves no collision entry, so the
// report does not show what was in the way.
TEST_F(PushUnits, UnitsThatAreNeverPushedAreNotNamedEither) {
    struct case_t {
        const char* name;
        std::int32_t id;
        bool stranded;
    };
    const case_t cases[] = {
        {"passive kind 136", stone_id, false},
        {"a hug whose held unit is gone", slime_id, true},
    };
    for (const case_t& c : cases) {
        board_t board;
        auto user = board.enemy({4, 2});
        auto target = board.enemy({5, 2});
        auto other = board.enemy({6, 2}, c.id);
        if (c.stranded) {
            other->hug = std::make_shared<unit::hug_t>();
        }
        // Makes sure the setup really produced a unit that cannot be pushed; an ordinary slime
        // would simply be shoved on to x = 7.
        ASSERT_TRUE(other->has_passive(136) || logic::has_stranded_hug(*other)) << c.name;
        logic::push_report_t report;
        const info::skillinf_t row = knockback_row(1);
        // Called without down units and with a null flag, so the flag is optional for the caller.
        logic::push_units(board.system(), *user, *target, row, report, {}, nullptr);
        EXPECT_EQ(target->x, 5) << c.name;
        EXPECT_EQ(other->x, 6) << c.name;
        EXPECT_TRUE(report.collisions.empty()) << c.name;
        EXPECT_TRUE(report.moved.contains(target->serial)) << c.name;
        EXPECT_FALSE(report.moved.contains(other->serial)) << c.name;
    }
}

// The felled unit is not on the unit map, so the push can find it only through down_. It is shoved
// from 6 to 7 and makes room for the target, then is again at 0 HP and off the map.
TEST_F(PushUnits, ADownUnitIsPushedLikeAStandingOneAndPutBackDown) {
    auto user = board_.enemy({4, 2});
    auto target = board_.enemy({5, 2});
    auto felled = board_.enemy({6, 2}, slime_id, 0.0);
    // Felled in the act: off the unit map.
    board_.system().units.erase(felled->serial);
    down_.emplace(felled->serial, felled);
    push(user, target, 1);
    EXPECT_EQ(at(felled), (cell_t{7, 2}));
    EXPECT_EQ(at(target), (cell_t{6, 2}));
    EXPECT_TRUE(moved(felled));
    EXPECT_EQ(felled->raw_hp(), 0.0);
    EXPECT_FALSE(board_.system().units.contains(felled->serial));
}

// The target stands east of the user, so the line between them would give 2. With aim 1 the user's
// facing, south (4), decides instead: one cell to y = 3, then the wall at y = 4 ends the remaining
// passes.
TEST_F(PushUnits, AimPushesAlongTheUsersFacing) {
    auto user = board_.enemy({4, 2});
    auto target = board_.enemy({5, 2});
    user->dir = 4;
    EXPECT_EQ(push(user, target, 5, 1), 4);
    EXPECT_EQ(at(target), (cell_t{5, 3}));
    EXPECT_EQ(report_.collisions.at(target->serial).second, nullptr);
}

TEST_F(PushUnits, ALargeUnitMeetsTheWallWithAnyCellOfItsFootprint) {
    auto user = board_.enemy({5, 1});
    auto ogre = board_.enemy({6, 1}, ogre_id);
    ASSERT_EQ(ogre->footprint, (rect_t{6, 1, 8, 3}));
    // The ogre covers x 6 and 7. One step brings it to 7 and 8; the next would put its right
    // column on the wall at x = 9, so it stops after one of three cells.
    EXPECT_EQ(push(user, ogre, 3), 2);
    EXPECT_EQ(ogre->footprint, (rect_t{7, 1, 9, 3}));
    EXPECT_EQ(report_.collisions.at(ogre->serial).second, nullptr);
}

TEST(KnockbackLosesReach, OnlyACompanionUserAsksAndTheBoardIsRestored) {
    board_t board;
    auto hero = board.player({1, 1});
    auto user = board.enemy({4, 2});
    auto target = board.enemy({5, 2});
    const info::skillinf_t row = knockback_row(2);
    EXPECT_FALSE(logic::knockback_loses_reach(*user, *target, row));
    EXPECT_EQ(target->x, 5);
    // Marks the enemy as an ally, so the question is now really asked. It has no passive 131, so
    // the answer is still no.
    user->side.ally = 0x02;
    // No party rule holds: the dry run pushes, restores and answers false.
    EXPECT_FALSE(logic::knockback_loses_reach(*user, *target, row));
    EXPECT_EQ(target->x, 5);
    EXPECT_EQ(logic::knockback_usability(*user, *target, row, 0), 0);
    // The planner asks it for kind 21.
    EXPECT_EQ(logic::ai_usability_test(21), &logic::knockback_usability);
}

TEST(KnockbackLosesReach, APushOutOfThePlayersReachCountsAndIsPutBack) {
    board_t board;
    auto hero = board.player({1, 1});
    auto aide = board.companion({4, 2});
    auto target = board.enemy({5, 2});
    // The party rule is what separates this case from the one above; without it the later answers
    // would be false for the wrong reason.
    ASSERT_TRUE(aide->has_passive(131));
    const info::skillinf_t row = knockback_row(2);
    // Without a basic attack record the player's reach is not asked.
    EXPECT_FALSE(logic::knockback_loses_reach(*aide, *target, row));
    EXPECT_EQ(target->x, 5);
    // A basic attack whose area (no range table) reaches no cell: the
    // target pushed to (7, 2) is out of it.
    info::skillinf_t attack{};
    attack.set_i32_at(0, 0x22001B01);
    (void)hero->basic_attack();
    // The record is replaced only after basic_attack() has been called once. It points at the
    // local attack row, which has to stay alive for the calls below.
    hero->basic_attack_record =
        std::make_unique<unit::basic_attack_t>(unit::basic_attack_t{0x22001B01, &attack, 0});
    EXPECT_TRUE(logic::knockback_loses_reach(*aide, *target, row));
    EXPECT_EQ(target->footprint, (rect_t{5, 2, 6, 3})) << "put back";
    // 2 is the planner's answer for a push that would lose the target; 0, as in the test above,
    // raises no objection.
    EXPECT_EQ(logic::knockback_usability(*aide, *target, row, 0), 2);
    // A push that moves nothing (a wall at once) loses nothing.
    auto cornered = board.enemy({8, 3});
    auto pusher = board.companion({7, 3});
    // The hero's attack still reaches no cell, so the answer turns on the push alone: the target
    // at x = 8 meets the wall straight away and stays where it was.
    EXPECT_FALSE(logic::knockback_loses_reach(*pusher, *cornered, row));
}

}  // namespace battle_knockback_push
