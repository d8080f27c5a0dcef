#pragma once

// The level of a spawned unit: the given level (0x80000000 for the floor's
// level) plus the floor bonus and the mutant bonus, summed in 64 bits and
// kept within -0x7FFFFFFF to 0x7FFFFFFF.

#include <cstdint>

namespace tavrin::battle {

inline constexpr std::int32_t floor_level_value = static_cast<std::int32_t>(0x80000000u);

std::int32_t spawn_level(std::int32_t level, std::int32_t floor_level, std::int32_t floor_bonus,
                         std::int32_t mutant_bonus);

}  // namespace tavrin::battle
