// The occupancy test of a footprint: open floor, units by mode, floor
// objects, flagged units and the room gate, on the kit's two-room floor.

#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "tlib/info_tables.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
using cell_t = tavrin::horizontal_t<std::int32_t>;

constexpr std::int32_t plain_id = 500;
constexpr std::int32_t flagged_id = 501;
constexpr std::int32_t passer_id = 600;
constexpr std::int32_t trap_id = 0x01000001;

class Occupancy : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = 10},
                       {.id = plain_id},
                       {.id = flagged_id, .flags_70 = 0x02},
                       {.id = passer_id, .flags_73 = 0x80},
                       {.id = trap_id, .kind = 3}});
    }
    bool occupy(cell_t cell, std::int32_t mover, std::int32_t size, std::int32_t mode,
                bool gate = false) {
        return logic::can_occupy(battle_.system(), cell, mover, size, mode, gate);
    }
    void put_object(cell_t cell) {
        unit::lower_init_record_t init;
        init.system = &battle_.system();
        init.serial = battle_.system().take_serial();
        init.record = tavrin::info::find_unitinf(trap_id);
        init.x = cell.x;
        init.y = cell.y;
        battle_.system().lowers->add(tavrin::battle::make_lower(init));
    }

    battle_kit::floor_battle_t battle_;
};

TEST_F(Occupancy, OpenFloorIsEveryCellOfTheRectangleOnTheFloorWithItsFloorByte) {
    struct case_t {
        tavrin::h_rect_t<std::int32_t> rect;
        bool open;
    };
    const case_t cases[] = {
        {{1, 1, 2, 2}, true},     // a room cell
        {{1, 1, 4, 4}, true},     // the room's 3 x 3 corner
        {{4, 1, 6, 3}, false},    // the doorway row and the wall below it
        {{0, 0, 1, 1}, false},    // a wall
        {{-1, 1, 1, 2}, false},   // off the floor on the left
        {{12, 1, 14, 2}, false},  // the right wall
        {{13, 1, 15, 2}, false},  // off the floor on the right
        {{3, 3, 3, 5}, true},     // no cells
    };
    const auto* grid = battle_.system().floor->implementation();
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::footprint_open(grid, c.rect), c.open)
            << c.rect.x0 << "," << c.rect.y0 << " " << c.rect.x1 << "," << c.rect.y1;
    }
    EXPECT_FALSE(logic::footprint_open(nullptr, {1, 1, 2, 2}));
    EXPECT_TRUE(logic::footprint_open(nullptr, {1, 1, 1, 1}));
}

TEST_F(Occupancy, ModeOneIsBlockedByAnyUnitAndPassesFlaggedOnesOnlyForAPasser) {
    battle_.enemy(2, 2, plain_id);
    battle_.enemy(10, 2, flagged_id);
    struct case_t {
        cell_t cell;
        std::int32_t mover;
        std::int32_t size;
        bool mode_1;
        bool mode_0;
    };
    const case_t cases[] = {
        {{2, 2}, plain_id, 1, false, true},    // on the plain unit
        {{1, 1}, plain_id, 2, false, true},    // a 2 x 2 footprint over it
        {{3, 3}, plain_id, 1, true, true},     // beside it
        {{10, 2}, plain_id, 1, false, true},   // on the flagged unit
        {{10, 2}, passer_id, 1, true, true},   // a passer stands on it
        {{2, 2}, passer_id, 1, false, true},   // but not on a plain unit
        {{10, 2}, 777, 1, false, true},        // a mover without a record
        {{5, 2}, passer_id, 1, false, false},  // a wall
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell.x << "," << c.cell.y << " " << c.mover);
        EXPECT_EQ(occupy(c.cell, c.mover, c.size, logic::occupy_units), c.mode_1);
        EXPECT_EQ(occupy(c.cell, c.mover, c.size, logic::occupy_floor_only), c.mode_0);
        EXPECT_EQ(occupy(c.cell, c.mover, c.size, 2), c.mode_0);
        EXPECT_EQ(occupy(c.cell, c.mover, c.size, 13), c.mode_0);
    }
}

TEST_F(Occupancy, ObjectModesAreBlockedByFloorObjectsAndFlaggedUnitsOnly) {
    battle_.enemy(2, 2, plain_id);
    battle_.enemy(10, 2, flagged_id);
    put_object({3, 1});
    for (const std::int32_t mode : {3, 5, 12}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(occupy({2, 2}, passer_id, 1, mode));    // a plain unit does not block
        EXPECT_FALSE(occupy({10, 2}, passer_id, 1, mode));  // a flagged one does, passer or not
        EXPECT_FALSE(occupy({3, 1}, passer_id, 1, mode));   // the floor object
        EXPECT_FALSE(occupy({2, 1}, passer_id, 2, mode));   // a footprint over it
        EXPECT_TRUE(occupy({1, 1}, passer_id, 1, mode));
    }
    // A predicate picks the objects that count.
    const std::function<bool(unit::lower_t&)> none = [](unit::lower_t&) { return false; };
    EXPECT_TRUE(logic::can_occupy(battle_.system(), {3, 1}, passer_id, 1, 3, false, &none));
    const std::function<bool(unit::lower_t&)> all = [](unit::lower_t&) { return true; };
    EXPECT_FALSE(logic::can_occupy(battle_.system(), {3, 1}, passer_id, 1, 3, false, &all));
}

TEST_F(Occupancy, TheGateRefusesCorridorCellsBesideARoomAndRoomCellsBesideItsDoorways) {
    struct case_t {
        cell_t cell;
        bool passes;
    };
    const case_t cases[] = {
        {{5, 1}, false},                   // the doorway: a corridor cell beside room cell (4, 1)
        {{6, 1}, true},                    // a corridor cell with no room around it
        {{7, 1}, true},  {{8, 1}, false},  // the other doorway, beside room cell (9, 1)
        {{4, 1}, false},                   // a room cell beside its doorway (5, 1)
        {{4, 2}, true},                    // two steps from it (taxicab)
        {{3, 1}, true},  {{9, 1}, false},  // the other room's cell beside (8, 1)
        {{9, 2}, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell.x << "," << c.cell.y);
        EXPECT_EQ(occupy(c.cell, plain_id, 1, 0, true), c.passes);
        EXPECT_TRUE(occupy(c.cell, plain_id, 1, 0, false));
    }
}

TEST_F(Occupancy, TheLandingTestOfAUnitAsksForItsRecord) {
    battle_.enemy(10, 2, flagged_id);
    const auto mover = battle_.enemy(2, 2, plain_id);
    const auto test = logic::stand_test_of(battle_.system(), *mover);
    EXPECT_TRUE(test({3, 3}));
    EXPECT_FALSE(test({5, 2}));
    // Kind 0: the floor alone; units do not count.
    EXPECT_TRUE(test({10, 2}));
    // The free-cell searches' form takes the query's fields.
    const logic::placement_query_t query{0, logic::occupy_units, 1, plain_id, &battle_.system()};
    EXPECT_FALSE(logic::can_occupy_query({10, 2}, query));
    EXPECT_TRUE(logic::can_occupy_query({3, 3}, query));
}

}  // namespace
