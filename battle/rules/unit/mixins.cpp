// The footprint centre of a unit.

#include "battle/rules/unit/mixins.h"

#include "field/floor/grid.h"

namespace tavrin::battle::unit {

horizontal_t<float> has_area_t::center() const {
    return stratum::rect_center(footprint);
}

}  // namespace tavrin::battle::unit
