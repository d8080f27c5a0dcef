// The second dungeon record's step passives: whether the rows of the
// carriers its step map names hold a passive kind.

#include <gtest/gtest.h>

#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "passives_test_util.h"

namespace dungeon_step_passives {

using passives_test::row;

class DungeonStepPassives : public passives_test::PassiveTest {};

TEST_F(DungeonStepPassives, AKindIsHeldWhenACarrierOfTheStepMapHasARowOfIt) {
    write_passives({row(0x24000080, 0, 25), row(0x24000080, 1, 162), row(0x24000081, 0, 7)});
    tavrin::data::dungeon2_state_t dungeon2;
    EXPECT_FALSE(tavrin::data::step_passives_hold_kind(dungeon2, 25)) << "empty map";
    dungeon2.step_map[0x24000999] = {};
    EXPECT_FALSE(tavrin::data::step_passives_hold_kind(dungeon2, 25)) << "a carrier without rows";
    dungeon2.step_map[0x24000080] = {};
    EXPECT_TRUE(tavrin::data::step_passives_hold_kind(dungeon2, 25));
    EXPECT_TRUE(tavrin::data::step_passives_hold_kind(dungeon2, 162));
    EXPECT_FALSE(tavrin::data::step_passives_hold_kind(dungeon2, 7)) << "0x24000081 not named";
    dungeon2.step_map[0x24000081] = {};
    EXPECT_TRUE(tavrin::data::step_passives_hold_kind(dungeon2, 7));
}

TEST_F(DungeonStepPassives, CompanionUseMarksInTheSameMapHoldNoPassive) {
    // A companion's mark is keyed by its unit record id, which names no
    // passive carrier; the carrier key beside it is still read, and the mark
    // is still the companion's.
    write_passives({row(0x24000080, 0, 162)});
    tavrin::data::dungeon2_state_t dungeon2;
    tavrin::data::set_companion_mark(dungeon2, 0x21000010, {45, 3});
    EXPECT_FALSE(tavrin::data::step_passives_hold_kind(dungeon2, 162));
    dungeon2.step_map[0x24000080] = {};
    EXPECT_TRUE(tavrin::data::step_passives_hold_kind(dungeon2, 162));
    const auto mark = tavrin::data::companion_mark(dungeon2, 0x21000010);
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(*mark, (tavrin::data::use_place_t{45, 3}));
}

// The defeat's counted rewards go to the second record (key: the running
// base, value J, plus the count, wrapping); the first record's pair map,
// the companions' saved places, is left alone.
TEST(DungeonCountedRewards, ACountedRewardLandsInTheSecondRecordOnly) {
    tavrin::data::dungeon_state_t dungeon;
    tavrin::data::dungeon2_state_t dungeon2;
    dungeon.value_j = 40;
    dungeon.pair_map[10] = {30, 2};
    tavrin::data::add_counted_reward(dungeon, dungeon2, 3, 77);
    EXPECT_EQ(dungeon2.step_map.at(43), (tavrin::data::pair_value_t{77, 3}));
    EXPECT_EQ(dungeon.pair_map.size(), 1u);
    EXPECT_EQ(dungeon.pair_map.at(10), (tavrin::data::pair_value_t{30, 2}));
    dungeon.value_j = 0x7FFFFFFF;
    tavrin::data::add_counted_reward(dungeon, dungeon2, 2, 5);
    EXPECT_EQ(dungeon2.step_map.at(static_cast<std::int32_t>(0x80000001u)),
              (tavrin::data::pair_value_t{5, 2}));
}

// Fields two rules share: the scheduled turn is written apart from the
// first granter pair (values C and D), and the next trap-spawn turn (value
// K) is the per-floor value a floor change clears; each write leaves the
// other use as it was.
TEST(DungeonSharedFields, EachUseWritesItsOwnField) {
    tavrin::data::dungeon_state_t dungeon;
    tavrin::data::set_hold_granter(dungeon, {0x21000005, 0x0102});
    tavrin::data::set_scheduled_turn(dungeon, 0);
    EXPECT_EQ(tavrin::data::hold_granter(dungeon),
              (tavrin::data::granter_pair_t{0x21000005, 0x0102}));
    tavrin::data::set_scheduled_turn(dungeon, 12);
    tavrin::data::set_hold_granter(dungeon, {7, 1});
    EXPECT_EQ(tavrin::data::scheduled_turn(dungeon), 12);
    tavrin::data::set_next_trap_spawn_turn(dungeon, 9);
    EXPECT_EQ(tavrin::data::scheduled_turn(dungeon), 12);
    EXPECT_EQ(tavrin::data::hold_granter(dungeon), (tavrin::data::granter_pair_t{7, 1}));
    tavrin::data::clear_floor_fields(dungeon);
    EXPECT_EQ(tavrin::data::next_trap_spawn_turn(dungeon), 0);
    EXPECT_EQ(tavrin::data::scheduled_turn(dungeon), 12);
    EXPECT_EQ(tavrin::data::hold_granter(dungeon), (tavrin::data::granter_pair_t{7, 1}));
}

}  // namespace dungeon_step_passives
