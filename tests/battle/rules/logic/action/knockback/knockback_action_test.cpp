// The knock-back action (kind 21): who is knocked back, the pile-up chain
// with its crash records and damage, the log lines in order, the felled
// target, the turn and the crash damage's rounding.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/snapshot.h"
#include "battle/rules/unit/hug.h"
#include "knockback_board.h"

namespace battle_knockback_action {

using namespace knockback_board;
using lines_t = std::vector<std::string>;

// Every TEST_F starts from its own empty board, so units, configured crash ratios and the act
// never carry over between tests. The table-driven cases below use plain TEST and build a board of
// their own.
class Knockback : public testing::Test {
protected:
    board_t board_;
};

// The only difference from a pushed target is the hit level: 1 is passed here in place of the
// default 2. The subject exists all the same, and its after_direction keeps the unset value -1.
TEST_F(Knockback, AMissedTargetIsNeitherPushedNorLogged) {
    auto user = board_.enemy({4, 2});
    auto target = board_.enemy({5, 2});
    board_.make(user, knockback_row(2));
    board_.target(target, 1);
    board_.run();
    EXPECT_EQ(target->x, 5);
    EXPECT_TRUE(board_.lines().empty());
    EXPECT_EQ(board_.subject_of(*target).after_direction, -1);
}

// These targets are hit at level 2, so the silence comes from the unit itself and not from a miss.
// Each case builds its own board because all of them use cells (4, 2) and (5, 2).
TEST(KnockbackSkips, FixedImmovableAndStrandedTargetsStayUnlogged) {
    struct case_t {
        const char* name;
        std::int32_t id;
        bool stranded;
    };
    const case_t cases[] = {
        {"a fixed unit", rock_id, false},
        {"passive kind 136", stone_id, false},
        {"a hug whose holder is gone", slime_id, true},
    };
    for (const case_t& c : cases) {
        board_t board;
        auto user = board.enemy({4, 2});
        auto target = board.enemy({5, 2}, c.id);
        // Declared outside the branch so that the hug is still alive while the action runs. Its
        // holder is never filled in, and that is what makes the target stranded.
        std::shared_ptr<unit::hug_t> orphan;
        if (c.stranded) {
            orphan = std::make_shared<unit::hug_t>();
            target->hugged_by = orphan;
        }
        board.make(user, knockback_row(2));
        board.target(target);
        board.run();
        EXPECT_EQ(target->x, 5) << c.name;
        EXPECT_TRUE(board.lines().empty()) << c.name;
        EXPECT_EQ(board.subject_of(*target).after_direction, -1) << c.name;
    }
}

// The push goes west (6) from x = 2 to x = 1, and x = 0 is wall, so the target stays on its cell
// and crashes at once. The second of the two cells of distance adds no second crash: one damage
// line, one record.
TEST_F(Knockback, IntoAWallTheTargetCrashesForItsShareOfMaxHp) {
    auto user = board_.enemy({2, 2});
    auto target = board_.enemy({1, 2});
    board_.make(user, knockback_row(2));
    board_.target(target);
    board_.run();
    // 250 x 0.01 = 2.5, rounded half to even: 2.
    EXPECT_EQ(board_.lines(), (lines_t{"[ff8000]Slime[] is blown away", "[80ffff]the wall[]",
                                       "[ff8000]Slime[] takes 2[]"}));
    EXPECT_EQ(target->raw_hp(), 248.0);
    const act::subject_t& s = board_.subject_of(*target);
    EXPECT_EQ(s.after_cell, (rect_t{1, 2, 2, 3}));
    // The opposite of a direction is four steps round the eight: west is 6, and (6 + 4) % 8 = 2,
    // east.
    EXPECT_EQ(s.after_direction, 2) << "facing back where the push came from";
    ASSERT_NE(s.knockback, nullptr);
    const act::crash_record_t& r = *s.knockback;
    // times[0] and times[1] are the HP before and after the crash and times[3] is the signed
    // change: 250 - 2 = 248.
    EXPECT_EQ(r.times[0], 250.0);
    EXPECT_EQ(r.times[1], 248.0);
    EXPECT_EQ(r.times[2], 250.0);
    EXPECT_EQ(r.times[3], -2.0);
    EXPECT_EQ(r.unit, target->serial);
    EXPECT_EQ(r.direction, 2);
    // The values of a unit that is still standing: state 0 and no cause. The felled cases below
    // show state 1 with a cause of 5 or 0, depending on the side of the user.
    EXPECT_EQ(r.state, 0);
    EXPECT_EQ(r.cause, -1);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.not_first, 0);
    EXPECT_EQ(r.wall, 1);
    // A wall has no pile-up entry to take its timing from, so the record points at nothing and the
    // subject has no pile. The chain test below shows the opposite case.
    EXPECT_TRUE(r.motion.expired());
    EXPECT_EQ(s.pile, nullptr);
}

TEST_F(Knockback, TheCrashRatioFollowsTheSideOfTheUnit) {
    // The four ratios are all different, so the remaining HP tells which cell was read. For 250
    // max HP they would cost 125, 62, 5 and 25; the expected 225 can only come from cell 68.
    board_.battle_.config({{65, 0.5}, {66, 0.25}, {67, 0.02}, {68, 0.1}});
    auto user = board_.enemy({2, 2});
    auto target = board_.enemy({1, 2}, slime_id);
    target->side.foe = 0x02;  // cell 68
    board_.make(user, knockback_row(1));
    board_.target(target);
    board_.run();
    EXPECT_EQ(target->raw_hp(), 225.0);
}

// One step of distance is enough for three hits: the runner, the unit it runs into, and that unit
// again when the shove presses it against the wall at x = 9.
TEST_F(Knockback, AChainIntoTheWallLogsInTheRulesOrder) {
    // target -> A -> wall: A stands against the wall, the target beside it.
    auto user = board_.enemy({6, 2});
    auto target = board_.enemy({7, 2});
    auto a = board_.enemy({8, 2}, loud_id);
    board_.make(user, knockback_row(1));
    board_.target(target);
    board_.run();
    // Slime 250 x 0.01 -> 2; Loud 150 x 0.01 = 1.5 -> 2, twice.
    EXPECT_EQ(board_.lines(), (lines_t{
                                  "[ff8000]Slime[] is blown away",  // 205
                                  "[ff8000]Loud[] is in the way",   // 206
                                  "[ff8000]Slime[] takes 2[]",      // 14, the runner
                                  "[ff8000]Loud[] takes 2[]",       // 14, the one run into
                                  "[ff8000]Loud[] is struck",       // 208
                                  "[80ffff]the wall[]",             // 207
                                  "[ff8000]Loud[] takes 2[]",       // 14, into the wall
                              }));
    // A pays twice, 150 - 2 - 2 = 146, while the target pays once for running into A, 250 - 2 =
    // 248.
    EXPECT_EQ(a->raw_hp(), 146.0);
    EXPECT_EQ(target->raw_hp(), 248.0);
    const act::subject_t& s = board_.subject_of(*target);
    ASSERT_NE(s.pile, nullptr);
    const act::pileup_t& pile = *s.pile;
    // The pile entry belongs to the unit that was run into. Its start and end cells are equal
    // because the wall leaves A no room to move.
    EXPECT_EQ(pile.id, a->serial);
    EXPECT_EQ(pile.cell, (rect_t{8, 2, 9, 3}));
    EXPECT_EQ(pile.to_cell, (rect_t{8, 2, 9, 3}));
    // Pushed east (2): everybody in the chain faces west, where the push
    // came from.
    EXPECT_EQ(pile.direction_index, 6);
    // Code 12 is recorded because A is the loud unit, with bit 5 of byte 70 set.
    EXPECT_EQ(pile.voice_kinds, (std::vector<std::int32_t>{12}));
    EXPECT_EQ(a->dir, 6);
    // The target's record: it ran into A.
    ASSERT_NE(s.knockback, nullptr);
    EXPECT_EQ(s.knockback->unit, target->serial);
    // The target's record takes its timing from the pile entry itself, so the same object is
    // expected and not an equal copy. The cast gives the address of the entry's timing base, which
    // is what the record points to.
    EXPECT_EQ(s.knockback->motion.lock().get(), static_cast<const act::crash_timing_t*>(&pile));
    EXPECT_EQ(s.knockback->first, 1);
    EXPECT_EQ(s.knockback->wall, 0) << "A is shoved on";
    // A struck, then A into the wall.
    ASSERT_NE(pile.second, nullptr);
    // A has two records: second for being struck by the target, knockback for its own crash. Only
    // the latter has first and wall set.
    EXPECT_EQ(pile.second->unit, a->serial);
    EXPECT_EQ(pile.second->first, 0);
    EXPECT_EQ(pile.second->not_first, 1);
    EXPECT_EQ(pile.second->wall, 0);
    ASSERT_NE(pile.knockback, nullptr);
    EXPECT_EQ(pile.knockback->unit, a->serial);
    EXPECT_EQ(pile.knockback->first, 1);
    EXPECT_EQ(pile.knockback->wall, 1);
    // The crash into the wall starts from what the first hit left, 150 - 2 = 148, so the two hits
    // are applied in order and not both from the full HP.
    EXPECT_EQ(pile.knockback->times[0], 148.0);
    // Nobody stands behind A, so the chain of pile entries ends here.
    EXPECT_EQ(pile.pile, nullptr);
}

// Both units are targets of the act, and far has already been shoved by near when its own turn
// comes. A second push would take it to x = 8 and log it as blown away too.
TEST_F(Knockback, TheNearerOfTwoTargetsShovesTheOtherWhichIsNotKnockedBackAgain) {
    auto user = board_.enemy({4, 2});
    auto near = board_.enemy({5, 2});
    auto far = board_.enemy({6, 2});
    board_.make(user, knockback_row(1));
    board_.target(near);
    board_.target(far);
    board_.run();
    EXPECT_EQ(near->x, 6);
    EXPECT_EQ(far->x, 7) << "one cell, not two";
    EXPECT_EQ(board_.lines(), (lines_t{"[ff8000]Slime[] is blown away",
                                       "[ff8000]Slime[] is in the way", "[ff8000]Slime[] takes 2[]",
                                       "[ff8000]Slime[] takes 2[]", "[ff8000]Slime[] is struck"}));
    // The crash records already name far, although it has no knock-back record of its own. It
    // appears only as the unit that near ran into.
    EXPECT_TRUE(logic::crash_names_unit(*board_.act_, far->serial));
    EXPECT_EQ(board_.subject_of(*far).knockback, nullptr);
}

// The target enters the action with 0 HP, as if the hit itself had felled it. The crash still
// costs 2 and the HP is not held at zero, hence -2.
TEST_F(Knockback, AFelledTargetStillFliesAndCrashesFromNothing) {
    auto user = board_.enemy({2, 2});
    auto target = board_.enemy({1, 2}, slime_id, 0.0);
    board_.make(user, knockback_row(1));
    board_.target(target);
    board_.run();
    EXPECT_EQ(target->raw_hp(), -2.0);
    const act::crash_record_t& r = *board_.subject_of(*target).knockback;
    EXPECT_EQ(r.times[0], 0.0);
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(r.cause, 5) << "felled by its own side";
}

// Here the crash itself does the felling: 150 x 0.01 = 1.5 rounds to 2 and the target has 1 HP
// left. With the hero as user the cause is 0, where the enemy's own side gave 5.
TEST_F(Knockback, AFelledLoudUnitOfTheOtherSideNotesCode17) {
    auto hero = board_.player({2, 2});
    auto target = board_.enemy({1, 2}, loud_id, 1.0);
    board_.make(hero, knockback_row(1));
    board_.target(target);
    board_.run();
    const act::subject_t& s = board_.subject_of(*target);
    EXPECT_EQ(s.knockback->cause, 0);
    EXPECT_EQ(s.voice_kinds, (std::vector<std::int32_t>{17}));
}

// The third argument of the row switches the turn on. It reaches the missed target too, which is
// not pushed, and turns it from 1 to (1 + 4) % 8 = 5.
TEST_F(Knockback, TurnFacesEveryTargetWithASubjectTheOtherWay) {
    auto user = board_.enemy({4, 2});
    auto pushed = board_.enemy({5, 2});
    auto missed = board_.enemy({3, 2});
    ASSERT_EQ(pushed->dir, 4);
    missed->dir = 1;
    board_.make(user, knockback_row(1, 0, 1));
    board_.target(pushed);
    board_.target(missed, 1);
    board_.run();
    EXPECT_EQ(pushed->x, 6);
    // The push gives only the subject its facing; the unit itself faced
    // south (4) before the action ran and turns to north.
    EXPECT_EQ(pushed->dir, 0);
    // The push east alone would leave the subject facing west (6). The turn comes later and
    // replaces that with the opposite of the unit's own facing, (4 + 4) % 8 = 0.
    EXPECT_EQ(board_.subject_of(*pushed).after_direction, 0);
    EXPECT_EQ(missed->dir, 5);
    EXPECT_EQ(board_.subject_of(*missed).after_direction, 5);
}

TEST_F(Knockback, AHeldTargetsHolderLosesTheHugGroupAndABrokenGroupIsShown) {
    auto user = board_.enemy({2, 2});
    auto target = board_.enemy({1, 2});
    auto holder = board_.enemy({1, 3});
    // Holder and target share one hug object with both parts filled in. If either part were absent
    // the hug would count as stranded and the target would be skipped, as in the test above.
    holder->hug = std::make_shared<unit::hug_t>();
    unit::take_part(holder->hug->holder_serial, holder->hug->holder, holder);
    unit::take_part(holder->hug->held_serial, holder->hug->held, target);
    target->hugged_by = holder->hug;
    board_.hold_group(*holder, 0x24000007);
    // A group that any hit breaks by itself.
    board_.hold_group(*target, 0x24000019);
    ASSERT_TRUE(holder->has_group(0x24000007));
    board_.make(user, knockback_row(1));
    board_.target(target);
    board_.run();
    EXPECT_FALSE(holder->has_group(0x24000007)) << "the hug's end is reported";
    EXPECT_FALSE(target->has_group(0x24000019)) << "broken by the crash";
    // Counts the act's lines that show the target's condition change at the finish. The text after
    // the serial keeps a longer serial with the same first digits from matching, and the count
    // catches a change shown twice.
    std::size_t shown = 0;
    for (const std::string& line : battle_kit::dump_act(*board_.act_).lines) {
        if (line.find("actor_condition_so unit=" + std::to_string(target->serial) +
                      " at_finish=1") != std::string::npos) {
            ++shown;
        }
    }
    EXPECT_EQ(shown, 1u);
}

TEST(CrashDamage, RoundsHalvesToEvenAndStaysInRange) {
    struct case_t {
        double max_hp;
        double ratio;
        float factor;
        std::int32_t damage;
    };
    // 2.5 giving 2 together with 3.5 giving 4 is true only of rounding halves to even; rounding up
    // would give 3 and 4, cutting off 2 and 3. The rest pin the range: at least 1, even for zero
    // or NaN, and at most the largest 32-bit value.
    const case_t cases[] = {
        {250.0, 0.01, 1.0f, 2},
        {350.0, 0.01, 1.0f, 4},
        {10.0, 0.01, 1.0f, 1},
        {1000.0, 0.01, 1.5f, 15},
        {1000.0, 0.01, 0.25f, 2},
        {0.0, 0.01, 1.0f, 1},
        {1e12, 1.0, 1.0f, std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<double>::quiet_NaN(), 0.01, 1.0f, 1},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::crash_damage(c.max_hp, c.ratio, c.factor), c.damage)
            << c.max_hp << " x " << c.ratio << " x " << c.factor;
    }
}

// The unit has rows 0.5, 1.5, -0.25 and -0.75, and only the two extremes count. Adding up all four
// would give a factor of 2 and a damage of 5, leaving 245 instead of 246.
TEST_F(Knockback, TheKind7FactorAddsTheLargestAndTheMostNegativeValue) {
    auto user = board_.enemy({2, 2});
    auto target = board_.enemy({1, 2}, tough_id);
    board_.make(user, knockback_row(1));
    board_.target(target);
    board_.run();
    // 2.5 x (1 + 1.5 - 0.75) = 4.375 -> 4.
    EXPECT_EQ(target->raw_hp(), 246.0);
}

}  // namespace battle_knockback_action
