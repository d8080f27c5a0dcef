// Placing through the actors port: a cell with an unset coordinate or a
// NaN height changes nothing, a fractional point remembers the cell it
// rounds to (ties to even), and the two-actor placing counts its calls.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "cb_world.h"
#include "field/floor/grid.h"

namespace actor_cb_place_test {

using namespace actor_cb_testing;

// The cast keeps the bit pattern, so this is the lowest 32-bit value, -2147483648. It stands for
// an unset coordinate both as an input and as an expected result.
constexpr std::int32_t kUnset = static_cast<std::int32_t>(0x80000000u);
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ActorCallbackPlace, AnUnsetXNeitherMovesTheActorNorChangesItsCell) {
    CbWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    const D3DXVECTOR3 start = actor->base_position;
    // One unset coordinate is enough: y is a valid 2 and the height is a valid 1, yet the whole
    // placing must be dropped.
    w.Run(w.port().place_actor_at_height(1, {kUnset, 2}, 1.0f));
    // The point form takes NaN where the cell form takes kUnset. The checks follow both calls, so
    // a move by either would show.
    w.Run(w.port().place_actor_at_point(1, {kNaN, 2.0f}, 1.0f));
    EXPECT_EQ(actor->base_position, start);
    EXPECT_EQ(actor->marker.cell, (grid_cell_t{3, 4}));
}

TEST(ActorCallbackPlace, AtHeightPlacesOnTheCellAndANaNHeightIsTheFloor) {
    CbWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    const D3DXVECTOR3 cell = tavrin::stratum::cell_position({5, 2});
    w.Run(w.port().place_actor_at_height(1, {5, 2}, 2.5f));
    EXPECT_EQ(actor->base_position, (D3DXVECTOR3{cell.x, 2.5f, cell.z}));
    EXPECT_EQ(actor->marker.cell, (grid_cell_t{5, 2}));
    // A NaN height is read as 0 and the move still happens, which is why the target is a new cell:
    // from {5, 2} to {6, 2} the expected x changes too.
    w.Run(w.port().place_actor_at_height(1, {6, 2}, kNaN));
    const D3DXVECTOR3 next = tavrin::stratum::cell_position({6, 2});
    EXPECT_EQ(actor->base_position, (D3DXVECTOR3{next.x, 0.0f, next.z}));
}

TEST(ActorCallbackPlace, AHeightOfNaNLeavesTheActorWhereItIs) {
    CbWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    const D3DXVECTOR3 start = actor->base_position;
    // Unlike place_actor_at_height, this call does not turn NaN into 0. The later call with 4
    // shows that a valid height replaces y and keeps x and z.
    w.Run(w.port().actor_height(1, kNaN));
    EXPECT_EQ(actor->base_position, start);
    w.Run(w.port().actor_height(1, 4.0f));
    EXPECT_EQ(actor->base_position, (D3DXVECTOR3{start.x, 4.0f, start.z}));
}

struct rounding_case_t {
    floor_point_t point;
    grid_cell_t cell;
};

std::ostream& operator<<(std::ostream& out, const rounding_case_t& c) {
    return out << "(" << c.point.x << ", " << c.point.y << ") -> (" << c.cell.x << ", " << c.cell.y
               << ")";
}

// A tie goes to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and -1.5 gives -2. Each
// coordinate is converted by itself, so an infinite x leaves a y of 1 usable.
TEST(ActorCallbackPlace, APointRemembersTheCellItRoundsToTiesToEven) {
    const rounding_case_t cases[] = {
        {{2.5f, 3.5f}, {2, 4}},
        {{2.49f, 3.51f}, {2, 4}},
        {{-0.5f, -1.5f}, {0, -2}},
        {{4.0f, 0.5f}, {4, 0}},
        // Mended: out of the 32-bit range, or infinite: unset, never an
        // undefined conversion.
        {{3.0e9f, -3.0e9f}, {kUnset, kUnset}},
        {{std::numeric_limits<float>::infinity(), 1.0f}, {kUnset, 1}},
    };
    for (const rounding_case_t& c : cases)
        EXPECT_EQ(actor_cb::rounded_cell(c.point), c.cell) << c;

    CbWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    // The marker gets the rounded cell {2, 4}, while the position comes from the unrounded point,
    // so the figure need not stand at the cell's own position.
    w.Run(w.port().place_actor_at_point(1, {2.5f, 3.5f}, 1.5f));
    EXPECT_EQ(actor->marker.cell, (grid_cell_t{2, 4}));
    const D3DXVECTOR3 p = tavrin::stratum::point_position({2.5f, 3.5f});
    EXPECT_EQ(actor->base_position, (D3DXVECTOR3{p.x, 1.5f, p.z}));
}

// The list names unit 3 before 1 and 2, yet unit 1 takes the first count, 2 the second and 3 the
// third. The count therefore does not follow the order of the list.
TEST(ActorCallbackPlace, TwoActorFromZeroPutsThePuppetThenTheDrawnPositionThenNothing) {
    CbWorld w;
    const auto first = w.Add(1, 1, {3, 4});
    const auto second = w.Add(2, 2, {5, 4});
    const auto third = w.Add(3, 1, {7, 4});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    const D3DXVECTOR3 second_base = second->base_position;
    // This pointer reads the puppet's live position, so the values before the call have to be
    // copied into third_before.
    const float* third_drawn = third->puppet->implement().position;
    const D3DXVECTOR3 third_before{third_drawn[0], third_drawn[1], third_drawn[2]};
    // A unit without an actor is not counted.
    w.Run(w.port().two_actor({9, 3, 1, 2}, 0, {6.0f, 1.0f}));
    // The first call: the figure beside the point.
    ASSERT_EQ(first->later_calls.count("place_puppet"), 1u);
    EXPECT_EQ(first->later_calls["place_puppet"].count, 1);
    EXPECT_EQ(first->later_calls["place_puppet"].values, "true, (6, 1)");
    // The second: the puppet's drawn position at the point, height 0; the
    // base position stays.
    const D3DXVECTOR3 p = tavrin::stratum::point_position({6.0f, 1.0f});
    const float* drawn = second->puppet->implement().position;
    EXPECT_EQ((D3DXVECTOR3{drawn[0], drawn[1], drawn[2]}), (D3DXVECTOR3{p.x, 0.0f, p.z}));
    EXPECT_EQ(second->base_position, second_base);
    EXPECT_EQ(second->later_calls.count("place_puppet"), 0u);
    // The third: nothing.
    EXPECT_EQ((D3DXVECTOR3{third_drawn[0], third_drawn[1], third_drawn[2]}), third_before);
    EXPECT_TRUE(third->later_calls.empty());
}

// A start of 1 skips the place_puppet step: the first actor found is already treated as the second
// one.
TEST(ActorCallbackPlace, TwoActorFromOneStartsAtTheDrawnPosition) {
    CbWorld w;
    const auto first = w.Add(1, 1, {3, 4});
    ASSERT_NE(first, nullptr);
    w.Run(w.port().two_actor({1}, 1, {2.0f, 2.0f}));
    EXPECT_EQ(first->later_calls.count("place_puppet"), 0u);
    const D3DXVECTOR3 p = tavrin::stratum::point_position({2.0f, 2.0f});
    EXPECT_EQ(first->puppet->implement().position[0], p.x);
    // From the top of the range the counter never reaches 1 or 2.
    const auto other = w.Add(2, 1, {3, 4});
    // Copied as a value before the call, because the array element itself could change.
    const float x = other->puppet->implement().position[0];
    // Adding 1 to this largest 32-bit value would overflow. The expected outcome is that the actor
    // is neither moved nor given a place_puppet call.
    w.Run(w.port().two_actor({2}, std::numeric_limits<std::int32_t>::max(), {2.0f, 2.0f}));
    EXPECT_EQ(other->puppet->implement().position[0], x);
    EXPECT_TRUE(other->later_calls.empty());
}

}  // namespace actor_cb_place_test
