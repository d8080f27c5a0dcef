/*
 * Works out the four stats of units and valets in separate steps: growth to a level, bonuses from
 * kind-1 passive rows, and the contribution of worn equipment. The passive and equipment steps
 * take a base block and measure their factors against that unchanged base, never against a running
 * total. The valet functions go from id to unit record to learned skills, build a temporary
 * passive table from these and hand it to the stat or hit-point variant. No state is kept here
 * between calls.
 */
#include "gamedata/items/unit_stats.h"

#include <cstddef>

#include "gamedata/common/saturate.h"
#include "gamedata/items/passives.h"
#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "gamedata/state/item_rules.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"

namespace tavrin::data {

namespace {

constexpr auto stat_bonus_kind = info::passive{1};
constexpr auto set_bonus_kind = info::passive{60};

// Without growth data the level has no effect here, though grow_unit_stats may still scale the hit
// points afterwards.
info::stat_block_t grown(std::int32_t level, const info::stat_block_t& base,
                         const info::growinf_t* growth) {
    return growth != nullptr ? info::growinf_t::stats_at_level(level, base, *growth) : base;
}

// The stat index of a stat-bonus row, or nothing when it names no stat.
std::optional<std::size_t> stat_index(const info::passiveinf_t& row) {
    // The accessor counts from 0, so parameter(0) is the parameter 1 of the header's description.
    // The range check keeps a bad row from indexing outside the four stats.
    const std::int32_t i = row.parameter(0);
    if (i < 0 || i > 3) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(i);
}

// The slot of an equipment kind in the pattern, or nothing.
std::optional<std::size_t> pattern_slot(std::int32_t kind) {
    if (!is_equipment_kind(kind)) {
        return std::nullopt;
    }
    // Kinds 7, 8 and 9 become slots 0, 1 and 2; the check above keeps the subtraction inside the
    // pattern array.
    return static_cast<std::size_t>(kind - info::unitinf_t::kind_weapon);
}

}  // namespace

info::stat_block_t grow_unit_stats(std::int32_t level, bool boosted, bool alternate,
                                   bool alternate_lowered, const info::stat_block_t& base,
                                   const info::growinf_t* growth) {
    if (!boosted && !alternate) {
        return grown(level, base, growth);
    }
    const std::int32_t offset = config::get_int(119, 0);
    const bool raised = boosted || (alternate && !alternate_lowered);
    // The sum is formed in 64 bits and then clamped, so an extreme level plus the offset cannot
    // overflow.
    info::stat_block_t stats =
        grown(raised ? saturate_to_int32(std::int64_t{level} + offset) : level, base, growth);
    // The hit-point level is separate from the growth level and is never raised. With level 50, an
    // offset of 10 and cell 121 at 1.0, boosted alone grows the stats at 60 but multiplies hit
    // points by 1.5; alternate with lowered grows them at 50 and multiplies by 1.4.
    std::int32_t hp_level = level;
    if (alternate && alternate_lowered) {
        hp_level = saturate_to_int32(std::int64_t{level} - offset);
    }
    stats[0] *= static_cast<double>(hp_level) / 100.0 * config::get_double(121, 1.0) + 1.0;
    return stats;
}

info::stat_block_t unit_stats_at_level(const info::unitinf_t& unit, std::int32_t level) {
    return compute_unit_stats(unit, level);
}

std::optional<info::stat_block_t> valet_stats(std::int32_t id) {
    const info::unitinf_t* record = info::find_unitinf(id);
    if (record == nullptr) {
        return std::nullopt;
    }
    const std::int32_t level = is_valet(id) ? valet_level(id) : record->valet_min_level();
    return compute_unit_stats(*record, level);
}

info::stat_block_t apply_stat_passives(const info::stat_block_t& base,
                                       const passive_table_t& table) {
    info::stat_block_t result = base;
    auto [first, last] = table.equal_range(stat_bonus_kind);
    for (auto it = first; it != last; ++it) {
        const auto& [entry, count] = it->second;
        if (entry.row == nullptr) {
            continue;
        }
        const std::optional<std::size_t> i = stat_index(*entry.row);
        if (!i) {
            continue;
        }
        // Reads base, not result, so rows do not compound. For a base of 100, a row with factor
        // 0.1, addend 5 and count 2 adds (10 + 5) x 2 = 30, whatever other rows have added.
        result[*i] += (static_cast<double>(entry.row->value_2()) * base[*i] +
                       static_cast<double>(entry.row->value_1())) *
                      static_cast<double>(count);
    }
    return result;
}

// Must stay in step with the stat 0 arithmetic of apply_stat_passives, or the two would give
// different hit points for the same table.
double apply_hp_passives(double base_hp, const passive_table_t& table) {
    double hp = base_hp;
    auto [first, last] = table.equal_range(stat_bonus_kind);
    for (auto it = first; it != last; ++it) {
        const auto& [entry, count] = it->second;
        if (entry.row == nullptr || entry.row->parameter(0) != 0) {
            continue;
        }
        hp += (static_cast<double>(entry.row->value_2()) * base_hp +
               static_cast<double>(entry.row->value_1())) *
              static_cast<double>(count);
    }
    return hp;
}

info::stat_block_t valet_stats_with_passives(const info::stat_block_t& base,
                                             const info::unitinf_t& record,
                                             const std::vector<info::skill_entry_t>& learned) {
    // The holder starts empty because a table already held would be returned as it is, ignoring
    // the skills passed in.
    passive_table_ptr holder;
    const passive_table_ptr table = valet_youkon_passives(holder, record, learned, false);
    return table != nullptr ? apply_stat_passives(base, *table) : base;
}

double valet_hp_with_passives(double base_hp, const info::unitinf_t& record,
                              const std::vector<info::skill_entry_t>& learned) {
    passive_table_ptr holder;
    const passive_table_ptr table = valet_youkon_passives(holder, record, learned, false);
    return table != nullptr ? apply_hp_passives(base_hp, *table) : base_hp;
}

double valet_hp_at(std::int32_t id, double base_hp, std::int32_t level, std::int32_t rank) {
    if (id == 0) {
        return base_hp;
    }
    const info::unitinf_t* record = info::find_unitinf(id);
    if (record == nullptr) {
        return base_hp;
    }
    return valet_hp_with_passives(base_hp, *record, info::learned_skills(id, level, rank));
}

double valet_passive_value(std::int32_t id, double base_hp) {
    // An id that is not a valet uses level 0 here, whereas valet_stats falls back to the record's
    // valet minimum level.
    const std::int32_t level = is_valet(id) ? valet_level(id) : 0;
    return valet_hp_at(id, base_hp, level, valet_youriki_rank(id));
}

equipment_pattern_t equipment_pattern(const item_list_t& bag, std::int32_t unit) {
    equipment_pattern_t pattern{};
    for (const item_t& entry : bag.entries) {
        if (!entry.is_unique() || entry.owner != unit) {
            continue;
        }
        if (const std::optional<std::size_t> slot = pattern_slot(entry.kind())) {
            pattern[*slot] = entry.id;
        }
    }
    return pattern;
}

bool pattern3_matches(const equipment_pattern_t& values, const equipment_pattern_t& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Widened to 64 bits so that negating the lowest 32-bit value cannot overflow.
        const std::int64_t p = pattern[i];
        const std::int64_t v = values[i];
        if (p == 0) {
            continue;
        }
        // A pattern of {5, 0, -7} accepts {5, 9, 8} and rejects {5, 9, 7}. An empty slot holds 0,
        // so it fails a positive condition but satisfies a negative one.
        if (p > 0 ? p != v : -p == v) {
            return false;
        }
    }
    return true;
}

info::stat_block_t equipment_set_bonus(const info::stat_block_t& base, const item_list_t& bag,
                                       std::int32_t unit, const item_t* replacement,
                                       bool same_kind) {
    // Starts at zero: the result is only what the equipment adds, not the base plus the bonus.
    info::stat_block_t result{};
    passive_counts_t counts;
    equipment_pattern_t pattern{};
    for_each_worn(bag, unit, replacement, same_kind, [&](const item_t& entry) {
        // This table ends with each piece while counts keeps the row pointers, so the rows
        // themselves must outlive it.
        const passive_table_t table = entry.passive_table(unit, true);
        entry.add_stats_to_slot(base, result, &table);
        for (const auto& [row, count] : count_passives(table, set_bonus_kind)) {
            // Counts are summed per row, so a row carried once by each of two pieces is applied
            // with count 2.
            counts[row] += count;
        }
        if (const std::optional<std::size_t> slot = pattern_slot(entry.kind())) {
            pattern[*slot] = entry.id;
        }
    });
    // Runs only after every worn piece has been visited, since a condition may name a slot that a
    // later piece fills.
    for (const auto& [row, count] : counts) {
        const equipment_pattern_t condition{row->parameter(0), row->parameter(1),
                                            row->parameter(2)};
        if (!pattern3_matches(pattern, condition)) {
            continue;
        }
        result[1] +=
            (static_cast<double>(row->value_2()) * base[1] + static_cast<double>(row->value_1())) *
            static_cast<double>(count);
    }
    return result;
}

}  // namespace tavrin::data
