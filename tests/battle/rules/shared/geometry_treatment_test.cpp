// Treatment scopes of special-state units: the stack of weak records in the
// battle's kept values, nesting and release, and the cells a unit adds.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "area_board.h"
#include "battle/rules/shared/treatment.h"
#include "battle/state/data/globals.h"

namespace {

namespace logic = tavrin::battle::logic;
using logic::IS_MEDDLING_UNIT;

TEST(GeometryTreatment, NoLiveRecordMeansTreatmentZero) {
    tavrin::battle::battle_globals_t globals;
    EXPECT_EQ(logic::current_treatment(globals).treatment, IS_MEDDLING_UNIT::unnoticed);
    EXPECT_TRUE(logic::current_treatment(globals).cells.empty());
    {
        const logic::treatment_ptr scope = logic::enter_treatment_3(globals);
        EXPECT_EQ(logic::current_treatment(globals).treatment, IS_MEDDLING_UNIT::as_any);
    }
    // The expired entry is dropped by the next walk.
    EXPECT_EQ(globals.kept.treatments.size(), 1u);
    EXPECT_EQ(logic::current_treatment(globals).treatment, IS_MEDDLING_UNIT::unnoticed);
    EXPECT_TRUE(globals.kept.treatments.empty());
}

TEST(GeometryTreatment, NestedScopesShareTreatmentThreeUntilACellRecordIsOnTop) {
    tavrin::battle::battle_globals_t globals;
    const logic::treatment_ptr outer = logic::enter_treatment_3(globals);
    const logic::treatment_ptr nested = logic::enter_treatment_3(globals);
    EXPECT_EQ(nested, outer);
    EXPECT_EQ(globals.kept.treatments.size(), 1u);

    const logic::treatment_ptr cells = logic::enter_cell_treatment(globals, {5, -1, 7});
    EXPECT_EQ(cells->treatment, IS_MEDDLING_UNIT::on_cells);
    EXPECT_EQ(cells->cells, (logic::treatment_cells_t{5, -1, 7}));
    EXPECT_EQ(&logic::current_treatment(globals), cells.get());

    // Inside the cell record a new treatment-3 record goes on top.
    logic::treatment_ptr inner = logic::enter_treatment_3(globals);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(globals.kept.treatments.size(), 3u);
    EXPECT_EQ(&logic::current_treatment(globals), inner.get());

    // Releasing the inner records restores the outer ones in turn.
    inner.reset();
    EXPECT_EQ(&logic::current_treatment(globals), cells.get());
    EXPECT_EQ(globals.kept.treatments.size(), 2u);
}

TEST(GeometryTreatment, ReleasingTheInnerCellScopeRestoresTheOuterRecord) {
    tavrin::battle::battle_globals_t globals;
    const logic::treatment_ptr outer = logic::enter_treatment_3(globals);
    {
        const logic::treatment_ptr inner = logic::enter_cell_treatment(globals, {});
        EXPECT_EQ(logic::current_treatment(globals).treatment, IS_MEDDLING_UNIT::on_cells);
    }
    EXPECT_EQ(&logic::current_treatment(globals), outer.get());
    // A treatment-3 request now reuses the outer record.
    EXPECT_EQ(logic::enter_treatment_3(globals), outer);
}

// A 2 x 2 unit at (3, 1) on the two-room floor (width 14) covers the cell
// indices 1 x 14 + 3 = 17, 18, then 2 x 14 + 3 = 31, 32.
TEST(GeometryTreatment, SpecialStateUnitsAddTheirCellsUnlessLocked) {
    area_board::board_t board(battle_kit::two_room_floor);
    auto unit = board.enemy(3, 1, area_board::large_id);
    logic::treatment_cells_t cells;
    logic::collect_special_cells({false, cells}, *unit);
    EXPECT_TRUE(cells.empty());
    logic::collect_special_cells({true, cells}, *unit);
    EXPECT_EQ(cells, (logic::treatment_cells_t{17, 18, 31, 32}));

    cells.clear();
    unit->special_state = true;
    logic::collect_special_cells({false, cells}, *unit);
    EXPECT_EQ(cells.size(), 4u);

    cells.clear();
    const std::shared_ptr<std::int32_t> lock = unit->lock();
    logic::collect_special_cells({false, cells}, *unit);
    EXPECT_TRUE(cells.empty());
    logic::collect_special_cells({true, cells}, *unit);
    EXPECT_EQ(cells.size(), 4u);
}

// Cells off the floor add -1: a unit at (13, 4) of the 14 x 5 floor with
// size 2 covers (13, 4) = 69 and three cells off it.
TEST(GeometryTreatment, CellsOffTheFloorAddMinusOne) {
    area_board::board_t board(battle_kit::two_room_floor);
    auto unit = board.enemy(13, 4, area_board::large_id);
    logic::treatment_cells_t cells;
    logic::collect_special_cells({true, cells}, *unit);
    EXPECT_EQ(cells, (logic::treatment_cells_t{69, -1, -1, -1}));
}

}  // namespace
