// The walks over the unit listeners and the reveal map.

#include "battle/rules/unit/unit_listeners.h"

#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {

bool unit_at_cell(state_t& state, horizontal_t<std::int32_t> cell) {
    // A hit returns true, which ends the walk and becomes the result. With x0 = 2 and x1 = 4 the
    // columns 2 and 3 count but 4 does not, and a footprint with x0 == x1 covers nothing.
    return chain_walk::walk(state, true, [cell](unit::unit_t& unit) {
        const h_rect_t<std::int32_t>& f = unit.footprint;
        return f.x0 <= cell.x && cell.x < f.x1 && f.y0 <= cell.y && cell.y < f.y1;
    });
}

void set_revealed(state_t& state, std::int32_t id, bool revealed) {
    // Erasing needs no lookup in the units, so an id whose unit is gone can still be taken out.
    if (!revealed) {
        state.reveal_map.erase(id);
        return;
    }
    const auto found = state.units.find(static_cast<gameid::UNIT_ID>(id));
    if (found == state.units.end() || found->second == nullptr) {
        return;
    }
    state.reveal_map.try_emplace(id, found->second);
}

}  // namespace tavrin::battle
