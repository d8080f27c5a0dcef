// The units spawned with the stack bit: whether one of them still lives.
// Here, with the units, since the test asks a unit for its HP.

#include <memory>

#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {

bool state_t::has_live_stacked_unit() {
    while (!unit_stack.empty()) {
        const std::shared_ptr<unit::unit_t> top = unit_stack.back().lock();
        if (top != nullptr && top->raw_hp() >= 1.0) {
            return true;
        }
        unit_stack.pop_back();
    }
    return false;
}

}  // namespace tavrin::battle
