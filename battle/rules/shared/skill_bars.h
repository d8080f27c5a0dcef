#pragma once

// Skill bars: the passives that forbid a unit some of its skills (while its
// HP lies outside a window, while it holds or lacks a passive group, while
// the dungeon's step passives hold or lack a kind, or by chance) turned into
// two sets of barred skill ids, and the filters that apply them to the
// skills passives grant in an act and to the AI's candidate skills.
//
// The sets, built empty for each call, from the unit's rows (its own table,
// its group table and the common set), in this order:
//   1. kind 87 for every unit (first or second set by p3);
//   2. only for a unit with bit 1 of its foe byte:
//   3. kind 117 against the HP ratio clamp_to_hp(m) / m with
//      m = max(1, max_hp), as the pinch test measures (first);
//   4. kind 162 against the dungeon's step passives (first);
//   5. kind 165 against the unit's groups (first);
//   6. kind 122 with its cached chance, for a computer-controlled unit only
//      (first or second by p1).
// The per-row tests are the visitors of battle/rules/shared/passive_visitors.h.
//
// The AI's sealing filter is apply_candidate_bars, the act's sealing filter
// for passive rows is apply_skill_bars, and the act's seen test of a
// kind-140 skill is skill_kept_for. Every filter keeps the survivors'
// order.
//
// User-interface thread only.

#include <cstdint>
#include <set>
#include <vector>

#include "battle/rules/unit/skill_cache.h"
#include "gamedata/tables/small_records.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct bar_sets_t {
    std::set<std::int32_t> first;
    std::set<std::int32_t> second;
};

// Steps 1 to 6 above. The dungeon record comes through the unit's battle
// system; a unit outside a battle has none and its kind-162 rows bar
// nothing.
bar_sets_t build_bar_sets(unit::unit_t& unit);

// The act's filter: restrict_granted_skills with the first set (mode 0),
// then with the second (mode 1). `extra` is handed on by the act execution;
// the filter does not read it.
void apply_skill_bars(unit::unit_t& unit, std::vector<const info::passiveinf_t*>& granted,
                      std::int32_t extra);
// The AI's filter over its candidates (a candidate without an option is
// skill id 0): the first set's ids go; then for a computer-controlled unit
// its AI state's bar flag (set_enabled) is set and the second set's ids that
// its skill map (seen_set) holds go; for any other unit every id of the
// second set goes.
void apply_candidate_bars(unit::unit_t& unit, std::vector<skill_candidate_t>& candidates);
// With `mode` not 0 on a computer-controlled unit: sets the bar flag and
// removes the rows whose granted skill id is in `barred` and, with the id in
// the skill map, mode >= 0, or, without it, mode < 1 (mode 1 removes exactly
// the set's ids the map holds). Otherwise removes every row whose id is in
// `barred`.
void restrict_granted_skills(unit::unit_t& unit, std::vector<const info::passiveinf_t*>& granted,
                             const std::set<std::int32_t>& barred, std::int32_t mode);
// The single-id form: true for count 0 or a unit that is not computer-
// controlled; otherwise the bar flag is set and the answer is count >= 0
// when the skill map holds the id, count < 1 when it does not.
bool skill_kept_for(unit::unit_t& unit, std::int32_t skill_id, std::int32_t count);

}  // namespace tavrin::battle::logic
