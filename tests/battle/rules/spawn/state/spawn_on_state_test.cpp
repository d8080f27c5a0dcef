// Spawning on the battle's state alone: no battle system, no facade and no
// actor making port. The units are made and registered as in a battle;
// nothing is presented, so every chain answered is null.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "battle/kit/state/state_board.h"
#include "battle/rules/spawn/actor_making_port.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace unit = tavrin::battle::unit;
using cell_t = tavrin::horizontal_t<std::int32_t>;

// Checks that the battle state can spawn units by itself. The fixture pairs one unit row of id 500
// with a board of its own; spawn hands the row to board_.state and gets back a unit and a chain,
// which the tests compare with the state's unit map and unit stack. The last test asks the same
// board for cells and a floor object and gets none.
class SpawnOnState : public testing::Test {
protected:
    tavrin::battle::spawned_unit_t spawn(cell_t cell, bool stacked, bool no_actor,
                                         const std::shared_ptr<void>& hold) {
        // Direction 2 and level 6 are fixed here; a test reads them back as dir and level().
        return board_.state.spawn_unit(&row_, cell, 2, 0, 6, stacked, false, no_actor, hold, 0, 0);
    }

    tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 500});
    battle_kit::state_board_t board_;
};

TEST_F(SpawnOnState, TheRulesLinkNoActorMaking) {
    EXPECT_EQ(tavrin::battle::actor_making(), nullptr);
}

TEST_F(SpawnOnState, AUnitIsMadeAndRegisteredWithoutAnyActor) {
    const auto held = std::make_shared<std::int32_t>(0);
    const auto made = spawn({2, 3}, false, false, held);
    ASSERT_NE(made.unit, nullptr);
    EXPECT_EQ(made.chain, nullptr);
    // The map is keyed by the unit's serial and holds the very unit the caller gets.
    EXPECT_EQ(board_.state.units.at(made.unit->serial), made.unit);
    EXPECT_EQ(made.unit->battle_state, &board_.state);
    EXPECT_EQ(made.unit->system, &board_.state);
    EXPECT_EQ(made.unit->system->mode(), nullptr) << "a battle of its state alone has no mode";
    EXPECT_EQ(made.unit->x, 2);
    EXPECT_EQ(made.unit->y, 3);
    EXPECT_EQ(made.unit->dir, 2);
    EXPECT_EQ(made.unit->side.foe, 0x01);
    EXPECT_EQ(made.unit->level(), 6);
    // Only the held token's own owner holds it: no hide kept a copy.
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(SpawnOnState, StackedUnitsGoOntoTheStackInOrderAndTheSerialsRise) {
    const auto first = spawn({1, 1}, true, true, nullptr);
    // The plain unit comes between two stacked ones: serials rise over all three, while the stack
    // takes the stacked ones alone.
    const auto plain = spawn({2, 1}, false, true, nullptr);
    const auto second = spawn({3, 1}, true, true, nullptr);
    ASSERT_NE(first.unit, nullptr);
    ASSERT_NE(plain.unit, nullptr);
    ASSERT_NE(second.unit, nullptr);
    EXPECT_LT(first.unit->serial, plain.unit->serial);
    EXPECT_LT(plain.unit->serial, second.unit->serial);
    ASSERT_EQ(board_.state.unit_stack.size(), 2u);
    // A stack entry must be locked before use; it would give null once its unit were gone.
    EXPECT_EQ(board_.state.unit_stack[0].lock(), first.unit);
    EXPECT_EQ(board_.state.unit_stack[1].lock(), second.unit);
}

TEST_F(SpawnOnState, NothingIsPlacedWithoutAFloor) {
    EXPECT_TRUE(board_.state.list_floor_cells(false, false, false, true, false).empty());
    EXPECT_TRUE(board_.state.placement_candidates(0, false, 0, true, nullptr).empty());
    EXPECT_EQ(board_.state.add_floor_object(&row_, {1, 1}, 0, 0, nullptr, false).object, nullptr);
}

}  // namespace
