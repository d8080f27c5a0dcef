#pragma once

// The paid build-up of a valet's levels. A build-up raises the valet's best
// experience and best level from its best experience on, leaving its
// current level and experience as they were; its price comes from the cost
// table of the battle configuration:
//   cell 10  number of levels N (99; clamped to 0..32767)
//   cell 11  cost of the last level (999999)
//   cell 12  cost factor, real (1.0)
//   cell 13  cost addend (100)
// Costs are computed in 64 bits and saturate at 2147483647.

#include <cstdint>
#include <vector>

#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/valet_sections.h"

namespace tavrin::data {

// The cost table, built on first use and kept until
// reset_buildup_cost_table: N + 1 entries; entry 0 is 0, entry N cell 11 and
// entry k (N - 1 down to 1) ((entry k+1 x factor + addend) / 10, truncated
// toward zero) x 10. Entry k is the cost of reaching level k from k - 1.
const std::vector<std::int32_t>& buildup_cost_table();
// Empties the table (the reset of all game data); the next use builds it
// from the configuration as then read.
void reset_buildup_cost_table();
// 0 for a level of 0 or less, cell 11 at or above N, else table entry
// `level`.
std::int32_t buildup_level_cost(std::int32_t level);
// [0, entry start+1, entry start+1 + entry start+2, ...] up to level
// min(end, N), for start at least 0; empty when start is not below that end
// or not below N. With `affordable_only` the list stops before the first
// element above the money (integer variable 3).
std::vector<std::int32_t> cumulative_buildup_costs(std::int32_t start, std::int32_t end,
                                                   bool affordable_only);
// The larger of the level that the valet's best experience reaches under
// the player level cap (cell 6) and its current level.
std::int32_t valet_buildup_start_level(const valet_record_t& valet);
// The cumulative costs from the valet's start level to the valet level cap:
// element n is the price of n levels. Empty for a non-valet.
std::vector<std::int32_t> valet_buildup_costs(std::int32_t id, bool affordable_only);

struct buildup_result_t {
    info::level_result_t result;
    bool done = false;
    friend bool operator==(const buildup_result_t&, const buildup_result_t&) = default;
};
// Builds the valet up by `levels` levels and takes the price from the money.
// Refused (all zero) for a non-valet, levels below 1 or not below the length
// of the valet's cost list, and when the money is below the price. The
// result compares the raised level with the level and best level held at
// the best experience.
buildup_result_t build_up_valet(std::int32_t id, std::int32_t levels);

}  // namespace tavrin::data
