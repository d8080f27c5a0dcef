#pragma once

// The sight of the computer-controlled kinds that see as far as the battle
// configuration says: {0, unlimited} with passive kind 29; else btConfig
// cell 96 (default 2), kept in `cache` (0: not read yet) until the unit's
// clear_caches zeroes it.

#include <cstdint>

#include "battle/rules/unit/unit.h"

namespace tavrin::battle::unit {

sight_t configured_sight(const unit_t& unit, std::int32_t& cache);

}  // namespace tavrin::battle::unit
