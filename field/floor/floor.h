#pragma once

// The battle's floor holder: it builds the floor implementation once, from
// a layout callback or a layout mode of the room table, and answers the
// floor queries for the rest of the battle by forwarding them to it. Before
// a successful build every query gives its empty answer (-1, a zero
// rectangle, no cells, no route) and every feed does nothing.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/math/random.h"
#include "field/floor/implement.h"

namespace tavrin::stratum {

class radar_port_t;

// The size of an open-room layout, as load_layout reports it.
struct layout_size_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class floor_t {
public:
    // `radar` paints the radar of the floor built (not owned; it outlives
    // the holder); null paints nothing, which the build logs.
    explicit floor_t(radar_port_t* radar = nullptr);
    // The same with a painter the holder owns (it goes after the floor).
    explicit floor_t(std::unique_ptr<radar_port_t> radar);
    ~floor_t();
    floor_t(const floor_t&) = delete;
    floor_t& operator=(const floor_t&) = delete;

    // Builds the floor implementation through `layout` when the holder has
    // none. False when it has one (that floor stays as it is) or when the
    // build throws (anything: the generator's error, a bad size, allocation),
    // which is logged. `seeds` play no part here: the callback captured what
    // it draws from.
    bool build(const RandomState128& seeds, draw::container_t* draws,
               advancer::container_t* updates, const layout_callback_t& layout);

    // Builds the floor of layout `mode` (field/floor/layout_tables.cpp):
    //   0      the generator with the room table's row of `layout_id`;
    //          size 0 x 0
    //   1      the open room of the row's open width x height
    //   2      an open room of random size: height in [config 88 (10),
    //          config 90 (20)], then width in [config 87 (10), config 89
    //          (20)], drawn from a copy of `seeds`
    //   other  the open room 21 x 15
    // In every mode but 0 a layout id without a row gives the open room
    // 21 x 15 (mode 2 then draws nothing); the row is picked from another
    // copy of `seeds`. `size`, when given, receives the size before the
    // build. Returns build's result.
    bool load_layout(const RandomState128& seeds, draw::container_t* draws,
                     advancer::container_t* updates, std::int32_t mode, std::uint32_t layout_id,
                     layout_size_t* size = nullptr);

    // The implementation, and the three views of it that the battle's rules,
    // its radar and its overlay drawing hold; all null before a successful
    // build.
    implement_t* implementation() const { return implement_.get(); }
    const implement_t* grid_view() const { return grid_view_; }
    implement_t* radar_view() const { return radar_view_; }
    implement_t* overlay_view() const { return overlay_view_; }
    // The painter of the floor's radar; may be null.
    radar_port_t* radar_port() const { return radar_; }

    // The queries of implement_t.
    std::int32_t room_index_of(grid_no index) const;
    // Other names of room_index_of.
    std::int32_t room_index_at(grid_no index) const { return room_index_of(index); }
    std::int32_t linked_index(grid_no index) const { return room_index_of(index); }
    cell_rect_t room_rect(std::int32_t room) const;
    const std::vector<grid_no>& room_doorways(std::int32_t room) const;
    std::vector<grid_no> route_waypoints(grid_no start, grid_no goal,
                                         const std::vector<grid_no>& blocked) const;

    void visit_cell(cell_pos_t cell, std::int32_t radius);
    void visit_cells(const std::vector<grid_no>& cells);
    void enter_room(std::int32_t room);
    void reset_radar();
    void reveal_floor_map();
    void conceal_floor_map();

    // False without an implementation, or for a blob that is refused.
    bool restore_layout(std::span<const std::uint8_t> blob);
    void dump_grid();

private:
    // Before the implementation: its map is painted through the port.
    std::unique_ptr<radar_port_t> owned_radar_;
    radar_port_t* radar_;
    std::unique_ptr<implement_t> implement_;
    const implement_t* grid_view_ = nullptr;
    implement_t* radar_view_ = nullptr;
    implement_t* overlay_view_ = nullptr;
};

// A route as the unit rules read it: whether there is one, its waypoints
// (route_waypoints), and whether they are stored goal first (never).
struct route_result_t {
    bool found = false;
    std::vector<grid_no> cells;
    bool reversed = false;
};
// The same route under the two names the unit rules use.
route_result_t route_cells(const floor_t& floor, grid_no start, grid_no goal,
                           const std::vector<grid_no>& blocked);
route_result_t route_between(const floor_t& floor, grid_no start, grid_no goal,
                             const std::vector<grid_no>& blocked);

}  // namespace tavrin::stratum
