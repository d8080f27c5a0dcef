#pragma once

// The 32-bit identifiers that the game data, the battle rules and the battle
// presentation pass between them. Many carry their kind in the high byte;
// 0 stands for none.

#include <cstdint>

namespace gameid {

// A battle unit (a unit serial): the key of a unit, of its on-screen actor
// and of its commands.
using UNIT_ID = std::int32_t;

// A unit race (a row of the unit table).
using RACE_ID = std::int32_t;

// An item kind (the id of an item's row of the unit table).
using ITEM_ID = std::int32_t;

}  // namespace gameid
