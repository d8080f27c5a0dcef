#pragma once

// The decisions of a trap's flow that need no screen: the avoidance roll
// and the bag entry an item guard gives up.

#include <cstdint>

#include "base/math/random.h"

namespace tavrin::data {
class item_list_t;
}

namespace tavrin::battle {

// The avoidance of a stepped trap. `base` is the configured chance of
// avoiding it, `sum` the trap tendency of the party (count-weighted
// factors). Avoided when the base roll succeeds and (sum <= 0, or a second
// roll of sum fails), or when the base roll fails, sum < 0 and a roll of
// -sum succeeds: a positive sum cancels an avoidance with probability sum,
// a negative one gives a second avoidance with probability -sum. Rolls of
// 0 or less and of 1 or more draw nothing.
bool trap_avoided(Xorshift::xorshift_t<64>& generator, double base, double sum);

// The position of the first entry of item `id` that a guard may use up;
// worn unique pieces (a unique entry with an owner) are passed over. -1
// when there is none.
std::int32_t guard_item_index(const data::item_list_t& bag, std::int32_t id);

}  // namespace tavrin::battle
