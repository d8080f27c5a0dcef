/*
 * Answers whether a unit may act, move, use items or use a given skill, from its passives, its hug
 * state, the floor and the party's resources. The checks build on each other: inaction_reason is
 * the base, can_use_skills adds the kind-25 seals, and is_skill_allowed adds the record's own
 * refusals. On top of that, can_pay_skill looks at MP and fullness, while can_use_skill_now looks
 * at listeners and DP. Seal tests run a visitor over the kind-25 passives, which either answers
 * directly or edits a local mask.
 */
#include "battle/rules/logic/action/eligibility.h"

#include <array>
#include <cmath>
#include <set>

#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/skill_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t seal_kind = 25;
constexpr std::int32_t inaction_kind = 54;
constexpr std::int32_t kind_40 = 40;
constexpr std::int32_t listener_skill_kind = 75;
constexpr std::int32_t absent_companions_kind = 71;
constexpr std::int32_t range_live_members = 0x220000fc;

// The first byte is the low one, so the bytes 0x3A and 0x0F give 0x0F3A.
std::uint32_t mask_of(const std::array<std::uint8_t, 2>& mask) {
    return static_cast<std::uint32_t>(mask[0]) | (static_cast<std::uint32_t>(mask[1]) << 8);
}

std::uint32_t seal_word(const unit::unit_t& unit) {
    std::uint32_t seal = 0;
    // The collector writes into seal by reference, so the result of any_passive is not needed.
    // Without a kind-25 passive the word stays 0, which skill_not_sealed takes as nothing sealed.
    if (unit.has_passive(seal_kind)) {
        unit.any_passive(seal_kind, make_seal_mask_collector(seal));
    }
    return seal;
}

bool enemies_halted(const unit::unit_t& unit) {
    return unit.system != nullptr && unit.system->floor_settings.world_stop != nullptr;
}

std::uint32_t difficulty_rules(const state_t& system) {
    return system.difficulty != nullptr ? system.difficulty->rule_flags() : 0u;
}

bool has_effect_kind(const info::skillinf_t& record, std::int32_t kind) {
    // The kind may sit on another row with the same id than the one passed in, so the whole range
    // is searched.
    for (const info::skillinf_t& row : info::skillinf_range(record.id())) {
        if (row.kind() == kind) {
            return true;
        }
    }
    return false;
}

// Step 1's listener test: some listener unit lives (and, for the range
// 0x220000fc, lacks passive 131).
bool listeners_allow(state_t& system, const info::skillinf_t& record) {
    if (record.range_id() == range_live_members) {
        if (system.chain_units(true).empty()) {
            return false;
        }
    } else if (!system.any_chain_unit(true)) {
        return false;
    }
    if (has_effect_kind(record, listener_skill_kind)) {
        bool seen = false;
        bool allowed = false;
        battle_hooks_t* hooks = system.hooks();
        if (hooks != nullptr && hooks->query_listeners_use) {
            hooks->query_listeners_use(system, record, seen, allowed);
        }
        // A refusal counts only when the hook also set seen; with no hook, or with seen left
        // false, the skill passes.
        if (seen && !allowed) {
            return false;
        }
    }
    return true;
}

// The companions absent from the floor that a kind-71 row counts; a flagged
// family (byte 74 bit 3 of the companion's record) counts once per call,
// `families` keeping the families already counted.
std::int32_t absent_companions(state_t& system, std::set<std::int32_t>& families) {
    game_link_t* game = system.game();
    if (game == nullptr) {
        return 0;
    }
    std::int32_t count = 0;
    for (const std::int32_t id : game->valet_ids()) {
        const data::valet_record_t* valet = game->valet_record(id);
        // Companions that are present or have a non-zero command are passed over before the family
        // test, so they do not use up the family for an absent relative.
        if (valet == nullptr || valet->command != 0 || system.is_unit_present(id, false)) {
            continue;
        }
        const info::unitinf_t* record = info::find_unitinf(id);
        if (record != nullptr && (record->flags_g() & 0x08u) != 0) {
            // Ids that differ only in their last digit share a family: 1231 and 1238 both give
            // 123, so the second is skipped. Companions without the flag, or without a record,
            // count one by one.
            if (!families.insert(id / 10).second) {
                continue;
            }
        }
        ++count;
    }
    return count;
}

}  // namespace

std::int32_t inaction_reason(const unit::unit_t& unit) {
    if (unit.trait_d()) {
        return inaction_trait;
    }
    if (unit.side.foe != 0 && enemies_halted(unit)) {
        return inaction_halted;
    }
    if (unit.has_passive(inaction_kind)) {
        const bool group_4 = unit.has_group(0x24000004);
        const bool group_2 = unit.has_group(0x24000002);
        // The case of both groups has to come first, or such a unit would be reported as 4.
        if (group_4 && group_2) {
            return 5;
        }
        if (group_2) {
            return 4;
        }
        return group_4 ? 3 : 2;
    }
    return inaction_none;
}

std::int32_t action_block_reason(const unit::unit_t& unit) {
    const std::int32_t reason = inaction_reason(unit);
    if (reason != inaction_none) {
        return reason;
    }
    if (!unit.has_passive(seal_kind)) {
        return inaction_none;
    }
    std::array<std::uint8_t, 2> mask = skill_permissions_with_move;
    unit.any_passive(seal_kind, make_skill_permission_clear_with_move(mask));
    // Moving counts as an action here: when the seals leave only bit 1, the mask is 0x0002 and the
    // unit is not blocked, although can_use_skills refuses it. The code 6 is shared with the
    // floor's halt, so a caller cannot tell the two apart by it.
    return mask_of(mask) == 0 ? inaction_halted : inaction_none;
}

bool can_move(const unit::unit_t& unit) {
    if (unit.is_record_flagged_alt() || inaction_reason(unit) != inaction_none) {
        return false;
    }
    if (unit.has_passive(seal_kind) && unit.any_passive(seal_kind, make_movement_seal_test())) {
        return false;
    }
    // Any non-zero hug state keeps the unit in place, even when no seal forbids moving.
    return unit.hug_state() == 0;
}

bool can_use_skills(const unit::unit_t& unit) {
    if (inaction_reason(unit) != inaction_none) {
        return false;
    }
    if (!unit.has_passive(seal_kind)) {
        return true;
    }
    std::array<std::uint8_t, 2> mask = skill_permissions;
    // The visitor clears bits in the mask it is given, so each call works on a fresh local copy of
    // the starting permissions.
    unit.any_passive(seal_kind, make_skill_permission_clear(mask));
    return mask_of(mask) != 0;
}

bool can_use_items(const unit::unit_t& unit) {
    // The inaction reason is not consulted here; a caller that depends on it must ask for it
    // separately.
    return !unit.has_passive(seal_kind) || !unit.any_passive(seal_kind, make_item_seal_test());
}

bool skill_not_sealed(const info::skillinf_t& record, std::uint32_t seal) {
    // Returning early also spares the unit record lookup below.
    if (seal == 0) {
        return true;
    }
    return !info::skill_sealed(record, seal, info::find_unitinf(record.id()));
}

bool is_skill_allowed(const unit::unit_t& unit, const info::skillinf_t& record) {
    if (!can_use_skills(unit)) {
        return false;
    }
    info::skill_user_facts_t facts;
    facts.restriction_bits = seal_word(unit);
    facts.has_kind_40_passive = unit.has_passive(kind_40);
    facts.linked = unit.hug_state() != 0;
    if (record.needs_full_hp()) {
        const double max_hp = unit.max_hp();
        // HP is compared in whole points, so a missing fraction does not count: 99.2 against a
        // maximum of 99.8 is full, 98.9 is not. The values are fetched only for a record that
        // demands full HP.
        facts.hp_below_max = std::trunc(unit.clamp_to_hp(max_hp)) < std::trunc(max_hp);
    }
    // The unit record serves the item seals, so it is looked up only when something is sealed.
    facts.item = facts.restriction_bits != 0 ? info::find_unitinf(record.id()) : nullptr;
    return !info::skill_refused(record, facts);
}

bool can_pay_skill(const unit::unit_t& unit, const info::skillinf_t& record) {
    if (!is_skill_allowed(unit, record)) {
        return false;
    }
    if (unit.system == nullptr) {
        return false;
    }
    state_t& system = *unit.system;
    // MP and fullness are the player's, whichever unit is asking.
    const double mp = unit::get_player_mp(system);
    const double fullness = unit::get_player_hunger(system);
    return info::skill_affordable(record, mp, fullness, difficulty_rules(system));
}

bool can_use_skill_now(bool skip, const unit::unit_t& unit, const info::skillinf_t& record) {
    if (unit.system == nullptr) {
        return false;
    }
    state_t& system = *unit.system;
    // With skip set, these tests, the listeners' DP veto and the kind-71 rows are all left out,
    // but the DP amount is still checked.
    if (!skip) {
        if (!is_skill_allowed(unit, record) || !listeners_allow(system, record)) {
            return false;
        }
    }
    const std::int16_t cost = record.dp_cost();
    // A cost of 0 passes over the whole block, the kind-71 rows included.
    if (cost != 0) {
        float dp = 0.0f;
        if (game_link_t* game = system.game(); game != nullptr) {
            dp = game->status().dp;
        }
        const info::deviltry_index_t* deviltry = system.deviltry_for_party();
        const float maximum = deviltry != nullptr ? static_cast<float>(deviltry->maximum()) : 0.0f;
        // With 80 DP, a maximum of 50 and a cost of 60, the usable amount is 50 and the skill is
        // refused. Without a game link or a deviltry record the amount cannot exceed 0, which
        // refuses every positive cost.
        dp = std::min(dp, maximum);
        if (dp < static_cast<float>(cost)) {
            return false;
        }
        if (!skip) {
            battle_hooks_t* hooks = system.hooks();
            if (hooks != nullptr && hooks->query_listeners_dp &&
                hooks->query_listeners_dp(system, dp)) {
                // Here true from the hook means forbidden, and the amount it receives is already
                // capped.
                return false;
            }
            // Kept outside the loop, so a flagged family counted for one kind-71 row adds nothing
            // to a later one.
            std::set<std::int32_t> families;
            for (const info::skillinf_t& row : info::skillinf_range(record.id())) {
                if (row.kind() != absent_companions_kind) {
                    continue;
                }
                if (absent_companions(system, families) < row.parameter(0)) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace tavrin::battle::logic
