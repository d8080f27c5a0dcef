// The effective footprint: a unit being warped counts at the warp's home.

#include "battle/rules/unit/unit.h"
#include "battle/rules/unit/warping.h"

namespace tavrin::battle::unit {

cell_rect_t unit_t::effective_footprint() {
    while (!warps.empty() && warps.back().expired()) {
        warps.pop_back();
    }
    if (warps.empty()) {
        return footprint;
    }
    const std::shared_ptr<logic::warping_t> warp = warps.back().lock();
    const std::int32_t w = footprint.x1 - footprint.x0;
    const std::int32_t h = footprint.y1 - footprint.y0;
    return {warp->home.x, warp->home.y, warp->home.x + w, warp->home.y + h};
}

}  // namespace tavrin::battle::unit
