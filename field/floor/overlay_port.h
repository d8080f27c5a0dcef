#pragma once

// The port through which the floor implementation's grid overlays are made:
// the lines of the whole grid, closed outlines over a cell list in one
// colour and filled boxes over a cell list. The implementation keeps the
// caches (an identical request while an earlier overlay lives gets that
// overlay back) and asks the port only for new ones. Installed by the folder
// that draws the overlays; without it the battle logs that once and shows
// no overlay, while what would be marked is still worked out.
//
// An overlay lives as long as some requester holds the reference the port
// answered; the port may answer null (nothing to draw).

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ports.h"
#include "field/floor/grid.h"

namespace tavrin::stratum {

class implement_t;

// The fixed colour of cell boxes (ARGB).
inline constexpr std::uint32_t cell_box_colour = 0x80FF4000u;

class overlay_port_t {
public:
    static constexpr PortId kPortId = PortId::kOverlays;

    virtual ~overlay_port_t() = default;

    // The lines along the edges of every floor cell of `floor`.
    virtual std::shared_ptr<void> grid_lines(const implement_t& floor) = 0;
    // A closed outline of each of `cells` (in the order given) in `colour`
    // (ARGB).
    virtual std::shared_ptr<void> cell_outlines(const implement_t& floor,
                                                std::vector<cell_pos_t> cells,
                                                std::uint32_t colour) = 0;
    // A filled box on each of `cells` in cell_box_colour.
    virtual std::shared_ptr<void> cell_boxes(const implement_t& floor,
                                             std::vector<cell_pos_t> cells) = 0;
};

}  // namespace tavrin::stratum
