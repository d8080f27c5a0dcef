#pragma once

// The mode's side of a floor load: the battle's side (prepare_stratum,
// battle/rules/floor/floor_loading.h) fills the floor state and chooses the
// layout; the battle system then builds it through the floor holder and
// loads the field (system_t::load_raw_stratum, load_arena).

namespace tavrin::battle {

class system_t;

// Fills the floor state from the game data, computes the terrain flags,
// clears the floor options, empties the race weights and loads the
// layout the floor's kind calls for (layout version 2). False without a
// floor record or when the layout cannot be built.
bool load_stratum(system_t& system, bool restore);

}  // namespace tavrin::battle
