#pragma once

// The battle on the process stack: the holder "Battle" owns at most one
// body, and the body owns the battle system as its core (its only owning
// reference besides short-lived ones). Script-facing services find the
// system through the holder; rules are handed the system by reference.

#include <functional>
#include <memory>

#include "gamedata/tables/battle_link.h"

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

// The game data's link to the battle that `holder` runs: a battle runs
// while the holder's body holds a system, and item generation draws from
// that system's acquisition generators.
class held_battle_link_t final : public data::battle_link_t {
public:
    explicit held_battle_link_t(process::stepping::detail::process_t& holder) : holder_(holder) {}
    bool battle_running() const override;
    generator_set_t* live_generators() override;

private:
    process::stepping::detail::process_t& holder_;
};

}  // namespace tavrin::battle
