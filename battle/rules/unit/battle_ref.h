#pragma once

// A battle as the objects on its floor are made with it: the battle system
// and its state. It is made from a battle system's pointer where the
// system's type is known (the caller's side), so the units' library sees
// only the state and never the mode; or from a state alone, with no
// system, for the rules' tests.

#include <cstddef>

namespace tavrin::battle {
class state_t;
class system_t;
}  // namespace tavrin::battle

namespace tavrin::battle::unit {

struct battle_ref_t {
    battle_ref_t() = default;
    battle_ref_t(std::nullptr_t) {}
    // `battle` is a battle system (or a type derived from one); null makes
    // an empty reference.
    template <class Battle>
    battle_ref_t(Battle* battle) : system(battle), state(battle) {}
    // A battle of its state alone (the rules' tests): no battle system.
    battle_ref_t(state_t* battle) : state(battle) {}
    // A state and the battle system made on it (null for a state alone),
    // as the state hands itself out (state_t::mode()).
    battle_ref_t(system_t* system_in, state_t* state_in) : system(system_in), state(state_in) {}

    system_t* operator->() const { return system; }
    operator system_t*() const { return system; }

    system_t* system = nullptr;
    state_t* state = nullptr;
};

}  // namespace tavrin::battle::unit
