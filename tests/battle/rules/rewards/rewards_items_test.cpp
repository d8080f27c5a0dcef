// The floor's initial items: the counts and the floor's total, use
// maximum, the balancing modes, the bonus items of the luck testers and the
// fixed items.

#include <cstdint>
#include <map>

#include <gtest/gtest.h>

#include "battle/rules/rewards/rewards.h"
#include "gamedata/state/result_record.h"
#include "gamedata/state/saved_state.h"
#include "rewards_fixture.h"

namespace items_test {

using namespace rewards_kit;

constexpr std::int32_t herb = 0x03000001;     // kind 6: category 6
constexpr std::int32_t blade = 0x02000002;    // kind 7, class bit 0: category 1
constexpr std::int32_t fixed = 0x03000003;    // kind 6, a fixed item
constexpr std::int32_t bonus_a = 0x06300001;  // the first bonus A id

class InitialItems : public RewardsBattle {
protected:
    InitialItems() {
        records({{.id = herb, .kind = 6, .word_28 = 3},
                 {.id = blade, .kind = 7, .word_24 = 1},
                 {.id = fixed, .kind = 6, .word_28 = 1},
                 {.id = bonus_a, .kind = 6, .word_28 = 1},
                 {.id = bonus_a + 1, .kind = 6, .word_28 = 1},
                 {.id = bonus_a + 2, .kind = 6, .word_28 = 1},
                 {.id = bonus_a + 3, .kind = 6, .word_28 = 1},
                 {.id = bonus_a + 4, .kind = 6, .word_28 = 1},
                 {.id = bonus_a + 5, .kind = 6, .word_28 = 1},
                 {.id = bonus_a + 6, .kind = 6, .word_28 = 1},
                 {.id = bonus_a + 7, .kind = 6, .word_28 = 1}});
    }
    // Pair i of the item counts (0: the total).
    void pair(std::size_t i, std::int8_t lo, std::int8_t hi) {
        floor.set_u8_at(44 + 2 * i, static_cast<std::uint8_t>(lo));
        floor.set_u8_at(45 + 2 * i, static_cast<std::uint8_t>(hi));
        store_floor();
    }
    int placed() {
        int n = 0;
        for (const auto& [id, count] : object_counts()) {
            n += count;
        }
        return n;
    }
};

TEST_F(InitialItems, ATotalOfZeroPlacesNothingNotEvenBonusOrFixedItems) {
    drops({drop_row(fixed, 0)}, {weighted_row(herb, 100)});
    difficulty.set_f32_at(140, 1.0f);  // bonus A always
    pair(6, 2, 2);
    for (const std::int8_t total : {std::int8_t{0}, std::int8_t{-2}}) {
        pair(0, total, total);
        EXPECT_FALSE(battle::add_initial_item(system(), false)) << int(total);
        EXPECT_EQ(placed(), 0) << int(total);
    }
}

TEST_F(InitialItems, UseMaximumIgnoresTheTotalAndTakesEveryPositiveCategory) {
    drops({drop_row(fixed, 0)}, {weighted_row(herb, 100), weighted_row(blade, 100)});
    pair(0, 0, 0);
    pair(6, -1, 2);  // category 6: larger bound 2
    pair(1, 0, 0);   // category 1: none
    EXPECT_TRUE(battle::add_initial_item(system(), true));
    // The fixed item and one of every candidate of a counted category.
    EXPECT_EQ(object_counts(), (std::map<std::int32_t, int>{{herb, 1}, {fixed, 1}}));
}

TEST_F(InitialItems, ModeAWithOneCategoryEntryEnds) {
    // Entry type 1 on a kind-0 floor: mode A. Category 1 has one pool
    // entry; 3 above a total of 1 takes two rounds of one draw each.
    floor.set_u16_at(12, 1);
    drops({}, {weighted_row(blade, 100)});
    pair(0, 1, 1);
    pair(1, 3, 3);
    auto trap = system().state().trap_generator;
    EXPECT_TRUE(battle::add_initial_item(system(), false));
    trap.next();
    trap.next();
    EXPECT_EQ(system().state().trap_generator, trap);
    EXPECT_EQ(object_counts(), (std::map<std::int32_t, int>{{blade, 1}}));
}

TEST_F(InitialItems, ModeBLowersOneCategoryPerDrawAndKeepsItsShufflerApart) {
    // Floor number 0 is entry type 0: mode B. Categories 1 and 6 with 2
    // each against a total of 3: one round, one draw of the trap generator
    // (the shuffles use a copy).
    drops({}, {weighted_row(blade, 100), weighted_row(herb, 100)});
    pair(0, 3, 3);
    pair(1, 2, 2);
    pair(6, 2, 2);
    auto trap = system().state().trap_generator;
    EXPECT_TRUE(battle::add_initial_item(system(), false));
    trap.next();
    EXPECT_EQ(system().state().trap_generator, trap);
    EXPECT_EQ(placed(), 3);
}

TEST_F(InitialItems, TheFirstLuckTesterGivesBonusItemA) {
    drops({}, {});
    pair(0, 1, 1);
    difficulty.set_f32_at(140, 1.0f);
    tavrin::data::drop_random_state_t& testers = battle_.rig.game.drop_testers;
    testers.a.flag = false;
    testers.a.count = 0;
    EXPECT_TRUE(battle::add_initial_item(system(), false));
    ASSERT_EQ(placed(), 1);
    const std::int32_t id = objects().front()->record->id();
    EXPECT_GE(id, bonus_a);
    EXPECT_LT(id, bonus_a + 8);
    // A certain win starts a streak of one win.
    EXPECT_TRUE(testers.a.flag);
    EXPECT_EQ(testers.a.count, 1);
}

TEST_F(InitialItems, TheLuckTestFollowsItsStreak) {
    tavrin::data::drop_random_record_t tester;
    tester.generator = tavrin::Xorshift::xorshift_t<64>(5u, 9u);
    // p at or above 1 wins and at or below 0 loses without a draw.
    const auto before = tester.generator;
    EXPECT_TRUE(battle::luck_test(tester, 1.0));
    EXPECT_FALSE(battle::luck_test(tester, 0.0));
    EXPECT_EQ(tester.generator, before);
    // The loss turned the streak: one loss.
    EXPECT_FALSE(tester.flag);
    EXPECT_EQ(tester.count, 1);
    EXPECT_FALSE(battle::luck_test(tester, -1.0));
    EXPECT_EQ(tester.count, 2);
}

}  // namespace items_test
