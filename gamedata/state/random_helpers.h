#pragma once

// The random decisions of the game rules over the two xorshift kinds
// (base/math/random.h): the probability test, the weighted picks, the pick
// of a configured value and the level-scaled chance. Each caller owns its
// generator; the draws advance it. Uniform reals always take two outputs.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/math/random.h"

namespace tavrin {

// True when p is 1 or more and false when p is 0 or less or NaN, both
// without a draw; otherwise one uniform real u is drawn and the answer is
// p > u.
bool chance(Xorshift::xorshift_t<32>& generator, double p);
bool chance(Xorshift::xorshift_t<64>& generator, double p);
// chance over a 32-bit generator the caller passes.
bool chance_with(Xorshift::xorshift_t<32>& generator, double p);
// chance over the first of two adjacent 32-bit generators, or the second
// when `second` is set.
bool chance_with_either(std::array<Xorshift::xorshift_t<32>, 2>& generators, double p, bool second);

// A uniform integer in [lo, hi] from a 32-bit generator: lo +
// uniform_below(hi - lo + 1), whose rejection draws 31-bit outputs r until
// r / m < 0x7FFFFFFF / m or 0x7FFFFFFF mod m = m - 1 (m = hi - lo + 1) and
// takes r mod m. Ranges wider than 2^31 compose two outputs, as
// uniform_below does (one output alone would never pass the test there). An
// empty or one-value range (hi <= lo) gives lo without a draw.
std::int32_t uniform_int(Xorshift::xorshift_t<32>& generator, std::int32_t lo, std::int32_t hi);

}  // namespace tavrin

namespace tavrin::data {

// A weighted list: {weight, value} pairs in the caller's order.
template <class Value>
using weighted_list_t = std::vector<std::pair<double, Value>>;

// The walk of every weighted pick over [first, last) at the drawn point x
// (u x total): the first entry whose weight (`weight_of(entry)`) is at
// least x is chosen, else x := x - weight and the walk goes on; the last
// entry when none was chosen (rounding, or a total above the sum of the
// weights). `last` for an empty range.
template <class Iterator, class WeightOf>
Iterator weighted_walk(Iterator first, Iterator last, double x, WeightOf weight_of) {
    Iterator chosen = last;
    for (Iterator it = first; it != last; ++it) {
        const double weight = weight_of(*it);
        if (x <= weight) {
            return it;
        }
        x -= weight;
        chosen = it;
    }
    return chosen;
}

// One uniform real u, r := u x total, then the weighted walk at r. An empty
// list answers Value{} without a draw.
template <class Value>
Value pick_weighted_with_total(Xorshift::xorshift_t<64>& generator,
                               const weighted_list_t<Value>& list, double total) {
    if (list.empty()) {
        return Value{};
    }
    const double r = generator.uniform_real() * total;
    return weighted_walk(list.begin(), list.end(), r, [](const auto& pair) { return pair.first; })
        ->second;
}

// pick_weighted_with_total with the sum of the weights.
template <class Value>
Value pick_weighted(Xorshift::xorshift_t<64>& generator, const weighted_list_t<Value>& list) {
    double total = 0.0;
    for (const auto& entry : list) {
        total += entry.first;
    }
    return pick_weighted_with_total(generator, list, total);
}

// A value of the battle configuration picked by weight: with `four_entry`
// the weights of cells 146, 148, 150, 152 and the values of cells 147,
// 149, 151, 153; without it the weights 128 to 142 (even) and the values
// 129 to 143 (odd). Pairs whose value cell is missing or 0 are dropped; a
// missing weight is 0.0. 0 when no pair is kept, without a draw.
std::int32_t pick_weighted_config_value(Xorshift::xorshift_t<64>& generator, bool four_entry);

// The chance 1 / g^(n + 1) (n taken as unsigned) at `level`, where g runs
// linearly from cell 124 (12.0) at level cell 122 (1) to cell 125 (6.0) at
// level cell 123 (55) and is clamped between the two bases.
bool level_scaled_chance(std::int32_t n, Xorshift::xorshift_t<32>& generator, std::int32_t level);

}  // namespace tavrin::data
