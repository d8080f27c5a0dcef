// The party after the player's placement: the passive groups that do not
// outlive a floor are dropped from the player and every companion, the
// floor's re-applied conditions, and the saved condition entries of the
// companions that are not on the floor.

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "battle/rules/party_service/party_presentation_port.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/chain_walk.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Brings the party into its state for a new floor once the units stand on it. settle_party first
// renews the player, then every live companion, and last clears saved conditions in the game data.
// Both kinds of unit go through renew_unit_groups, which drops groups, may put conditions back and
// queues one presentation step if something changed. The player's call alone reads and spends
// integer variable 22. drop_other_players stands apart: the exchange of the player calls it to
// take the former player units off the map.
constexpr std::size_t reapply_var = 22;
constexpr std::int32_t reapply_skill = 0x1000055;
constexpr std::int32_t condition_row_kind = 4;
// Bit of a condition's flags_a. A group whose condition has it stays on the unit; a group with a
// null condition is dropped like one without the bit.
constexpr std::uint8_t kept_on_floor = 0x02;

// A new start node in the main container; null without a presentation.
actor_node_t fresh_chain(state_t& battle, const party_presentation_port_t* presentation) {
    return presentation != nullptr ? presentation->fresh_chain(battle) : nullptr;
}

}  // namespace

// The kept player is told by pointer, not by id, so an old unit of the same character still goes.
// Null entries stay in the map.
void state_t::drop_other_players(unit_map_t& map, const unit::unit_t* player,
                                 const actor_node_t& chain) {
    const party_presentation_port_t* presentation = party_presentation();
    for (auto it = map.begin(); it != map.end();) {
        const unit_ptr& other = it->second;
        if (other == nullptr || other.get() == player ||
            (other->side.ally & unit::side_t::ally_player) == 0) {
            ++it;
            continue;
        }
        // The serial must be read before the erase: other is a reference into the map entry, which
        // erase destroys.
        const std::uint32_t serial = other->serial;
        it = map.erase(it);
        if (presentation != nullptr && chain != nullptr) {
            presentation->erase_actor_on(*this, chain, serial);
        }
    }
}

void state_t::for_each_live_chain_member(visitor_ref<void(unit::unit_t&)> visitor) {
    chain_walk::walk(*this, true, [&visitor](unit::unit_t& member) {
        visitor(member);
        return false;
    });
}

// Works in a strict order: drop, revert the record, re-apply, present. A unit without granted
// passives skips the first two steps, yet a player still spends variable 22.
void state_t::renew_unit_groups(unit::unit_t& unit, const actor_node_t& chain, bool player) {
    // 1. The groups whose condition is not kept on a floor are dropped.
    bool removed = false;
    bool reverted = false;
    std::vector<std::int32_t> kept;
    if (data::condition_table_t* granted = unit.granted_passives();
        granted != nullptr && granted->size() != 0) {
        for (auto it = granted->begin(); it != granted->end();) {
            const info::conditioninf_t* condition = it->condition;
            if (condition != nullptr && (condition->flags_a() & kept_on_floor) != 0) {
                ++it;
                continue;
            }
            if (!removed) {
                // Copied once, before the first erase, so the list still holds the groups that are
                // about to go. Step 2 needs exactly those to know what the unit had.
                kept = unit.passive_group_list();
                removed = true;
            }
            it = granted->erase(it);
        }
        if (removed) {
            reverted = unit.set_record(unit.origin_record, 0, false, 0);
        }
    }
    // 2. Variable 22 above 0 asks once for the floor's conditions again.
    bool applied = false;
    game_link_t* data = game();
    if (player && data != nullptr && data->int_value_count() > reapply_var &&
        data->int_value(reapply_var) > 0) {
        // Spent before the rows are looked at, even when none applies: -1 fails the test above 0,
        // so the next floor does not ask again.
        data->set_int_value(reapply_var, -1);
        // The binary_search below needs sorted ids. When nothing was dropped the list is empty and
        // no condition comes back.
        std::sort(kept.begin(), kept.end());
        const std::int32_t grade = unit::enemy_side_grade(unit.side);
        if (const info::skillinf_t* first = info::find_skillinf_by_ref(reapply_skill);
            first != nullptr) {
            // Rows of one skill id are taken to lie side by side, so the walk ends at the first
            // other id.
            for (const info::skillinf_t* row = first;
                 row != info::skill_table.end() && row->id() == reapply_skill; ++row) {
                if (row->kind() != condition_row_kind) {
                    continue;
                }
                const std::int32_t condition = row->parameter(0);
                if (!std::binary_search(kept.begin(), kept.end(), condition) ||
                    info::find_conditioninf(condition) == nullptr) {
                    continue;
                }
                // The duration depends on the side's grade, one 32-bit value per grade: grade 0
                // reads byte 36, grade 2 byte 44.
                const std::int32_t duration = row->i32_at(36 + 4 * static_cast<std::size_t>(grade));
                if (hooks() != nullptr && hooks()->apply_condition &&
                    hooks()->apply_condition(unit, condition, duration)) {
                    applied = true;
                }
            }
        }
    }
    // 3, 4.
    if (reverted || removed || applied) {
        if (const party_presentation_port_t* presentation = party_presentation();
            presentation != nullptr) {
            // The chain comes in as const, so the presentation gets a copy of the handle and the
            // caller's own stays as it was.
            actor_node_t at = chain;
            presentation->renew_groups(*this, at, unit, reverted && unit.record != nullptr,
                                       removed || applied);
        }
    }
}

// placed maps each companion set by set_player to its chain. A live companion missing there, or a
// null player_chain, gets a fresh chain instead.
void state_t::settle_party(const actor_node_t& player_chain,
                           const std::map<unit::unit_t*, actor_node_t>& placed) {
    const party_presentation_port_t* presentation = party_presentation();
    // 1.
    if (const std::shared_ptr<unit::player_unit_t> player = get_player(); player != nullptr) {
        renew_unit_groups(*player,
                          player_chain != nullptr ? player_chain : fresh_chain(*this, presentation),
                          true);
    }
    // 2.
    std::unordered_set<std::int32_t> present(8);
    present.max_load_factor(1.0f);
    for_each_live_chain_member([&](unit::unit_t& member) {
        const auto it = placed.find(&member);
        renew_unit_groups(
            member, it != placed.end() ? it->second : fresh_chain(*this, presentation), false);
        // Read after the renewal, which may have called set_record, so the id is the one the unit
        // ends up with.
        present.insert(member.record_id());
    });
    // 3. The saved entries of the companions that are not here are dropped.
    game_link_t* data = game();
    if (data == nullptr) {
        return;
    }
    data->status_changed();
    for (auto& [id, state] : data->status().valets) {
        // An entry with no conditions is left alone, its blob_valid included; present companions
        // keep theirs.
        if (state.conditions.size() != 0 && present.count(id) == 0) {
            state.parts.blob_valid = 0;
            state.conditions.clear();
        }
    }
}

}  // namespace tavrin::battle
