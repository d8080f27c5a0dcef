// The knock-back record factory: every field in order from the unit and the
// knock-back action's values, the motion handle only when set and the
// negated first byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "battle/kit/floor_battle.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/knockback_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/state/system.h"

namespace battle_items_knockback {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;

class KnockbackRecord : public testing::Test {
protected:
    // Row 500 has to be set up first, because both tests place their enemy by that id.
    void SetUp() override { battle_.units({{.id = 500, .kind = 1, .bases = {20, 1, 1, 1}}}); }
    battle_kit::floor_battle_t battle_;
};

TEST_F(KnockbackRecord, TheRecordTakesTheUnitAndTheValuesInOrder) {
    auto slime = battle_.enemy(4, 2, 500);
    logic::knockback_values_t values;
    values.times = {0.1, 0.2, 0.3, 0.4};
    values.value = 7;
    values.from = {3, 2, 4, 3};
    values.direction = 2;
    values.state = 1;
    values.cause = 5;
    values.first = 1;
    values.wall = 9;
    // The record's handle is read through lock() and expired(), so it does not keep the timing
    // alive. This local shared pointer has to live until the check on motion, or lock() would give
    // null.
    auto timing = std::make_shared<act::crash_timing_t>();
    const auto record = logic::make_knockback_record(timing, *slime, values);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->times[0], 0.1);
    EXPECT_EQ(record->times[3], 0.4);
    EXPECT_FALSE(record->started);
    EXPECT_EQ(record->value, 7);
    EXPECT_EQ(record->motion.lock(), timing);
    // Two different ids travel side by side: unit is the placed enemy's serial, while record_id is
    // the number of its row, 500 here.
    EXPECT_EQ(record->unit, static_cast<gameid::UNIT_ID>(slime->serial));
    EXPECT_EQ(record->record_id, 500);
    EXPECT_EQ(record->record, slime->record);
    EXPECT_EQ(record->sides, slime->side.word());
    EXPECT_EQ(record->from, (tavrin::h_rect_t<std::int32_t>{3, 2, 4, 3}));
    EXPECT_EQ(record->to, slime->footprint);
    EXPECT_EQ(record->direction, 2);
    EXPECT_EQ(record->state, 1);
    EXPECT_EQ(record->cause, 5);
    EXPECT_EQ(record->first, 1);
    // The only derived field: not_first is the negation of first, so 1 gives 0 here and the
    // default 0 gives 1 in the next test.
    EXPECT_EQ(record->not_first, 0);
    EXPECT_EQ(record->wall, 9);
}

TEST_F(KnockbackRecord, AnUnsetHandleStaysEmptyAndAMovableUnitIsNoWall) {
    auto slime = battle_.enemy(4, 2, 500);
    // An empty handle and default values must still give a record. The slime is placed as in the
    // first test, so the change of wall from 9 to 0 comes from the values alone.
    const auto record = logic::make_knockback_record({}, *slime, {});
    EXPECT_TRUE(record->motion.expired());
    EXPECT_EQ(record->first, 0);
    EXPECT_EQ(record->not_first, 1);
    EXPECT_EQ(record->wall, 0);
}

}  // namespace battle_items_knockback
