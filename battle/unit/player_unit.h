#pragma once

// The player character's unit class. Its operations come with the
// player's own rules; this is the class the registry finds the player by
// (system_t::get_player) and the factory makes.

#include "battle/unit/mixins.h"
#include "battle/unit/unit.h"

namespace tavrin::battle::unit {

class player_unit_t : public unit_t, public has_unit_chain_t {
public:
    using unit_t::unit_t;
};

}  // namespace tavrin::battle::unit
