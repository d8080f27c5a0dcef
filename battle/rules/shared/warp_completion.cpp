#include "battle/rules/shared/warp_completion.h"

#include <cmath>
#include <memory>

#include "base/math/horizontal.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/unit/unit.h"
#include "field/floor/grid.h"

namespace tavrin::battle::logic {
namespace {

void place_warped(unit::unit_t& unit, std::int32_t x, std::int32_t y, std::int32_t dir) {
    unit.footprint = {x, y, x + unit.size, y + unit.size};
    unit.dir = dir;
}

// The direction from the home cell to the holder's footprint centre; -1
// when it has none (an unset or infinite centre is never turned into an
// integer).
std::int32_t warp_facing(const warping_t::home_t& home, const unit::unit_t& holder) {
    const stratum::point_t centre = stratum::rect_center(holder.footprint);
    const auto from_x = static_cast<float>(home.x);
    const auto from_y = static_cast<float>(home.y);
    const float dx = centre.x - from_x;
    const float dy = centre.y - from_y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        return -1;
    }
    return dir8_of(horizontal_t<float>{dx, dy});
}

}  // namespace

// The destructor may run while an exception unwinds: it only reads live
// references and writes plain fields, and a reference that fails to lock
// places nothing.
completing_warping_t::~completing_warping_t() {
    const std::shared_ptr<unit::unit_t> relocated = unit.lock();
    if (relocated == nullptr) {
        return;
    }
    // 1.
    if (const std::shared_ptr<unit::unit_t> holder = relocated->hugger(); holder != nullptr) {
        const std::int32_t facing = warp_facing(home, *holder);
        place_warped(*relocated, holder->footprint.x0, holder->footprint.y0,
                     facing >= 0 ? facing : home.dir);
        return;
    }
    // 2.
    if (const std::shared_ptr<unit::unit_t> anchor = partner.lock(); anchor != nullptr) {
        place_warped(*relocated, anchor->footprint.x0, anchor->footprint.y0, home.dir);
        return;
    }
    // 3.
    place_warped(*relocated, home.x, home.y, home.dir);
}

}  // namespace tavrin::battle::logic
