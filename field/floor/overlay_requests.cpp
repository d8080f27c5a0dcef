// The floor implementation's grid overlay requests and their caches.

#include <algorithm>
#include <utility>

#include "field/floor/implement.h"
#include "field/floor/overlay_port.h"

namespace tavrin::stratum {

// Entries hold weak references, so the cache never keeps an overlay alive. A hit needs the same
// colour and the same cells in the same order: the same two cells swapped count as a new request.
std::shared_ptr<void> implement_t::cached_overlay(std::vector<cell_overlay_t>& cache,
                                                  std::uint32_t colour,
                                                  const std::vector<cell_pos_t>& cells) {
    // Dropping expired entries on every lookup keeps the cache from growing with overlays nobody
    // holds.
    std::erase_if(cache, [](const cell_overlay_t& entry) { return entry.overlay.expired(); });
    for (const cell_overlay_t& entry : cache) {
        if (entry.colour == colour && entry.cells == cells) {
            if (std::shared_ptr<void> live = entry.overlay.lock()) {
                return live;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<void> implement_t::grid_lines(overlay_port_t& port) {
    if (std::shared_ptr<void> live = grid_.lock()) {
        return live;
    }
    std::shared_ptr<void> made = port.grid_lines(*this);
    // Held weakly too; after a null answer the next call asks the port again.
    grid_ = made;
    return made;
}

std::shared_ptr<void> implement_t::cell_outlines(overlay_port_t& port,
                                                 std::vector<cell_pos_t> cells,
                                                 std::uint32_t colour) {
    if (std::shared_ptr<void> live = cached_overlay(outlines_, colour, cells)) {
        return live;
    }
    // The key copies `cells` before they are moved into the port call below.
    cell_overlay_t entry{colour, cells, {}};
    std::shared_ptr<void> made = port.cell_outlines(*this, std::move(cells), colour);
    // A null answer is not cached, so an identical request reaches the port again.
    if (made != nullptr) {
        entry.overlay = made;
        outlines_.push_back(std::move(entry));
    }
    return made;
}

std::shared_ptr<void> implement_t::cell_boxes(overlay_port_t& port, std::vector<cell_pos_t> cells) {
    if (std::shared_ptr<void> live = cached_overlay(boxes_, cell_box_colour, cells)) {
        return live;
    }
    // Boxes have one fixed colour, so in this separate cache only the cells tell entries apart.
    cell_overlay_t entry{cell_box_colour, cells, {}};
    std::shared_ptr<void> made = port.cell_boxes(*this, std::move(cells));
    if (made != nullptr) {
        entry.overlay = made;
        boxes_.push_back(std::move(entry));
    }
    return made;
}

}  // namespace tavrin::stratum
