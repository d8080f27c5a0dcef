/*
 * Orders passage keys, hands out one shared empty list and merges edges into the doorway graph,
 * which holds at most one edge per ordered pair of cells.
 */
#include "field/floor/floor_graph.h"

namespace tavrin::stratum {

bool passage_key_less::operator()(const passage_key_t& a, const passage_key_t& b) const noexcept {
    const auto key = [](const passage_key_t& k) {
        return std::uint64_t{static_cast<std::uint32_t>(k.room_b)} << 32 |
               static_cast<std::uint32_t>(k.room_a);
    };
    return key(a) < key(b);
}

const std::vector<grid_no>& no_cells() {
    static const std::vector<grid_no> empty;
    return empty;
}

void add_edge(doorway_graph_t& graph, grid_no from, grid_no to, std::int32_t weight,
              const std::vector<grid_no>* cells) {
    edge_map_t& edges = graph[from];
    const auto [it, added] = edges.try_emplace(to, edge_t{weight, cells});
    if (added) {
        return;
    }
    edge_t& edge = it->second;
    // Weight does not count when a null list meets a passage edge: an edge of weight 9 with no
    // cells replaces a passage edge of weight 4.
    if (edge.weight > weight || (edge.cells != nullptr && cells == nullptr)) {
        edge = {weight, cells};
    }
}

}  // namespace tavrin::stratum
