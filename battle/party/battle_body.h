#pragma once

// The battle on the process stack: the holder "Battle" owns at most one
// body, and the body owns the battle system as its core (its only owning
// reference besides short-lived ones). Script-facing services find the
// system through the holder; rules are handed the system by reference.

#include <functional>
#include <memory>

namespace tavrin::process::stepping::detail {
class process_t;
}

namespace tavrin::battle {

class system_t;

// The system that the holder's body runs; null without a body, or when the
// body runs another kind of core.
system_t* system_of(const process::stepping::detail::process_t& holder);

// Makes the holder's body around the system that `make` returns (the body
// is made stopped, inactive and invisible below the scripts): 1 when it
// was made; -1 when a body exists (nothing is made); 0 when `make` threw or
// gave no system (logged; no body stays).
int create_battle_body(process::stepping::detail::process_t& holder,
                       const std::function<std::shared_ptr<system_t>()>& make);

}  // namespace tavrin::battle
