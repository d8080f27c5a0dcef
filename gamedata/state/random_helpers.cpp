/*
 * Turns generator output into yes-or-no chances, integers from a closed range and values picked by
 * configured weights. Results that are already certain return without drawing, so the arguments
 * decide how far a generator advances; changing those early returns would shift the later results
 * of the same sequence.
 */
#include "gamedata/state/random_helpers.h"

#include <algorithm>
#include <cmath>

#include "gamedata/tables/config.h"

namespace tavrin {

namespace {

template <class Generator>
bool chance_of(Generator& generator, double p) {
    if (p >= 1.0) {
        return true;
    }
    if (!(p > 0.0)) {  // 0, negative or NaN
        return false;
    }
    const double u = generator.uniform_real();
    return p > u;
}

}  // namespace

bool chance(Xorshift::xorshift_t<32>& generator, double p) {
    return chance_of(generator, p);
}

bool chance(Xorshift::xorshift_t<64>& generator, double p) {
    return chance_of(generator, p);
}

bool chance_with(Xorshift::xorshift_t<32>& generator, double p) {
    return chance_of(generator, p);
}

bool chance_with_either(std::array<Xorshift::xorshift_t<32>, 2>& generators, double p,
                        bool second) {
    return chance_of(generators[second ? 1 : 0], p);
}

std::int32_t uniform_int(Xorshift::xorshift_t<32>& generator, std::int32_t lo, std::int32_t hi) {
    if (hi <= lo) {
        return lo;
    }
    // Computed in 64 bits because the full range has 4294967296 values, one more than 32 bits can
    // hold. For 3 to 8 it is 6, both ends included.
    const std::uint64_t m = static_cast<std::uint64_t>(std::int64_t{hi} - lo) + 1;
    std::uint32_t offset = 0;
    if (m > 0xFFFFFFFFull) {
        // The whole 32-bit range: two outputs, every composition accepted.
        const std::uint64_t first = generator.next();
        offset = static_cast<std::uint32_t>((first << 31) | generator.next());
    } else {
        offset = generator.uniform_below(static_cast<std::uint32_t>(m));
    }
    // Added unsigned so that it wraps instead of overflowing: from -5, an offset of 7 gives 2.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + offset);
}

}  // namespace tavrin

namespace tavrin::data {

std::int32_t pick_weighted_config_value(Xorshift::xorshift_t<64>& generator, bool four_entry) {
    const std::int32_t first_cell = four_entry ? 146 : 128;
    const std::int32_t pairs = four_entry ? 4 : 8;
    weighted_list_t<std::int32_t> kept;
    for (std::int32_t k = 0; k < pairs; ++k) {
        // Each pair is a weight cell followed by its value cell: 128 to 143 for eight pairs, 146
        // to 153 for four.
        const std::int32_t weight_cell = first_cell + 2 * k;
        const std::int32_t value = config::get_int(weight_cell + 1, 0);
        // A pair with value 0 is left out, so its weight does not dilute the others. If none
        // remain, the answer is 0 and nothing is drawn.
        if (value == 0) {
            continue;
        }
        kept.emplace_back(config::get_double(weight_cell, 0.0), value);
    }
    if (kept.empty()) {
        return 0;
    }
    return pick_weighted(generator, kept);
}

// With the defaults, level 28 gives t = 27 / 54 = 0.5 and g = 12 - 6 * 0.5 = 9, so n = 1 has a
// chance of 1 in 81.
bool level_scaled_chance(std::int32_t n, Xorshift::xorshift_t<32>& generator, std::int32_t level) {
    const double b1 = config::get_double(124, 12.0);
    const double b2 = config::get_double(125, 6.0);
    const std::int32_t x1 = config::get_int(122, 1);
    const std::int32_t x2 = config::get_int(123, 55);
    // Equal end levels would divide by zero; t = 1 selects b2 instead.
    const double t = x2 == x1 ? 1.0
                              : (static_cast<double>(level) - static_cast<double>(x1)) /
                                    (static_cast<double>(x2) - static_cast<double>(x1));
    double g = b1 == b2 ? b1 : b1 + (b2 - b1) * t;
    // Levels outside x1 to x2 keep the value of the nearer end. The bounds are sorted because b1
    // may be the larger, as in the defaults, and std::clamp needs them in order.
    g = std::clamp(g, std::min(b1, b2), std::max(b1, b2));
    // n is read as unsigned, so a negative n becomes a huge exponent rather than a negative one.
    const double exponent = static_cast<double>(static_cast<std::uint32_t>(n)) + 1.0;
    return tavrin::chance(generator, 1.0 / std::pow(g, exponent));
}

}  // namespace tavrin::data
