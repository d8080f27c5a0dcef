// The route search on the doorway graph: a private copy of the graph with
// the blocked passages closed and the start and goal connected, labels
// relaxed depth first from the goal, and the route read from the start.

#include "field/floor/route_search.h"

#include <algorithm>

#include "field/floor/implement.h"

namespace tavrin::stratum {

void route_search_t::relax_from_goal() {
    struct frame_t {
        grid_no cell;
        // The cost of the cell's label when its relaxation began.
        std::int64_t cost;
        edge_map_t::const_iterator next;
        edge_map_t::const_iterator end;
    };
    std::vector<frame_t> frames;
    const auto enter = [&](grid_no cell) {
        const auto node = graph->find(cell);
        if (node != graph->end()) {
            frames.push_back({cell, labels[cell].cost, node->second.begin(), node->second.end()});
        }
    };
    enter(goal);
    while (!frames.empty()) {
        frame_t& frame = frames.back();
        if (frame.next == frame.end) {
            frames.pop_back();
            continue;
        }
        const grid_no to = frame.next->first;
        const std::int64_t cost = frame.cost + frame.next->second.weight;
        const grid_no from = frame.cell;
        ++frame.next;
        label_t& label = labels.try_emplace(to).first->second;
        // Strictly lower only: of equal costs the first path found stays.
        if (label.cost > cost) {
            label.cost = static_cast<std::int32_t>(cost);
            label.next = from;
            enter(to);
        }
    }
}

std::vector<grid_no> route_search_t::read() const {
    std::vector<grid_no> route;
    grid_no cell = start;
    // Costs fall strictly along the next cells, so the chain ends; the bound
    // only guards the loop.
    for (std::size_t steps = 0; steps <= labels.size(); ++steps) {
        const auto found = labels.find(cell);
        if (found == labels.end() || found->second.id == -1) {
            break;
        }
        route.push_back(found->second.id);
        if (found->second.next == -1) {
            break;
        }
        cell = found->second.next;
    }
    return route;
}

std::vector<grid_no> implement_t::search_route(grid_no start, grid_no goal,
                                               const std::vector<grid_no>& blocked) const {
    // Two cells of one room: straight there.
    const std::int32_t start_room = room_index_of(start);
    if (start_room != -1 && start_room == room_index_of(goal)) {
        return {start, goal};
    }

    // The working graph; the passages' cell lists are shared, not copied.
    doorway_graph_t graph = graph_;
    for (const grid_no cell : blocked) {
        for (auto node = graph.begin(); node != graph.end();) {
            edge_map_t& edges = node->second;
            std::erase_if(edges, [cell](const auto& entry) {
                const std::vector<grid_no>* cells = entry.second.cells;
                return cells != nullptr &&
                       std::binary_search(cells->begin(), cells->end(), cell, cell_less{});
            });
            node = edges.empty() ? graph.erase(node) : std::next(node);
        }
    }

    // The start, then the goal, joined to the passage ends it can reach
    // without a doorway: the ends of its own passage, or the ends in its
    // room. These edges are added after the closing, so no blocked cell
    // closes them.
    const auto connect = [&](grid_no cell) {
        if (graph.contains(cell)) {
            return;
        }
        const std::int32_t room = room_index_of(cell);
        const auto join = [&](grid_no end) {
            const std::int32_t weight = std::max(1, taxicab(cell, end));
            stratum::add_edge(graph, cell, end, weight, nullptr);
            stratum::add_edge(graph, end, cell, weight, nullptr);
        };
        for (const auto& [key, passage] : passages_) {
            if (room == -1) {
                if (std::binary_search(passage.sorted_cells.begin(), passage.sorted_cells.end(),
                                       cell, cell_less{})) {
                    join(passage.end_a);
                    join(passage.end_b);
                }
            } else if (passage.room_a != passage.room_b) {
                if (room == passage.room_a) {
                    join(passage.end_a);
                } else if (room == passage.room_b) {
                    join(passage.end_b);
                }
            }
        }
    };
    connect(start);
    connect(goal);

    route_search_t search;
    search.start = start;
    search.goal = goal;
    search.graph = &graph;
    for (const auto& [node, edges] : graph) {
        search.labels[node] = {node, -1, route_search_t::kUnreached};
    }
    search.labels.try_emplace(start,
                              route_search_t::label_t{start, -1, route_search_t::kUnreached});
    search.labels[goal] = {goal, -1, 0};
    search.relax_from_goal();

    std::vector<grid_no> route = search.read();
    if (route.empty() || route.back() != goal) {
        return {};
    }
    return route;
}

std::vector<grid_no> implement_t::route_waypoints(grid_no start, grid_no goal,
                                                  const std::vector<grid_no>& blocked) const {
    return search_route(start, goal, blocked);
}

}  // namespace tavrin::stratum
