// Parking and relocation: where a parked unit comes back, when it turns,
// the removal of reserved floor objects and the orders of a fired
// relocation, on the 7 x 7 kit room.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "gamedata/sections/reserve.h"
#include "relocate_board.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
using rect_t = tavrin::h_rect_t<std::int32_t>;

// A relocation reservation of `serial` with the return cell {x, y}.
struct relocation {
    relocation(std::uint32_t serial, std::int32_t x, std::int32_t y) {
        r.a = static_cast<std::int32_t>(serial);
        r.d = x;
        r.e = y;
    }
    operator const tavrin::data::reserve_t<3>&() const { return r; }
    tavrin::data::reserve_t<3> r;
};

class Parking : public relocate_board::Board {};

class ParkingCloset : public relocate_board::Board {
protected:
    ParkingCloset() : relocate_board::Board(relocate_board::closet) {}
};

struct place_case_t {
    const char* name;
    // The unit: parked or standing at `at`, with facing `dir`.
    bool parked;
    tavrin::horizontal_t<std::int32_t> at;
    std::int32_t dir;
    // The reservation's return cell and the rectangle (none when x1 == 0).
    tavrin::horizontal_t<std::int32_t> back;
    rect_t rect;
    // A blocking unit's cell, or none (x = 0).
    tavrin::horizontal_t<std::int32_t> blocker;
    // Expected.
    tavrin::horizontal_t<std::int32_t> cell;
    std::int32_t facing;
    bool moved;
    bool turned;
};

std::ostream& operator<<(std::ostream& os, const place_case_t& c) {
    return os << c.name;
}

// Directions: 0 = (0, -1), clockwise in 45-degree steps (2 = east, 4 =
// south, 6 = west). The spiral's position 1 is the cell in front of the
// facing.
const place_case_t place_cases[] = {
    // The return cell (3, 3) is free: the unit stands there, facing kept.
    {"free return cell", true, {0, 0}, 4, {3, 3}, {}, {0, 0}, {3, 3}, 4, true, false},
    // (3, 3) is taken: spiral position 1 facing south is (3, 4).
    {"taken return cell", true, {0, 0}, 4, {3, 3}, {}, {3, 3}, {3, 4}, 4, true, false},
    // Facing east the first spiral cell is (4, 3).
    {"taken return cell east", true, {0, 0}, 2, {3, 3}, {}, {3, 3}, {4, 3}, 2, true, false},
    // Not parked: never moves. The rectangle (5, 1) lies at dx = 2, dy = -2
    // from (3, 3): atan2(-2, 2) + pi/2 = pi/4, direction 1.
    {"standing unit turns", false, {3, 3}, 4, {6, 6}, {5, 1, 6, 2}, {0, 0}, {3, 3}, 1, false, true},
    // Straight above the rectangle's centre (3, 1) from (3, 5): dx = 0, the
    // facing 6 stays.
    {"dx zero keeps the facing",
     false,
     {3, 5},
     6,
     {6, 6},
     {3, 1, 4, 2},
     {0, 0},
     {3, 5},
     6,
     false,
     false},
    // Parked with a rectangle: the start is the rectangle's centre cell
    // (3 + 0 / 2, 1 + 5 / 2) = (3, 3), facing away from the return cell
    // (1, 3): east, 2. The rectangle's float centre (3, 3) is the unit's
    // own: dx = dy = 0 gives that facing, a turn from 0.
    {"parked toward a rectangle",
     true,
     {0, 0},
     0,
     {1, 3},
     {3, 1, 4, 6},
     {0, 0},
     {3, 3},
     2,
     true,
     true},
};

class PlaceUnit : public relocate_board::Board,
                  public ::testing::WithParamInterface<place_case_t> {};

TEST_P(PlaceUnit, PutsTheUnitWhereTheTableSays) {
    const place_case_t& c = GetParam();
    auto u = enemy(c.at.x, c.at.y, c.dir);
    if (c.parked) {
        park(*u);
    }
    if (c.blocker.x != 0) {
        enemy(c.blocker.x, c.blocker.y);
    }
    const std::optional<rect_t> rect =
        c.rect.x1 != 0 ? std::optional<rect_t>(c.rect) : std::nullopt;
    const logic::placement_t placed =
        logic::place_unit(relocation(u->serial, c.back.x, c.back.y), system(), *u, rect);
    EXPECT_EQ(u->footprint, (rect_t{c.cell.x, c.cell.y, c.cell.x + 1, c.cell.y + 1}));
    EXPECT_EQ(u->dir, c.facing);
    EXPECT_EQ(placed.moved, c.moved);
    EXPECT_EQ(placed.turned, c.turned);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceUnit, ::testing::ValuesIn(place_cases));

TEST_F(ParkingCloset, AUnitWithoutAnyFreeSpiralCellLandsOnItsReturnCellAnyway) {
    // (2, 1) is the closet's one open cell, held by a blocker; every
    // spiral cell around it is wall.
    enemy(2, 1);
    auto u = enemy(2, 1);
    park(*u);
    const logic::placement_t placed =
        logic::place_unit(relocation(u->serial, 2, 1), system(), *u, std::nullopt);
    EXPECT_TRUE(placed.moved);
    EXPECT_EQ(u->footprint, (rect_t{2, 1, 3, 2}));
}

TEST_F(Parking, AnUnknownSerialPlacesNothing) {
    const logic::reserved_placement_t placed =
        logic::place_reserved_unit(relocation(9999, 3, 3), system(), std::nullopt);
    EXPECT_EQ(placed.unit, nullptr);
    EXPECT_FALSE(placed.moved);
}

TEST_F(Parking, ReturnCellFreeWantsOpenFloorAndNoUnit) {
    auto u = enemy(2, 2);
    EXPECT_TRUE(logic::return_cell_free(system(), *u, {3, 3}));
    EXPECT_FALSE(logic::return_cell_free(system(), *u, {2, 2}));
    EXPECT_FALSE(logic::return_cell_free(system(), *u, {0, 3}));
}

class FloorObjectRemoval : public relocate_board::Board {
protected:
    std::uint32_t put(std::int32_t id, std::int32_t x, std::int32_t y) {
        return system()
            .add_floor_object(tavrin::info::find_unitinf(id), {x, y}, 0, 0, nullptr, false)
            .object->serial;
    }
};

TEST_F(FloorObjectRemoval, RemovesTheRecordsObjectsAndStepsTheRevisionOverZero) {
    const std::uint32_t first = put(relocate_board::object_id, 2, 2);
    const std::uint32_t kept = put(relocate_board::other_object_id, 3, 3);
    const std::uint32_t second = put(relocate_board::object_id, 4, 4);
    system().lowers->set_change_counter_for_testing(0xFFFFFFFFu);
    const logic::removed_objects_t removed =
        logic::remove_floor_objects_of(system(), relocate_board::object_id);
    EXPECT_TRUE(removed.removed);
    EXPECT_EQ(removed.serials, (std::vector<std::uint32_t>{first, second}));
    // -1 + 1 is 0, which the counter skips.
    EXPECT_EQ(system().lowers->change_counter(), 1u);
    ASSERT_EQ(system().lowers->entries().size(), 1u);
    EXPECT_EQ(system().lowers->entries()[0].object->serial, kept);
}

TEST_F(FloorObjectRemoval, NoMatchingObjectKeepsTheCounterAndAppendsNothing) {
    put(relocate_board::other_object_id, 3, 3);
    system().lowers->set_change_counter_for_testing(41);
    tavrin::data::reserve_t<2> r;
    r.d = relocate_board::object_id;
    act::order_list_t orders;
    logic::emit_del_unit_actors(r, orders, system(), {});
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(system().lowers->change_counter(), 41u);
}

TEST_F(FloorObjectRemoval, EachRemovedObjectGetsADelUnitActorKeyedToALiveSource) {
    const std::uint32_t first = put(relocate_board::object_id, 2, 2);
    const std::uint32_t second = put(relocate_board::object_id, 5, 5);
    auto source = enemy(1, 1);
    tavrin::data::reserve_t<2> r;
    r.d = relocate_board::object_id;
    act::order_list_t orders;
    logic::emit_del_unit_actors(r, orders, system(), source);
    const std::string k = std::to_string(source->serial);
    EXPECT_EQ(dump(orders), (std::vector<std::string>{
                                "del_unit_actor_t key=" + k + " keys=[] A=0 B=1 mode=0 target=" +
                                    std::to_string(first) + " fade_time=0",
                                "del_unit_actor_t key=" + k + " keys=[] A=0 B=1 mode=0 target=" +
                                    std::to_string(second) + " fade_time=0"}));
}

TEST_F(FloorObjectRemoval, AGoneSourceGivesKeyZero) {
    const std::uint32_t only = put(relocate_board::object_id, 2, 2);
    std::weak_ptr<tavrin::battle::unit::unit_t> gone;
    {
        auto source = enemy(1, 1);
        gone = source;
        system().units.erase(source->serial);
    }
    ASSERT_TRUE(gone.expired());
    tavrin::data::reserve_t<2> r;
    r.d = relocate_board::object_id;
    act::order_list_t orders;
    logic::emit_del_unit_actors(r, orders, system(), gone);
    EXPECT_EQ(dump(orders), (std::vector<std::string>{"del_unit_actor_t key=0 keys=[] A=0 B=1 "
                                                      "mode=0 target=" +
                                                      std::to_string(only) + " fade_time=0"}));
}

TEST_F(Parking, ARelocationOfTheSecondUnitItselfThatMovedAppendsOneMove) {
    auto u = enemy(0, 0, 4);
    park(*u);
    auto viewer = enemy(1, 1);
    act::order_list_t orders;
    logic::emit_relocation(relocation(u->serial, 3, 3), orders, system(), u.get(), viewer);
    EXPECT_EQ(
        dump(orders),
        (std::vector<std::string>{"imm_move_t key=" + std::to_string(viewer->serial) +
                                  " keys=[] A=0 B=1 mode=1 unit=" + std::to_string(u->serial) +
                                  " cell_x=3 cell_y=3 direction=4"}));
}

TEST_F(Parking, ARelocationThatMovedNothingStillMovesTheSecondUnit) {
    // The reservation's unit stands (not parked): it neither moves nor
    // turns. The second unit, parked, comes back around the return cell,
    // which the first unit holds: spiral position 1 facing south, (3, 4).
    auto u = enemy(3, 3, 4);
    auto second = enemy(0, 0, 4);
    park(*second);
    act::order_list_t orders;
    logic::emit_relocation(relocation(u->serial, 3, 3), orders, system(), second.get(), {});
    EXPECT_EQ(dump(orders),
              (std::vector<std::string>{
                  "imm_move_t key=0 keys=[] A=0 B=1 mode=1 unit=" + std::to_string(second->serial) +
                  " cell_x=3 cell_y=4 direction=4"}));
}

TEST_F(Parking, TheSameUnitThatDidNotMoveGetsItsMoveAsTheSecondUnit) {
    auto u = enemy(3, 3, 4);
    act::order_list_t orders;
    logic::emit_relocation(relocation(u->serial, 3, 3), orders, system(), u.get(), {});
    EXPECT_EQ(
        dump(orders),
        (std::vector<std::string>{"imm_move_t key=0 keys=[] A=0 B=1 mode=1 unit=" +
                                  std::to_string(u->serial) + " cell_x=3 cell_y=3 direction=4"}));
}

}  // namespace
