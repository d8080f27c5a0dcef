// The unit's numbers: the stat block for its level, the passive and
// equipment bonuses on it, and two free rules that use HP: the capture
// chance and the HP-regeneration remainder.

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "battle/rules/unit/unit.h"
#include "gamedata/items/unit_stats.h"
#include "gamedata/party/valets.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::int32_t pinch_ratio_cell = 26;
constexpr double pinch_ratio_default = 0.2;
constexpr std::int32_t hp_unit_cell = 115;
constexpr std::int32_t hp_unit_default = 10000;

constexpr std::uint8_t ally_boost_mask = 0x0C;
constexpr std::uint8_t foe_boost_b = 0x04;
constexpr std::uint8_t foe_boost_c = 0x08;

}  // namespace

double pinch_ratio() {
    return config::get_double(pinch_ratio_cell, pinch_ratio_default);
}

// Entry 0 of the stat block is HP. Each call recomputes the bonuses; only the base stats are
// cached.
double unit_t::max_hp() const {
    return stats()[0];
}

stat_block_t unit_t::equipment_bonus() const {
    return equipment_bonus_for(base_stats());
}

// The cached block is valid for one level and one side word, since both feed the growth
// calculation. Without an origin record the bases are zero and the growth record is null.
stat_block_t unit_t::base_stats() const {
    const std::int32_t at_level = level();
    const std::uint32_t side_word = side.word();
    if (stats_cached && at_level == stats_key_level && side_word == stats_key_side) {
        return stats_cache;
    }
    stat_block_t bases{};
    const info::growinf_t* growth = nullptr;
    if (origin_record != nullptr) {
        for (std::size_t i = 0; i < bases.size(); ++i) {
            bases[i] = origin_record->base_stat(i);
        }
        growth = info::find_growinf(origin_record->growth_id());
    }
    const bool a = (side.ally & ally_boost_mask) != 0;
    const bool b = (side.foe & foe_boost_b) != 0;
    const bool c = (side.foe & foe_boost_c) != 0;
    stats_cache = data::grow_unit_stats(at_level, a, b, c, bases, growth);
    stats_key_level = at_level;
    stats_key_side = side_word;
    stats_cached = true;
    return stats_cache;
}

// Both bonuses are worked out from the base stats, so passive and equipment percentages add up
// rather than compound. HP is raised to at least 1 after both.
stat_block_t unit_t::stats() const {
    const stat_block_t base = base_stats();
    stat_block_t bonus{};
    passive_stat_bonus(bonus, base);
    stat_block_t result = base;
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] += bonus[i];
    }
    add_equipment_bonus(result, base);
    result[0] = std::max(result[0], 1.0);
    return result;
}

void unit_t::passive_stat_bonus(stat_block_t& out, const stat_block_t& base) const {
    out = {};
    if (!has_passive(1)) {
        return;
    }
    any_passive(1, [&out, &base](const info::passiveinf_t& row) {
        const std::int32_t i = row.parameter(0);
        // A row whose stat index lies outside the block is ignored.
        if (i >= 0 && i < static_cast<std::int32_t>(out.size())) {
            out[i] += static_cast<double>(row.value_2()) * base[i] + row.value_1();
        }
        return false;
    });
}

// Scales a chance that depends on the attempt by a factor for the remaining HP. With a pinch ratio
// of 0.2, n = 5, a = 0.2 and b = 0.6, attempt 3 gives t = 0.5 and a base of 0.4. At 60% HP the
// factor lies midway between c and d; with c = 0.2 and d = 1 that is 0.6, so the result is 0.24.
double capture_chance(std::int32_t attempt, double hp, double max_hp,
                      const info::captureinf_t& capture_row) {
    const double pinch = pinch_ratio();
    // Keeps the divisor above zero when the pinch ratio is 1 or more.
    const double span = std::max(1.0 - pinch, std::numeric_limits<double>::min());
    const double ratio = std::clamp(hp / std::max(1.0, max_hp), 0.0, 1.0);
    const std::int32_t n = capture_row.i32_at(8);
    const double a = capture_row.f32_at(12);
    const double b = capture_row.f32_at(16);
    const double c = capture_row.f32_at(20);
    const double d = capture_row.f32_at(24);
    double base = b;
    // For a valet the attempt plays no part and the base stays at b.
    if (!data::is_valet(capture_row.i32_at(4))) {
        // A single-step row goes straight to b, as the formula would divide by zero. Attempts past
        // n are held at b by the clamp below.
        const double t =
            n == 1 ? 1.0 : (static_cast<double>(attempt) - 1.0) / (static_cast<double>(n) - 1.0);
        base = std::clamp(a + (b - a) * t, std::min(a, b), std::max(a, b));
    }
    // At or below the pinch ratio, lower HP brings no further gain and the factor is left out.
    if (ratio <= pinch) {
        return base;
    }
    const double f =
        std::clamp(d + (c - d) * (ratio - pinch) / span, std::min(c, d), std::max(c, d));
    return f * base;
}

// Takes the whole units out of the accumulator and leaves the remainder there with its sign. With
// a unit of 10000, -25000 returns -2 and leaves -5000.
std::int32_t take_whole_units(std::int32_t& accumulator) {
    // |INT_MIN| does not fit 32 bits: the division is done in 64.
    const std::int64_t d =
        std::max<std::int64_t>(1, config::get_int(hp_unit_cell, hp_unit_default));
    const std::int64_t v = accumulator;
    const std::int64_t magnitude = v < 0 ? -v : v;
    // Less than one unit stays untouched, so small amounts build up over several calls.
    if (magnitude < d) {
        return 0;
    }
    const std::int64_t sign = v < 0 ? -1 : 1;
    accumulator = static_cast<std::int32_t>(sign * (magnitude % d));
    const std::int64_t whole = sign * (magnitude / d);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        whole, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace tavrin::battle::unit
