#pragma once

// The state of one route search on a floor's doorway graph
// (implement_t::search_route, field/floor/implement.h): the start and goal
// cells, the working copy of the graph, and a label per cell reached.

#include <cstdint>
#include <map>
#include <vector>

#include "field/floor/floor_graph.h"

namespace tavrin::stratum {

struct route_search_t {
    // A label: the cell it stands for (-1 none), the next cell towards the
    // goal (-1 none) and the cost to the goal (kUnreached: not labelled).
    struct label_t {
        grid_no id = -1;
        grid_no next = -1;
        std::int32_t cost = kUnreached;
    };
    static constexpr std::int32_t kUnreached = 0xFFFFFF;

    grid_no start = -1;
    grid_no goal = -1;
    const doorway_graph_t* graph = nullptr;
    std::map<grid_no, label_t, cell_less> labels;

    // Relaxation from the goal, depth first: each edge u -> v in ascending
    // order of v that lowers v's cost strictly sets v's cost and next and
    // relaxes v at once, before the next edge of u (an explicit stack).
    void relax_from_goal();
    // The ids along the next cells from the start, until a label without an
    // id or without a next cell.
    std::vector<grid_no> read() const;
};

}  // namespace tavrin::stratum
