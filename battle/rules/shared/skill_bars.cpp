/*
 * Works out which skill ids a unit may not use and strips them from a list of granted passive rows
 * or of AI candidates. Both list filters begin by building the two sets from the unit's present
 * state, then drop first-set ids outright and weigh second-set ids against the AI state's
 * seen_set. A unit without an AI state has its second-set ids dropped outright too. Consulting
 * seen_set goes together with raising set_enabled, so a call can change the unit even when no
 * entry is removed.
 */
#include "battle/rules/shared/skill_bars.h"

#include <algorithm>

#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t group_skill_kind = 87;
constexpr std::int32_t hp_window_kind = 117;
constexpr std::int32_t chance_bar_kind = 122;
constexpr std::int32_t dungeon_bar_kind = 162;
constexpr std::int32_t group_bar_kind = 165;

// The computer-controlled unit's AI state, made on first use; null for any
// other unit.
ai_t* bar_ai_of(unit::unit_t& unit) {
    // The type test comes before ai_of so that asking about another kind of unit never creates an
    // AI state for it.
    if (dynamic_cast<unit::npc_unit_t*>(&unit) == nullptr) {
        return nullptr;
    }
    return ai_of(unit);
}

std::int32_t candidate_skill_id(const skill_candidate_t& candidate) {
    // Because an empty entry reads as id 0, such a candidate leaves the list only when a set
    // contains 0.
    return candidate.entry ? candidate.entry.skill_id() : 0;
}

}  // namespace

bar_sets_t build_bar_sets(unit::unit_t& unit) {
    bar_sets_t sets;
    if (unit.has_passive(group_skill_kind)) {
        // The result is ignored here and below: the visitors are run for the ids they put into the
        // sets.
        unit.any_passive(group_skill_kind, make_group_skill_bar(unit, sets.first, sets.second));
    }
    if ((unit.side.foe & unit::side_t::foe_grade2) == 0) {
        return sets;
    }
    if (unit.has_passive(hp_window_kind)) {
        // Measured against at least 1 HP, as the pinch test measures: a
        // maximum of 0 (or not a number) never yields a NaN ratio, which
        // would lie outside every window and bar every row.
        const double max_hp = std::max(1.0, unit.max_hp());
        // The 1.0 above must stay the first argument of std::max: a comparison with NaN is false,
        // so the first argument is returned. Swapped, a NaN maximum would pass through.
        const double ratio = unit.clamp_to_hp(max_hp) / max_hp;
        unit.any_passive(hp_window_kind, make_hp_window_bar(ratio, sets.first));
    }
    if (unit.has_passive(dungeon_bar_kind) && unit.battle_state != nullptr &&
        unit.battle_state->game() != nullptr) {
        unit.any_passive(dungeon_bar_kind,
                         make_dungeon_bar(unit.battle_state->game()->dungeon2(), sets.first));
    }
    if (unit.has_passive(group_bar_kind)) {
        unit.any_passive(group_bar_kind, make_group_bar(unit, sets.first));
    }
    if (unit.has_passive(chance_bar_kind)) {
        // Fetched only once a chance row is known to exist, so building the sets creates no AI
        // state for a unit that has none of these rows.
        if (ai_t* ai = bar_ai_of(unit); ai != nullptr) {
            unit.any_passive(chance_bar_kind, make_chance_bar(unit, *ai, sets.first, sets.second));
        }
    }
    return sets;
}

void apply_skill_bars(unit::unit_t& unit, std::vector<const info::passiveinf_t*>& granted,
                      std::int32_t /*extra*/) {
    const bar_sets_t sets = build_bar_sets(unit);
    restrict_granted_skills(unit, granted, sets.first, 0);
    restrict_granted_skills(unit, granted, sets.second, 1);
}

void apply_candidate_bars(unit::unit_t& unit, std::vector<skill_candidate_t>& candidates) {
    const bar_sets_t sets = build_bar_sets(unit);
    if (!sets.first.empty()) {
        std::erase_if(candidates, [&sets](const skill_candidate_t& candidate) {
            return sets.first.contains(candidate_skill_id(candidate));
        });
    }
    if (ai_t* ai = bar_ai_of(unit); ai != nullptr) {
        // Raised even when the second set is empty, so this branch cannot be skipped just because
        // there is nothing to remove.
        ai->set_enabled = true;
        if (!sets.second.empty()) {
            std::erase_if(candidates, [&sets, ai](const skill_candidate_t& candidate) {
                const std::int32_t id = candidate_skill_id(candidate);
                return sets.second.contains(id) && ai->seen_set.contains(id);
            });
        }
    } else if (!sets.second.empty()) {
        std::erase_if(candidates, [&sets](const skill_candidate_t& candidate) {
            return sets.second.contains(candidate_skill_id(candidate));
        });
    }
}

void restrict_granted_skills(unit::unit_t& unit, std::vector<const info::passiveinf_t*>& granted,
                             const std::set<std::int32_t>& barred, std::int32_t mode) {
    // Mode 0 bypasses the AI state altogether, neither creating it nor raising its flag.
    if (mode != 0) {
        if (ai_t* ai = bar_ai_of(unit); ai != nullptr) {
            ai->set_enabled = true;
            std::erase_if(granted, [&barred, ai, mode](const info::passiveinf_t* row) {
                const std::int32_t id = granted_skill_id(row);
                if (!barred.contains(id)) {
                    return false;
                }
                // For a barred id and mode 1, a seen id gives 1 >= 0 and the row goes, while an
                // unseen id gives 1 < 1 and the row stays. A negative mode reverses both answers.
                return ai->seen_set.contains(id) ? mode >= 0 : mode < 1;
            });
            // Leaving here keeps the plain removal below from taking the rows that the seen test
            // has just spared.
            return;
        }
    }
    if (!barred.empty()) {
        std::erase_if(granted, [&barred](const info::passiveinf_t* row) {
            return barred.contains(granted_skill_id(row));
        });
    }
}

bool skill_kept_for(unit::unit_t& unit, std::int32_t skill_id, std::int32_t count) {
    if (count == 0) {
        return true;
    }
    ai_t* ai = bar_ai_of(unit);
    if (ai == nullptr) {
        return true;
    }
    ai->set_enabled = true;
    // True means keep here, whereas the same expression in restrict_granted_skills means remove.
    // Count 2 keeps a seen skill and refuses an unseen one; count -1 does the opposite.
    return ai->seen_set.contains(skill_id) ? count >= 0 : count < 1;
}

}  // namespace tavrin::battle::logic
