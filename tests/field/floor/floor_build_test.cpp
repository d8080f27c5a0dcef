// The floor holder's build and the data it derives: rooms, doorways, the
// passages walked between them and the doorway graph.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "field/floor/create_rogue_map.h"
#include "kit_floor_util.h"
#include "support/log_capture.h"

namespace {

using floor_testing::kit_floor;
using tavrin::stratum::cell_kind;
using tavrin::stratum::cell_rect_t;
using tavrin::stratum::edge_t;
using tavrin::stratum::grid_no;
using tavrin::stratum::passage_t;

// Copies the records out in the order of the map's keys and checks on the way that each key names
// the same rooms as its record. The checks are EXPECTs, so a mismatch fails the test but the whole
// list still comes back. The copies have their own cell vectors: a test that compares an edge's
// cell pointer must take the address from floor.passages(), not from this list.
std::vector<passage_t> passages_of(const tavrin::stratum::implement_t& floor) {
    std::vector<passage_t> list;
    for (const auto& [key, passage] : floor.passages()) {
        EXPECT_EQ(key.room_a, passage.room_a);
        EXPECT_EQ(key.room_b, passage.room_b);
        list.push_back(passage);
    }
    return list;
}

// Looks up one direction only, so a caller that wants both asks twice. The result is null both
// when `from` has no node and when its node has no edge to `to`. The pointer leads into the
// floor's own graph and is good only as long as that floor is.
const edge_t* edge(const tavrin::stratum::implement_t& floor, grid_no from, grid_no to) {
    const auto node = floor.doorway_graph().find(from);
    if (node == floor.doorway_graph().end()) {
        return nullptr;
    }
    const auto found = node->second.find(to);
    return found == node->second.end() ? nullptr : &found->second;
}

// The views and the implementation are one object seen through different interfaces, so after the
// refused second build each pointer must still equal the first one.
TEST(FloorBuild, BuildsOnceAndASecondBuildLeavesTheFloorAsItIs) {
    kit_floor kit;
    EXPECT_EQ(kit.floor.implementation(), nullptr);
    EXPECT_EQ(kit.floor.grid_view(), nullptr);
    ASSERT_TRUE(kit.build(floor_testing::kTwoRooms));
    tavrin::stratum::implement_t* built = kit.floor.implementation();
    EXPECT_EQ(kit.floor.grid_view(), built);
    EXPECT_EQ(kit.floor.radar_view(), built);
    EXPECT_EQ(kit.floor.overlay_view(), built);
    // The build also writes the global floor_size, here 10 x 4 = 40 cells.
    EXPECT_EQ(tavrin::stratum::floor_size.width, 10u);
    EXPECT_EQ(tavrin::stratum::floor_size.height, 4u);
    EXPECT_EQ(tavrin::stratum::floor_size.cell_count, 40u);

    // The refused layout must not reach the holder: the width stays 10 and the room count 2, as
    // the first layout made them.
    EXPECT_FALSE(kit.build(floor_testing::kDeadEnd));
    EXPECT_EQ(kit.floor.implementation(), built);
    EXPECT_EQ(kit.floor.grid_view(), built);
    EXPECT_EQ(built->width(), 10);
    EXPECT_EQ(built->room_count(), 2);
}

TEST(FloorBuild, AFreshFloorHoldsItsStartingValues) {
    kit_floor kit;
    ASSERT_TRUE(kit.build(floor_testing::kTwoRooms));
    tavrin::stratum::implement_t& floor = kit.impl();
    EXPECT_EQ(floor.width(), 10);
    EXPECT_EQ(floor.height(), 4);
    EXPECT_EQ(floor.cell_count(), 40);
    // ASSERT stops at the first byte that is not zero instead of reporting each one.
    for (unsigned char b : floor.field_row().bytes) {
        ASSERT_EQ(b, 0);
    }
    // No room is current yet, and the changed flag starts out set. A test that looks for a change
    // has to clear the flag first.
    EXPECT_EQ(floor.current_room(), -1);
    EXPECT_TRUE(floor.radar_changed());
    EXPECT_TRUE(floor.radar_snapshot().empty());
    // The radar is made at the default cell size with the open-map mask.
    EXPECT_EQ(kit.radar(), "radar create(8, true)\n");
    EXPECT_EQ(floor.layout_map().radar_cell_size, 8);
}

TEST(FloorBuild, AFailedLayoutLeavesTheHolderEmptyAndReady) {
    // `what` names the case in a failure's trace and `logged` is the text the log must hold. The
    // generator's exception does not leave build(): its message ends up behind the "error:
    // floor_t::build: " prefix.
    const struct {
        const char* what;
        tavrin::stratum::layout_callback_t layout;
        const char* logged;
    } cases[] = {
        {"generator error", [](ROGUE::CRogueMap&) { throw std::domain_error("rouge map error."); },
         "error: floor_t::build: rouge map error."},
        {"empty callback", {}, "error: floor_t::build: "},
        {"cells short of the size",
         [](ROGUE::CRogueMap& map) {
             // A 3 x 3 floor needs nine cells; the resize below gives eight, one too few.
             map.width = 3;
             map.height = 3;
             map.cells.resize(8);
         },
         "the cells do not fill"},
        // Every simple path through an open field of passage cells would be
        // walked: the build gives up instead of running on.
        {"corridors with too many branches",
         battle_kit::ascii_floor({std::string(40, '#'), "##" + std::string(36, '.') + "##",
                                  "#1" + std::string(36, '.') + "2#",
                                  "##" + std::string(36, '.') + "##", std::string(40, '#')}),
         "the corridors branch too much"},
        // Rooms whose cells lie apart round an open field, two of them on
        // the floor's top row: refused the same way.
        {"scattered rooms",
         battle_kit::ascii_floor({"#############5#45#########", "##......................##",
                                  "#5............1........47#", "##................##....##",
                                  "##########################"}),
         "the corridors branch too much"},
    };
    // Each case has its own log and holder, so neither a logged line nor a built floor can carry
    // over into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::log_capture log;
        kit_floor kit;
        EXPECT_FALSE(kit.floor.build({}, nullptr, nullptr, c.layout));
        EXPECT_EQ(kit.floor.implementation(), nullptr);
        EXPECT_EQ(kit.floor.radar_view(), nullptr);
        EXPECT_TRUE(log.has(c.logged)) << log.text();
        // The same holder is used again: a failed build must leave nothing behind that makes it
        // refuse the next one as a second build.
        EXPECT_TRUE(kit.build(floor_testing::kDeadEnd));
    }
}

TEST(FloorBuild, WithoutARadarPortTheBuildSaysSoOnce) {
    testing_support::log_capture log;
    // build() overwrites the global floor size. This test uses a bare floor_t, so it keeps the old
    // value itself and puts it back at the end.
    const tavrin::stratum::floor_size_t saved = tavrin::stratum::floor_size;
    tavrin::stratum::floor_t floor;
    ASSERT_TRUE(
        floor.build({}, nullptr, nullptr, battle_kit::ascii_floor(floor_testing::kTwoRooms)));
    // The visit and the reveal would both feed the radar, which gives the message further chances
    // to be logged. Cell {1, 1} is index 1 * 10 + 1 = 11; the visit sets its visited and area bits
    // and the reveal adds the whole-map bit, the three bits checked below.
    floor.visit_cell({1, 1}, 1);
    floor.reveal_floor_map();
    const std::string text = log.text();
    const std::string line = "floor: no radar port";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // The second search starts one character after the first hit, so npos means that the line was
    // logged exactly once.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << text;
    // The flags are kept all the same.
    EXPECT_EQ(floor.implementation()->layout_map().cells[11].flags(), 1 | 2 | 4);
    tavrin::stratum::floor_size = saved;
}

TEST(FloorBuild, AnAsciiFloorFileSplitsIntoItsRowsWhateverItsLineEnds) {
    // CRLF and LF lines, blank lines and a last line without an end give the
    // rows as written; a file of blank lines gives none.
    EXPECT_EQ(battle_kit::ascii_rows("##########\r\r\n#11....22#\n\r\n\n#11####22#\r\n##########"),
              floor_testing::kTwoRooms);
    // The result must be an empty list, not a list of empty rows.
    EXPECT_TRUE(battle_kit::ascii_rows("\n\r\n\n\r\r\n").empty());
    EXPECT_TRUE(battle_kit::ascii_rows("").empty());
}

TEST(FloorPassages, TwoRoomsAndOneCorridorGiveOnePassageAndTwoEdges) {
    kit_floor kit;
    ASSERT_TRUE(kit.build(floor_testing::kTwoRooms));
    const tavrin::stratum::implement_t& floor = kit.impl();
    // Rectangles are half open (left, top, right, bottom): {1, 1, 3, 3} covers x 1 to 2 and y 1 to
    // 2.
    EXPECT_EQ(floor.room_rect(0), (cell_rect_t{1, 1, 3, 3}));
    EXPECT_EQ(floor.room_rect(1), (cell_rect_t{7, 1, 9, 3}));
    // A doorway is the corridor cell that touches the room, not a cell of the room: 13 is (3, 1),
    // next to the room's cell 12.
    EXPECT_EQ(floor.room_doorways(0), std::vector<grid_no>{13});
    EXPECT_EQ(floor.room_doorways(1), std::vector<grid_no>{16});

    // Walked from both rooms, stored once, room A the smaller index.
    const std::vector<passage_t> passages = passages_of(floor);
    ASSERT_EQ(passages.size(), 1u);
    const passage_t& p = passages[0];
    EXPECT_EQ(p.room_a, 0);
    EXPECT_EQ(p.room_b, 1);
    EXPECT_EQ(p.end_a, 13);
    EXPECT_EQ(p.end_b, 16);
    // `cells` is in walking order from end_a to end_b and `sorted_cells` in index order. They
    // agree here because the corridor runs rightwards along one row; the loop test below has a
    // case where they differ.
    EXPECT_EQ(p.cells, (std::vector<grid_no>{13, 14, 15, 16}));
    EXPECT_EQ(p.sorted_cells, (std::vector<grid_no>{13, 14, 15, 16}));

    ASSERT_EQ(floor.doorway_graph().size(), 2u);
    for (const auto& [from, to] : {std::pair{13, 16}, std::pair{16, 13}}) {
        const edge_t* e = edge(floor, from, to);
        ASSERT_NE(e, nullptr) << from << " -> " << to;
        // A passage edge weighs its number of cells with both doorways counted: 13, 14, 15 and 16
        // make 4.
        EXPECT_EQ(e->weight, 4);
        // Both directions point at the one sorted list inside the stored record, so the record
        // must stay in place as long as the graph is used.
        EXPECT_EQ(e->cells, &floor.passages().begin()->second.sorted_cells);
    }
}

TEST(FloorPassages, ACorridorEndingNowhereIsADeadEndWithoutEdges) {
    kit_floor kit;
    ASSERT_TRUE(kit.build(floor_testing::kDeadEnd));
    const std::vector<passage_t> passages = passages_of(kit.impl());
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_EQ(passages[0].room_a, 0);
    // With no room at the far end, room_b is -1 and end_b is the last cell walked.
    EXPECT_EQ(passages[0].room_b, -1);
    EXPECT_EQ(passages[0].end_a, 10);
    EXPECT_EQ(passages[0].end_b, 12);
    EXPECT_EQ(passages[0].cells, (std::vector<grid_no>{10, 11, 12}));
    // A single doorway has nothing to be joined to, so the graph does not even hold an empty node
    // for cell 10.
    EXPECT_TRUE(kit.impl().doorway_graph().empty());
}

TEST(FloorPassages, TwoDoorwaysOfOneRoomAreJoinedBothWaysInsideTheRoom) {
    kit_floor kit;
    ASSERT_TRUE(kit.build(floor_testing::kLoopBack));
    const tavrin::stratum::implement_t& floor = kit.impl();
    EXPECT_EQ(floor.room_rect(0), (cell_rect_t{1, 2, 4, 5}));
    // The floor is 7 cells wide, so 9 is (2, 1), just above the room, and 32 is (4, 4), just right
    // of it.
    EXPECT_EQ(floor.room_doorways(0), (std::vector<grid_no>{9, 32}));
    // The corridor back into its own room runs from the end that comes
    // first by row; walked from either doorway it is one record.
    const std::vector<passage_t> passages = passages_of(floor);
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_EQ(passages[0].room_a, 0);
    EXPECT_EQ(passages[0].room_b, 0);
    EXPECT_EQ(passages[0].end_a, 9);
    EXPECT_EQ(passages[0].end_b, 32);
    EXPECT_EQ(passages[0].cells, (std::vector<grid_no>{9, 10, 11, 12, 19, 26, 33, 32}));
    // The walk goes down to 33 and then steps left to 32, so only the sorted list has 32 before
    // 33.
    EXPECT_EQ(passages[0].sorted_cells, (std::vector<grid_no>{9, 10, 11, 12, 19, 26, 32, 33}));
    // The passage's edges (8 cells) give way to the room's (|2-4| + |1-4|).
    for (const auto& [from, to] : {std::pair{9, 32}, std::pair{32, 9}}) {
        const edge_t* e = edge(floor, from, to);
        ASSERT_NE(e, nullptr) << from << " -> " << to;
        EXPECT_EQ(e->weight, 5);
        // Null cells mark an edge through the room itself, which has no passage to point at.
        EXPECT_EQ(e->cells, nullptr);
    }
}

// A room edge (null cells) takes the place of a passage edge even when it is heavier. In the other
// cases the new edge must be strictly lighter, so on equal weights the first one stays.
TEST(FloorPassages, TheEdgeRuleKeepsTheLighterOrTheRoomEdge) {
    // The contents do not matter. The two vectors only supply two different addresses, since edges
    // are compared by pointer.
    const std::vector<grid_no> cells_a = {1, 2};
    const std::vector<grid_no> cells_b = {3, 4};
    const struct {
        std::int32_t old_weight;
        const std::vector<grid_no>* old_cells;
        std::int32_t new_weight;
        const std::vector<grid_no>* new_cells;
        bool replaced;
    } cases[] = {
        {3, &cells_a, 5, nullptr, true},   // a room edge, even a heavier one
        {5, nullptr, 3, &cells_a, true},   // a lighter one
        {3, nullptr, 5, &cells_a, false},  // a heavier passage edge
        {3, &cells_a, 3, &cells_b, false},
        {4, nullptr, 4, nullptr, false},  // equal: the first stays
        {5, &cells_a, 4, &cells_b, true},
    };
    for (const auto& c : cases) {
        tavrin::stratum::doorway_graph_t graph;
        tavrin::stratum::add_edge(graph, 7, 9, c.old_weight, c.old_cells);
        tavrin::stratum::add_edge(graph, 7, 9, c.new_weight, c.new_cells);
        const edge_t& e = graph.at(7).at(9);
        const edge_t expected =
            c.replaced ? edge_t{c.new_weight, c.new_cells} : edge_t{c.old_weight, c.old_cells};
        EXPECT_EQ(e.weight, expected.weight) << c.old_weight << " then " << c.new_weight;
        EXPECT_EQ(e.cells, expected.cells) << c.old_weight << " then " << c.new_weight;
        // add_edge stores one direction only; whoever wants a two-way link has to add both.
        EXPECT_FALSE(graph.contains(9));
    }
}

// A walk that called itself once per cell would go 30000 calls deep here.
TEST(FloorPassages, ACorridorLongerThanTheCallStackIsWalkedWhole) {
    constexpr std::size_t kLength = 30000;
    // A row is wall, room cell, corridor, room cell, wall: 30004 cells wide.
    const std::string wall(kLength + 4, '#');
    kit_floor kit;
    ASSERT_TRUE(kit.build({wall, "#1" + std::string(kLength, '.') + "2#", wall}));
    const std::vector<passage_t> passages = passages_of(kit.impl());
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_EQ(passages[0].cells.size(), kLength);
    // The corridor starts at x 2 of row 1: 30004 + 2 = 30006. Its last cell is 30006 + 30000 - 1 =
    // 60005.
    const auto first = static_cast<grid_no>(kLength + 4 + 2);
    EXPECT_EQ(passages[0].end_a, first);
    EXPECT_EQ(passages[0].end_b, first + static_cast<grid_no>(kLength) - 1);
    EXPECT_EQ(edge(kit.impl(), passages[0].end_a, passages[0].end_b)->weight,
              static_cast<std::int32_t>(kLength));
}

// Generated floors: the records and the graph agree with each other.
TEST(FloorPassages, GeneratedFloorsHoldConsistentPassagesAndASymmetricGraph) {
    // The seeds start at 1 because an xorshift state of four zeros only ever yields zeros.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        kit_floor kit;
        const RandomState128 seeds = {seed, seed * 7u, seed * 13u, seed * 31u};
        // The layout callback captures the seeds by value and starts the generator from the same
        // state that build() is given.
        ASSERT_TRUE(kit.floor.build(seeds, nullptr, nullptr, [seeds](ROGUE::CRogueMap& map) {
            CreateRogueMap(map, 0, seeds);
        }));
        const tavrin::stratum::implement_t& floor = kit.impl();
        const auto& cells = floor.layout_map().cells;
        EXPECT_EQ(floor.room_count(), 9);
        for (std::int32_t room = 0; room < floor.room_count(); ++room) {
            for (const grid_no door : floor.room_doorways(room)) {
                EXPECT_EQ(cells[static_cast<std::size_t>(door)].kind(), cell_kind::passage);
            }
        }
        std::size_t joined = 0;
        for (const passage_t& p : passages_of(floor)) {
            EXPECT_EQ(p.end_a, p.cells.front());
            EXPECT_EQ(p.end_b, p.cells.back());
            // Room A has the smaller index. The two are equal when a corridor leads back into its
            // own room, and a dead end has -1 as room B whatever room A is.
            EXPECT_TRUE(p.room_b == -1 || p.room_a <= p.room_b);
            EXPECT_TRUE(std::is_sorted(p.sorted_cells.begin(), p.sorted_cells.end()));
            if (p.room_b != -1) {
                ++joined;
                // Only the edge's presence is checked, not its weight: when both ends belong to
                // one room, the room's own edge may have replaced the passage's.
                EXPECT_NE(edge(floor, p.end_a, p.end_b), nullptr);
            }
        }
        // Joining nine rooms into one group takes at least 9 - 1 = 8 passages.
        EXPECT_GE(joined, 8u);  // nine rooms in one group
        // Each edge needs a partner in the other direction with the same weight, or a route's cost
        // would depend on which end it was searched from.
        for (const auto& [from, edges] : floor.doorway_graph()) {
            for (const auto& [to, e] : edges) {
                const edge_t* back = edge(floor, to, from);
                ASSERT_NE(back, nullptr) << from << " -> " << to;
                EXPECT_EQ(back->weight, e.weight);
            }
        }
    }
}

}  // namespace
