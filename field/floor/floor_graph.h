#pragma once

// The derived data of a floor that routes are searched on: the passages
// between rooms and the weighted graph between doorway cells. Cells are
// compared unsigned everywhere here (as map keys and in sorted lists), so
// -1 sorts last.

#include <cstdint>
#include <map>
#include <vector>

#include "field/floor/cell.h"

namespace tavrin::stratum {

// Cells in unsigned order.
struct cell_less {
    bool operator()(grid_no a, grid_no b) const noexcept {
        return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
    }
};

// A corridor walked from a doorway of room A: to a doorway of room B, or to
// a dead end (room B -1). Rooms are 0-based indexes.
struct passage_t {
    std::int32_t room_a = -1;
    std::int32_t room_b = -1;
    grid_no end_a = -1;
    grid_no end_b = -1;
    // The cells from end A to end B in walking order, and the same cells
    // sorted (cell_less).
    std::vector<grid_no> cells;
    std::vector<grid_no> sorted_cells;
};

// Passages are keyed by their rooms, ordered by room B and then room A,
// both unsigned; records of one key keep their insertion order.
struct passage_key_t {
    std::int32_t room_a = -1;
    std::int32_t room_b = -1;
};
struct passage_key_less {
    bool operator()(const passage_key_t& a, const passage_key_t& b) const noexcept;
};
using passage_map_t = std::multimap<passage_key_t, passage_t, passage_key_less>;

// An edge of the doorway graph: its weight, and the sorted cells of the
// passage it crosses (owned by the passage map; shared by every copy of
// the graph), or null for an edge inside a room or one a search added.
struct edge_t {
    std::int32_t weight = 0;
    const std::vector<grid_no>* cells = nullptr;
};
using edge_map_t = std::map<grid_no, edge_t, cell_less>;
using doorway_graph_t = std::map<grid_no, edge_map_t, cell_less>;

// One empty cell list for the whole program (created on first use): what a
// room without a list answers.
const std::vector<grid_no>& no_cells();

// The edge rule: an existing edge from -> to is replaced when it is heavier
// than `weight`, or when it crosses a passage and the new one does not;
// otherwise it stays. A missing edge is added, and `from` made a node when
// it is none.
void add_edge(doorway_graph_t& graph, grid_no from, grid_no to, std::int32_t weight,
              const std::vector<grid_no>* cells);

}  // namespace tavrin::stratum
