/*
 * Holds at most one floor implementation and forwards queries and feeds to it. A successful build
 * makes it and points the three views at that same object; from then on the null checks in the
 * forwarding methods pass. The free functions at the end repack a waypoint list for callers that
 * want an explicit found flag.
 */
#include "field/floor/floor.h"

#include <exception>
#include <utility>

#include "base/log.h"
#include "field/floor/radar_port.h"

namespace tavrin::stratum {

floor_t::floor_t(radar_port_t* radar) : radar_(radar) {}

floor_t::floor_t(std::unique_ptr<radar_port_t> radar)
    : owned_radar_(std::move(radar)), radar_(owned_radar_.get()) {}

// Defined here because the header only declares radar_port_t, and deleting the owned painter needs
// the complete type.
floor_t::~floor_t() = default;

bool floor_t::build(const RandomState128& /*seeds*/, draw::container_t* draws,
                    advancer::container_t* updates, const layout_callback_t& layout) {
    // Refusing a second build keeps the pointers handed out by the view getters from being left
    // dangling.
    if (implement_ != nullptr) {
        return false;
    }
    try {
        // When the constructor throws, implement_ is not assigned and stays null, so a later build
        // may try again.
        implement_ = std::make_unique<implement_t>(draws, updates, layout, radar_);
    } catch (const std::exception& e) {
        LogPrintf("error: floor_t::build: %s", e.what());
        return false;
    } catch (...) {
        LogPrintf("error: floor_t::build: unknown exception");
        return false;
    }
    // Set only after success, so the views are null exactly as long as implement_ is.
    grid_view_ = implement_.get();
    radar_view_ = implement_.get();
    overlay_view_ = implement_.get();
    return true;
}

std::int32_t floor_t::room_index_of(grid_no index) const {
    return implement_ ? implement_->room_index_of(index) : -1;
}

cell_rect_t floor_t::room_rect(std::int32_t room) const {
    return implement_ ? implement_->room_rect(room) : cell_rect_t{};
}

const std::vector<grid_no>& floor_t::room_doorways(std::int32_t room) const {
    // The result is a reference, so the empty answer has to be an object that outlives the call,
    // not a temporary.
    return implement_ ? implement_->room_doorways(room) : no_cells();
}

std::vector<grid_no> floor_t::route_waypoints(grid_no start, grid_no goal,
                                              const std::vector<grid_no>& blocked) const {
    return implement_ ? implement_->route_waypoints(start, goal, blocked) : std::vector<grid_no>{};
}

void floor_t::visit_cell(cell_pos_t cell, std::int32_t radius) {
    if (implement_)
        implement_->visit_cell(cell, radius);
}

void floor_t::visit_cells(const std::vector<grid_no>& cells) {
    if (implement_)
        implement_->visit_cells(cells);
}

void floor_t::enter_room(std::int32_t room) {
    if (implement_)
        implement_->enter_room(room);
}

void floor_t::reset_radar() {
    if (implement_)
        implement_->reset_radar();
}

void floor_t::reveal_floor_map() {
    if (implement_)
        implement_->reveal_floor_map();
}

void floor_t::conceal_floor_map() {
    if (implement_)
        implement_->conceal_floor_map();
}

bool floor_t::restore_layout(std::span<const std::uint8_t> blob) {
    // False can mean either no floor or a refused blob; the caller cannot tell which.
    return implement_ && implement_->restore_layout(blob);
}

void floor_t::dump_grid() {
    if (implement_)
        implement_->dump_grid();
}

namespace {

route_result_t as_result(std::vector<grid_no> cells) {
    route_result_t result;
    // Read before the move below, which takes the contents of cells. An empty list is the only
    // sign of no route, so a single waypoint already counts as found.
    result.found = !cells.empty();
    result.cells = std::move(cells);
    return result;
}

}  // namespace

route_result_t route_cells(const floor_t& floor, grid_no start, grid_no goal,
                           const std::vector<grid_no>& blocked) {
    return as_result(floor.route_waypoints(start, goal, blocked));
}

route_result_t route_between(const floor_t& floor, grid_no start, grid_no goal,
                             const std::vector<grid_no>& blocked) {
    return as_result(floor.route_waypoints(start, goal, blocked));
}

}  // namespace tavrin::stratum
