#pragma once

// The floor implementation: the layout map of one battle floor and the data
// derived from it once, at build time: each room's bounding rectangle and
// doorway cells, the passages between rooms and the doorway graph that
// routes are searched on. It publishes the floor's size to the process-wide
// `floor_size` (tlib/floor_cells.h), feeds the radar flags of the cells and
// restores a saved layout. The floor holder (field/floor/floor.h) owns it.
//
// Room indexes are 0-based (room field - 1); an index outside [0, room
// count) is no room: its rectangle is {0, 0, 0, 0} and its doorway list
// empty, wherever it comes from.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "field/floor/floor_graph.h"
#include "field/floor/grid.h"
#include "field/floor/rogue_map.h"
#include "tlib/floor_lookups.h"

namespace tavrin::draw {
class container_t;
}
namespace tavrin::advancer {
class container_t;
}

namespace tavrin::stratum {

class overlay_port_t;
class radar_port_t;

// Lays out a fresh layout map: the generator or an open room.
using layout_callback_t = std::function<void(ROGUE::CRogueMap&)>;

class implement_t {
public:
    // The build: makes the empty layout map with `radar` as its painter
    // (null: logged once, nothing painted), runs `layout` on it (an empty
    // callback throws std::bad_function_call), publishes the size, and
    // derives the rooms, passages and graph, then creates the radar. Every
    // exception of the callback or the derivation leaves the constructor.
    // `draws` and `updates` are the node containers the grid overlays
    // register in.
    implement_t(draw::container_t* draws, advancer::container_t* updates,
                const layout_callback_t& layout, radar_port_t* radar);
    ~implement_t();
    implement_t(const implement_t&) = delete;
    implement_t& operator=(const implement_t&) = delete;

    ROGUE::CRogueMap& layout_map() { return *map_; }
    const ROGUE::CRogueMap& layout_map() const { return *map_; }
    // A copy of the floor's field record; zeros until the stage loader sets it.
    fieldinf_t& field_row() { return field_row_; }
    const fieldinf_t& field_row() const { return field_row_; }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t cell_count() const { return cell_count_; }
    std::int32_t room_count() const { return room_count_; }
    const passage_map_t& passages() const { return passages_; }
    const doorway_graph_t& doorway_graph() const { return graph_; }

    // The edge rule (field/floor/floor_graph.h) on the floor's own graph.
    void add_edge(grid_no from, grid_no to, std::int32_t weight, const std::vector<grid_no>* cells);

    // Room queries (field/floor/floor_queries.cpp).
    // The room of cell `index`: its room field - 1 when the index is a cell
    // of the floor and that is a room index; -1 otherwise (outside the
    // floor, walls and passages).
    std::int32_t room_index_of(grid_no index) const;
    // The room's bounding rectangle with exclusive ends, or {0, 0, 0, 0}.
    cell_rect_t room_rect(std::int32_t room) const;
    // The room's doorway cells, ascending; for a room outside the list one
    // shared empty vector, the same every call.
    const std::vector<grid_no>& room_doorways(std::int32_t room) const;

    // Routes (field/floor/route_search.cpp): the waypoints from `start` to
    // `goal`, both included, through doorways and passage ends; empty when
    // the goal cannot be reached. `blocked` cells close the passages they
    // lie on for this search only. search_route is the search,
    // route_waypoints its result.
    std::vector<grid_no> search_route(grid_no start, grid_no goal,
                                      const std::vector<grid_no>& blocked) const;
    std::vector<grid_no> route_waypoints(grid_no start, grid_no goal,
                                         const std::vector<grid_no>& blocked) const;

    // The radar feed (field/floor/radar_feed.cpp). Each sets the
    // radar-changed flag when it changed a radar bit; while the flag is set
    // nothing is compared.
    // Marks the cell visited and reveals the square of radius `radius`
    // around it; nothing for a cell outside the floor. Only the cell's own
    // flags are compared.
    void visit_cell(cell_pos_t cell, std::int32_t radius);
    // No cell: nothing; one: visit_cell with radius 0; more: each cell but
    // -1 and cells outside the floor marked visited and revealed alone, then
    // the whole radar repainted.
    void visit_cells(const std::vector<grid_no>& cells);
    // Makes `room` the current room and, when it changed and is a room,
    // reveals the bounding box of its cells (compared over its rectangle).
    // -1 clears the current room and reveals nothing.
    void enter_room(std::int32_t room);
    // Clears every cell's radar bits and the radar texture, empties the
    // radar snapshot, sets the radar-changed flag and clears the current room.
    void reset_radar();
    // Marks every cell revealed by the whole-map reveal, then repaints.
    void reveal_floor_map();
    // Takes the whole-map reveal back from every cell (the other radar bits
    // stay), then repaints.
    void conceal_floor_map();

    std::int32_t current_room() const { return current_room_; }
    bool radar_changed() const { return radar_changed_; }
    void set_radar_changed(bool changed) { radar_changed_ = changed; }
    // The layout blob of the last save (field/floor/layout_blob.h), kept by
    // the battle's save.
    std::vector<std::uint8_t>& radar_snapshot() { return radar_snapshot_; }

    // Replaces the layout map's blocks, rooms and cells by those of a saved
    // layout blob (field/floor/layout_blob.h), sets the floor's size here
    // and process-wide, and repaints the radar. A blob that does not hold a
    // whole, consistent layout changes nothing: one "error:" log line, false.
    bool restore_layout(std::span<const std::uint8_t> blob);

    // Grid overlays (field/floor/overlay_requests.cpp), made through `port`
    // unless an earlier overlay of an equal request still lives: then that
    // one. Equal means the same colour and the same cells in the same order.
    // The implementation holds only weak references; the caller keeps the
    // overlay alive.
    std::shared_ptr<void> grid_lines(overlay_port_t& port);
    std::shared_ptr<void> cell_outlines(overlay_port_t& port, std::vector<cell_pos_t> cells,
                                        std::uint32_t colour);
    std::shared_ptr<void> cell_boxes(overlay_port_t& port, std::vector<cell_pos_t> cells);

    // The block map and then the cell grid as text lines, and the same lines
    // written to the log.
    std::vector<std::string> dump_grid_lines();
    void dump_grid();

private:
    // Overlay objects of the grid drawing, cached while someone holds them.
    class segment_list_t;
    class grid_oblique_t;
    class raw_grid_dir_t;
    class grid_dir_t;
    class grid_enclosed_t;
    // A cached outline or box request and the overlay made for it.
    struct cell_overlay_t {
        std::uint32_t colour = 0;
        std::vector<cell_pos_t> cells;
        std::weak_ptr<void> overlay;
    };
    // The live overlay of an equal request in `cache`, expired entries
    // removed on the way; null when none.
    static std::shared_ptr<void> cached_overlay(std::vector<cell_overlay_t>& cache,
                                                std::uint32_t colour,
                                                const std::vector<cell_pos_t>& cells);
    struct rect_less {
        bool operator()(const cell_rect_t& a, const cell_rect_t& b) const noexcept;
    };

    // Build steps 5 to 8.
    void derive_rooms();
    void derive_passages();
    void derive_graph();
    // field/floor/passage_walk.cpp: every passage leaving `door` of `room`.
    class passage_walk_t;

    // The floor's own cell conversions (its width, not the process-wide one).
    grid_no index_of(cell_pos_t cell) const;
    cell_pos_t cell_of(grid_no index) const;
    // |dx| + |dy| of two cells of the floor, at most the largest int32 (a
    // cell of a restored, smaller floor may be unset).
    std::int32_t taxicab(grid_no a, grid_no b) const;
    cell_t* cell_ptr(grid_no index);

    std::unique_ptr<ROGUE::CRogueMap> map_;
    fieldinf_t field_row_{};
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t cell_count_ = 0;
    std::int32_t room_count_ = 0;
    std::vector<cell_rect_t> room_rects_;
    std::vector<std::vector<grid_no>> room_doorways_;
    passage_map_t passages_;
    doorway_graph_t graph_;
    // The radar state of the battle's save.
    std::int32_t current_room_ = -1;
    bool radar_changed_ = true;
    std::vector<std::uint8_t> radar_snapshot_;
    // The overlay caches: the whole grid's segments and object, the lists of
    // rays, outlines, boxes, single rays and directed rays, and the frames by
    // rectangle.
    std::shared_ptr<segment_list_t> grid_segments_;
    std::weak_ptr<void> grid_;
    std::vector<std::weak_ptr<grid_oblique_t>> obliques_;
    std::vector<cell_overlay_t> outlines_;
    std::vector<cell_overlay_t> boxes_;
    std::vector<std::weak_ptr<raw_grid_dir_t>> rays_;
    std::vector<std::weak_ptr<grid_dir_t>> directed_rays_;
    std::map<cell_rect_t, std::weak_ptr<grid_enclosed_t>, rect_less> frames_;
    draw::container_t* draws_ = nullptr;
    advancer::container_t* updates_ = nullptr;
    ROGUE::CRogueMap* map_view_ = nullptr;
};

}  // namespace tavrin::stratum
