#pragma once

// The integer game variables: a vector of signed 32-bit integers that the
// saved game state keeps under the key "ivalue". Until the saved state is
// loaded into it the vector is empty; every reader copes with that.

#include <cstdint>
#include <vector>

namespace tavrin::data {

// The variables; user-interface thread only.
std::vector<std::int32_t>& int_values();

// The first variable, or 0 when there is none.
std::int32_t first_int_value();

// Selector 1: the first variable. Selector 2: the partner of the first
// variable, 20 for 10 and 10 for 20, else 0. Other selectors, or no
// variables: 0.
std::int32_t int_value_partner(std::int32_t selector);

}  // namespace tavrin::data
