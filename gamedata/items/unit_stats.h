#pragma once

// A unit's four stats: grown from its unit record to a level with the
// boost options of the battle units, the stats of a valet, the stat
// bonuses of passives (kind 1) and the contribution of the equipment a unit
// wears with its set bonus (kind 60).
//
// Stat-bonus rows (kind 1): parameter 1 is the stat index 0 to 3, value 1
// an addend and value 2 a factor on the base stat. Set-bonus rows (kind
// 60): parameters 1 to 3 an equipment condition (pattern3_matches), value 1
// an addend and value 2 a factor on the base's second stat.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gamedata/state/item_list.h"
#include "gamedata/tables/unit_records.h"
#include "gamedata/unit_tables/passive_table.h"

namespace tavrin::data {

// The stats at level L from base stats b and growth g (null: none), with
// the options boosted A, alternate B and alternate lowered C:
// 1. Without A and B: g's stats at L, or b without g.
// 2. Otherwise, with w := battle configuration cell 119 as an integer, the
//    stats are grown to L + w when A is set or B without C, else to L (b
//    without g); with B and C both set, L := L - w.
// 3. The hit points are multiplied by (L / 100) x cell 121 (1.0) + 1.
info::stat_block_t grow_unit_stats(std::int32_t level, bool boosted, bool alternate,
                                   bool alternate_lowered, const info::stat_block_t& base,
                                   const info::growinf_t* growth);

// compute_unit_stats (gamedata/tables/unit_records.h) under its second name.
info::stat_block_t unit_stats_at_level(const info::unitinf_t& unit, std::int32_t level);

// The stats of unit `id`'s record at the valet's level when the id is a
// valet, else at the record's valet minimum level; nothing without a
// record.
std::optional<info::stat_block_t> valet_stats(std::int32_t id);

// r := b, then for each kind-1 entry of the table in its order, with row R
// and count n: r[i] += (R's factor x b[i] + R's addend) x n, i being R's
// stat index. Factors apply to the base, so bonuses do not compound. A row
// whose stat index is outside 0..3 is skipped.
info::stat_block_t apply_stat_passives(const info::stat_block_t& base,
                                       const passive_table_t& table);
// The same for the hit points alone: only rows of stat index 0.
double apply_hp_passives(double base_hp, const passive_table_t& table);

// The valet passive table of the record with its youkon passives and
// `learned`, built without the common group, applied to the base; the base
// unchanged when no table results.
info::stat_block_t valet_stats_with_passives(const info::stat_block_t& base,
                                             const info::unitinf_t& record,
                                             const std::vector<info::skill_entry_t>& learned);
double valet_hp_with_passives(double base_hp, const info::unitinf_t& record,
                              const std::vector<info::skill_entry_t>& learned);
// The hit points of unit `id` after the passives of the skills it has
// learned at `level` and youriki `rank`; the base for id 0 or without a
// unit record.
double valet_hp_at(std::int32_t id, double base_hp, std::int32_t level, std::int32_t rank);
// valet_hp_at with the valet's own level (0 when the id is not a valet) and
// youriki rank ("ryriki", 0 when absent).
double valet_passive_value(std::int32_t id, double base_hp);

// The ids of the items of kinds 7, 8 and 9 that a unit wears, 0 for an
// empty slot.
using equipment_pattern_t = std::array<std::int32_t, 3>;

// Walking the list in order, every unique entry owned by `unit` whose kind
// is 7, 8 or 9 writes its id into slot 0, 1 or 2 (a later one replaces an
// earlier one).
equipment_pattern_t equipment_pattern(const item_list_t& bag, std::int32_t unit);

// True when at every position the pattern value is 0, or positive and
// equal to the value, or negative and its magnitude differs from the value.
bool pattern3_matches(const equipment_pattern_t& values, const equipment_pattern_t& pattern);

// What the unit's worn equipment adds to its stats: each worn piece (the
// unique entries of `bag` owned by the unit, in order; with `replacement`,
// as for_each_worn of gamedata/state/item_rules.h tries it on) adds its own stats
// through its passive table (item_t::add_stats_to_slot), counts its kind-60
// rows into one map shared by all pieces and sets its slot of the
// equipment pattern; then each counted row whose condition matches the
// pattern adds (factor x base[1] + addend) x count to the second value.
info::stat_block_t equipment_set_bonus(const info::stat_block_t& base, const item_list_t& bag,
                                       std::int32_t unit, const item_t* replacement = nullptr,
                                       bool same_kind = false);

}  // namespace tavrin::data
