#pragma once

// A battle as the objects on its floor are made with it: its state. It is
// made from a pointer to the state or to anything made on one (the battle
// system), so the units' library sees only the state and never the mode.

#include <cstddef>

namespace tavrin::battle {
class state_t;
}  // namespace tavrin::battle

namespace tavrin::battle::unit {

struct battle_ref_t {
    battle_ref_t() = default;
    battle_ref_t(std::nullptr_t) {}
    // `battle` is a state or a type derived from one (the battle system);
    // null makes an empty reference.
    template <class Battle>
    battle_ref_t(Battle* battle) : state(battle) {}
    battle_ref_t(state_t* battle) : state(battle) {}

    state_t* operator->() const { return state; }
    operator state_t*() const { return state; }

    state_t* state = nullptr;
};

}  // namespace tavrin::battle::unit
