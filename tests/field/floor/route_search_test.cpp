// Routes on the doorway graph: the room shortcut, passages closed for one
// search, the start and goal joined to their passages, ties and dead ends.

#include <gtest/gtest.h>

#include <vector>

#include "kit_floor_util.h"

namespace {

using floor_testing::kit_floor;
using tavrin::stratum::grid_no;
using route = std::vector<grid_no>;

// kTwoRooms: room 0 cells 11, 12, 21, 22; room 1 cells 17, 18, 27, 28; the
// corridor 13, 14, 15, 16 (doorways 13 and 16).
class TwoRooms : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kit_.build(floor_testing::kTwoRooms)); }
    route search(grid_no start, grid_no goal, const route& blocked = {}) {
        return kit_.floor.route_waypoints(start, goal, blocked);
    }
    kit_floor kit_;
};

TEST_F(TwoRooms, TwoCellsOfOneRoomGoStraightWhateverIsBlocked) {
    EXPECT_EQ(search(11, 22), (route{11, 22}));
    EXPECT_EQ(search(11, 22, {11, 22, 14}), (route{11, 22}));
    EXPECT_EQ(search(12, 12), (route{12, 12}));
}

TEST_F(TwoRooms, RoomToRoomGoesThroughBothDoorways) {
    EXPECT_EQ(search(11, 17), (route{11, 13, 16, 17}));
    EXPECT_EQ(search(28, 21), (route{28, 16, 13, 21}));
    // The forms the unit rules read.
    const tavrin::stratum::route_result_t between =
        tavrin::stratum::route_between(kit_.floor, 11, 17, {});
    EXPECT_TRUE(between.found);
    EXPECT_EQ(between.cells, (route{11, 13, 16, 17}));
    EXPECT_FALSE(between.reversed);
    EXPECT_EQ(tavrin::stratum::route_cells(kit_.floor, 11, 17, {}).cells, between.cells);
    EXPECT_FALSE(tavrin::stratum::route_cells(kit_.floor, 11, 0, {}).found);
}

TEST_F(TwoRooms, OnePassageCellIsItsOwnRoute) {
    EXPECT_EQ(search(14, 14), (route{14}));
}

TEST_F(TwoRooms, ABlockedPassageCellClosesThePassageForThatSearchOnly) {
    EXPECT_EQ(search(11, 17, {15}), route{});
    EXPECT_EQ(search(11, 17), (route{11, 13, 16, 17}));
    // The floor's own graph is untouched.
    EXPECT_EQ(kit_.impl().doorway_graph().size(), 2u);
}

TEST_F(TwoRooms, AStartOnTheBlockedPassageStillLeavesByItsEnds) {
    EXPECT_EQ(search(14, 17, {15}), (route{14, 16, 17}));
    EXPECT_EQ(search(14, 17, {14}), (route{14, 16, 17}));
    EXPECT_EQ(search(15, 11, {15}), (route{15, 13, 11}));
}

TEST_F(TwoRooms, AClosedOffDoorwayIsJoinedAgainAsStartOrGoal) {
    // Closing the passage leaves doorways 13 and 16 without edges; as start
    // or goal they join their passage's ends again.
    EXPECT_EQ(search(13, 17, {15}), (route{13, 16, 17}));
    EXPECT_EQ(search(17, 13, {15}), (route{17, 16, 13}));
}

TEST_F(TwoRooms, AGoalOutsideEveryRoomAndPassageIsUnreachable) {
    EXPECT_EQ(search(11, 0), route{});   // a wall
    EXPECT_EQ(search(11, -1), route{});  // no cell
    EXPECT_EQ(search(-1, 17), route{});
}

TEST(RouteSearch, OfTwoEqualRoutesTheFirstFoundStays) {
    // kTwoWays: rooms at 25 and 30; the corridor above (cells 9 to 14 and
    // the doorways 17 and 22) and the one below (41 to 46, doorways 33 and
    // 38) are 8 cells each: 1 + 8 + 1 either way.
    kit_floor kit;
    ASSERT_TRUE(kit.build(floor_testing::kTwoWays));
    EXPECT_EQ(kit.floor.route_waypoints(25, 30, {}), (route{25, 17, 22, 30}));
    EXPECT_EQ(kit.floor.route_waypoints(25, 30, {10}), (route{25, 33, 38, 30}));
    EXPECT_EQ(kit.floor.route_waypoints(25, 30, {10, 42}), route{});
}

TEST(RouteSearch, ADeadEndIsReachedThroughItsOneDoorway) {
    // kDeadEnd: room cells 8, 9, 15, 16; the corridor 10, 11, 12.
    kit_floor kit;
    ASSERT_TRUE(kit.build(floor_testing::kDeadEnd));
    EXPECT_EQ(kit.floor.route_waypoints(8, 12, {}), (route{8, 10, 12}));
    EXPECT_EQ(kit.floor.route_waypoints(12, 16, {}), (route{12, 10, 16}));
}

TEST(RouteSearch, WithoutAFloorThereIsNoRoute) {
    tavrin::stratum::floor_t floor;
    EXPECT_EQ(floor.route_waypoints(1, 2, {}), route{});
    EXPECT_FALSE(tavrin::stratum::route_between(floor, 1, 2, {}).found);
}

}  // namespace
