#pragma once

// The integer game variables: a vector of signed 32-bit integers that the
// saved game state keeps under the key "ivalue". Until the saved state is
// loaded into it the vector is empty; every reader copes with that.
//
// The saved game state (gamedata/) keeps the vector as a lazy section: it
// installs a loader that turns stored bytes into the vector on first use,
// and every read through int_values() runs it first.

#include <cstdint>
#include <vector>

namespace tavrin::data {

// The variables after the first-use load; user-interface thread only.
std::vector<std::int32_t>& int_values();

// The vector itself, without the first-use load: the section's own storage.
std::vector<std::int32_t>& int_values_storage();

// Makes the vector current; installed once by the saved game state. Null
// (the default) means there is nothing to load.
using int_values_loader_t = void (*)();
void set_int_values_loader(int_values_loader_t loader);

// The first variable, or 0 when there is none.
std::int32_t first_int_value();

// Selector 1: the first variable. Selector 2: the partner of the first
// variable, 20 for 10 and 10 for 20, else 0. Other selectors, or no
// variables: 0.
std::int32_t int_value_partner(std::int32_t selector);

}  // namespace tavrin::data
