// The free-cell searches over sets of free cells. Spiral positions around
// the start cell (10, 10) for facing 0, worked out by hand:
//   0 (10, 10)  1 (10, 9)  2 (11, 10)  3 (9, 10)  4 (10, 11)
//   5 (11, 9)   6 (9, 11)  7 (9, 9)    8 (11, 11)
//   ring 2: 9 (10, 8)  10 (11, 8)  11 (12, 8)  12 (12, 9)  13 (12, 10) ...
//   199, the last tried: ring 7's 31st cell, (8, 17).

#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/printers.h"
#include "battle/rules/shared/free_cells.h"

namespace tavrin::battle::logic {
// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// free_cell_t. A failed comparison then shows the cell and the found flag.
inline void PrintTo(const free_cell_t& r, std::ostream* out) {
    *out << "{(" << r.cell.x << ", " << r.cell.y << "), " << (r.found ? "found" : "not found")
         << "}";
}
}  // namespace tavrin::battle::logic

namespace battle_geometry_free_cells_test {

namespace {

namespace logic = tavrin::battle::logic;
using cell_t = tavrin::horizontal_t<std::int32_t>;
using logic::free_cell_t;

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr cell_t start{10, 10};

// A placement test over a set of free cells that records every cell it is
// asked about and every query it is handed.
struct free_set_t {
    // Held as coordinate pairs because std::set needs an ordering, which std::pair brings with it.
    std::set<std::pair<std::int32_t, std::int32_t>> free;
    // In the order asked, refused cells and repeats included, so a test can check both the path of
    // a search and where it stopped.
    std::vector<cell_t> tried;
    // Addresses only, kept for an identity check.
    std::vector<const logic::placement_query_t*> queries;

    // The cell is recorded before the answer is known, so the cell that ends a search is the last
    // entry in tried.
    bool operator()(cell_t cell, const logic::placement_query_t& query) {
        tried.push_back(cell);
        queries.push_back(&query);
        return free.contains({cell.x, cell.y});
    }
};

class FreeCells : public testing::Test {
protected:
    // Adds to the cells already free and clears nothing. A test that needs a fresh floor assigns a
    // new free_set_t first, which also drops the recorded cells and queries.
    free_set_t& with_free(std::initializer_list<cell_t> cells) {
        for (const cell_t c : cells) {
            set_.free.insert({c.x, c.y});
        }
        return set_;
    }
    // Compares addresses, not contents: a search must pass on the caller's own query object, so
    // even an equal copy fails. Clearing tried leaves queries alone, so one call can cover several
    // searches.
    void expect_query_handed_on() const {
        for (const logic::placement_query_t* q : set_.queries) {
            EXPECT_EQ(q, &query_);
        }
    }

    logic::placement_query_t query_{.gate = 1, .kind = 3, .size = 2, .unit_id = 0x123};
    free_set_t set_;
};

// Squared distances to (10, 13): (11, 10) and (9, 10) both give 1 + 9 = 10, (11, 9) gives 1 + 16 =
// 17. Position 2 beats position 3 in the tie. All eight neighbours are tried, since a later one
// could still be nearer.
TEST_F(FreeCells, EqualNeighboursGiveTheLowerSpiralPosition) {
    const cell_t target{10, 13};
    with_free({{11, 10}, {9, 10}, {11, 9}});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 1, &target, set_),
              (free_cell_t{{11, 10}, true}));
    EXPECT_EQ(set_.tried.size(), 8u);
    expect_query_handed_on();
}

// Squared distances to (8, 11): (9, 10) gives 2, (11, 10) gives 10, (11, 9) gives 13, so position
// 3 wins over the earlier position 2.
TEST_F(FreeCells, TheNeighbourNearestTheTargetWins) {
    const cell_t target{8, 11};
    with_free({{11, 10}, {9, 10}, {11, 9}});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 1, &target, set_),
              (free_cell_t{{9, 10}, true}));
}

// Beyond the neighbours the target no longer counts: (12, 10) is nearer to it (13 against 29), yet
// (12, 8) wins as position 11 before 13. The free start cell is passed over because the search
// begins at index 1.
TEST_F(FreeCells, WithoutAFreeNeighbourTheRingsFollowWithoutRetrying) {
    const cell_t target{10, 13};
    with_free({start, {12, 8}, {12, 10}});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 1, &target, set_),
              (free_cell_t{{12, 8}, true}));
    const std::vector<cell_t> expected = {{10, 9}, {11, 10}, {9, 10}, {10, 11}, {11, 9}, {9, 11},
                                          {9, 9},  {11, 11}, {10, 8}, {11, 8},  {12, 8}};
    EXPECT_EQ(set_.tried, expected);
}

TEST_F(FreeCells, StartIndexOneWithoutTargetNeverTriesTheStartCell) {
    with_free({start, {10, 11}});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 1, nullptr, set_),
              (free_cell_t{{10, 11}, true}));
    const std::vector<cell_t> expected = {{10, 9}, {11, 10}, {9, 10}, {10, 11}};
    EXPECT_EQ(set_.tried, expected);
}

// The target cell is itself free but is position 1, below the start index, so it is never asked
// about.
TEST_F(FreeCells, StartIndexNineIgnoresTheTargetAndBeginsInRingTwo) {
    const cell_t target{10, 9};
    with_free({{10, 9}, {12, 9}});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 9, &target, set_),
              (free_cell_t{{12, 9}, true}));
    const std::vector<cell_t> expected = {{10, 8}, {11, 8}, {12, 8}, {12, 9}};
    EXPECT_EQ(set_.tried, expected);
}

TEST_F(FreeCells, NothingFreeWithinTwoHundredPositionsGivesTheStartCell) {
    const cell_t target{10, 13};
    const cell_t last_tried{8, 17};
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 1, &target, set_),
              (free_cell_t{start, false}));
    // Positions 1 to 199. The assertion stops the test on a wrong count, so back() is not reached
    // on an empty list.
    ASSERT_EQ(set_.tried.size(), 199u);
    EXPECT_EQ(set_.tried.back(), last_tried);

    set_.tried.clear();
    EXPECT_EQ(logic::find_nearby_free_cell(start, 0, query_, set_), (free_cell_t{start, false}));
    // One more than above, because this search also tries position 0, the start cell.
    ASSERT_EQ(set_.tried.size(), 200u);
    EXPECT_EQ(set_.tried.front(), start);
    EXPECT_EQ(set_.tried.back(), last_tried);

    set_.tried.clear();
    EXPECT_EQ(logic::find_closest_free_cell(start, 0, query_, &target, set_),
              (free_cell_t{start, false}));
    EXPECT_EQ(set_.tried.size(), 200u);
    expect_query_handed_on();
}

// The start cell comes back although it is free and was never tested, so only the found flag tells
// this result from a real hit.
TEST_F(FreeCells, AStartIndexPastTheLastPositionTriesNothing) {
    with_free({start});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 200, nullptr, set_),
              (free_cell_t{start, false}));
    EXPECT_TRUE(set_.tried.empty());
}

// An unset target (0x80000000) counts as none: the first free position
// from the start index.
TEST_F(FreeCells, AnUnsetTargetCountsAsNone) {
    // One unset coordinate is enough. Read as a number, this x would make (9, 10) the nearer cell;
    // instead position 1 wins after a single try.
    const cell_t unset_x{int_min, 11};
    with_free({{10, 9}, {9, 10}});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 1, &unset_x, set_),
              (free_cell_t{{10, 9}, true}));
    EXPECT_EQ(set_.tried.size(), 1u);
}

// Squared distances to far targets exceed 32 bits; they are compared whole.
TEST_F(FreeCells, FarTargetsAreMeasuredWithoutWrapping) {
    // (11, 10) is one step nearer on both axes, so it must beat position 1.
    const cell_t far_down_right{int_max, int_max};
    with_free({{10, 9}, {11, 10}});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 1, &far_down_right, set_),
              (free_cell_t{{11, 10}, true}));

    // One above int_min, which would count as unset. From (9, 9) each axis differs by 2^31 + 8, so
    // the sum of squares passes 2^63 and does not fit a signed 64-bit integer either. The cells
    // freed above stay free and must lose too.
    const cell_t far_up_left{int_min + 1, int_min + 1};
    with_free({{9, 10}, {9, 9}});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 1, &far_up_left, set_),
              (free_cell_t{{9, 9}, true}));
}

// To (12, 13), (11, 9) is 1 and 4 away: squared 17, Chebyshev 4. (9, 10) is 3 and 3 away: squared
// 18, Chebyshev 3. Each measure therefore picks a different cell.
TEST_F(FreeCells, ClosestMeasuresChebyshevWhereAdjacentMeasuresSquared) {
    const cell_t target{12, 13};
    with_free({{11, 9}, {9, 10}});
    EXPECT_EQ(logic::find_adjacent_free_cell(start, 0, query_, 0, &target, set_),
              (free_cell_t{{11, 9}, true}));
    EXPECT_EQ(logic::find_closest_free_cell(start, 0, query_, &target, set_),
              (free_cell_t{{9, 10}, true}));
}

// For the target (10, 13) the start cell is 3 away and (10, 11) is 2, so the start cell loses;
// with the target on the start cell it wins at distance 0. Without a target the first free
// position is taken, here position 0 after one try.
TEST_F(FreeCells, ClosestLetsTheStartCellTakePart) {
    with_free({start, {10, 11}});
    const cell_t below{10, 13};
    EXPECT_EQ(logic::find_closest_free_cell(start, 0, query_, &below, set_),
              (free_cell_t{{10, 11}, true}));
    const cell_t on_start = start;
    EXPECT_EQ(logic::find_closest_free_cell(start, 0, query_, &on_start, set_),
              (free_cell_t{start, true}));
    set_.tried.clear();
    EXPECT_EQ(logic::find_closest_free_cell(start, 0, query_, nullptr, set_),
              (free_cell_t{start, true}));
    EXPECT_EQ(set_.tried.size(), 1u);
}

// Both cells are at Chebyshev distance 2 from (12, 12), so position 2 beats position 4.
TEST_F(FreeCells, ClosestTiesKeepTheLowerPositionAndFallBackToTheRings) {
    const cell_t target{12, 12};
    with_free({{11, 10}, {10, 11}});
    EXPECT_EQ(logic::find_closest_free_cell(start, 0, query_, &target, set_),
              (free_cell_t{{11, 10}, true}));

    set_ = free_set_t{};
    with_free({{12, 8}});
    EXPECT_EQ(logic::find_closest_free_cell(start, 0, query_, &target, set_),
              (free_cell_t{{12, 8}, true}));
    // Positions 0 to 11, each tried once: the rings go on after the neighbours without repeating
    // them.
    EXPECT_EQ(set_.tried.size(), 12u);
}

TEST_F(FreeCells, NearbyTakesTheFirstFreePositionOfTheFacingsSpiral) {
    with_free({start});
    EXPECT_EQ(logic::find_nearby_free_cell(start, 0, query_, set_), (free_cell_t{start, true}));

    // The start cell must no longer be free, or it would win again as position 0.
    set_ = free_set_t{};
    with_free({{9, 9}, {12, 8}});
    EXPECT_EQ(logic::find_nearby_free_cell(start, 0, query_, set_), (free_cell_t{{9, 9}, true}));

    // Facing east, position 1 is the cell to the east.
    set_ = free_set_t{};
    with_free({{10, 9}, {11, 10}});
    EXPECT_EQ(logic::find_nearby_free_cell(start, 2, query_, set_), (free_cell_t{{11, 10}, true}));
    // Same free cells as the line before; only the facing differs, and with it which of the two is
    // position 1.
    EXPECT_EQ(logic::find_nearby_free_cell(start, 0, query_, set_), (free_cell_t{{10, 9}, true}));
    expect_query_handed_on();
}

}  // namespace

}  // namespace battle_geometry_free_cells_test
