// The planner's dry run of a knock-back: push, look, put everything back.

#include <cstdint>
#include <memory>

#include "battle/rules/logic/action/knockback/push.h"
#include "battle/rules/logic/action/vitals/dp_changes.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/condition_table.h"

namespace tavrin::battle::logic {

namespace {

// Tested against a unit's ally byte, both to admit the user of the knock-back and to pick the
// party units that are asked for the passive.
constexpr std::uint8_t reach_valet_bit = 0x02;
constexpr std::int32_t reach_party_kind = 131;

// Undoes the rehearsed push. Footprints are all that push_units changes, and the report keeps the
// first one recorded for each unit, so a unit shoved over several cells still returns to where it
// began.
void reach_restore(const push_report_t& report) {
    for (const auto& [serial, entry] : report.origins) {
        (void)serial;
        unit::unit_t& unit = *entry.first;
        const push_rect_t& from = entry.second;
        // The far corner is rebuilt from the unit's size: origin {3, 4} with size 2 gives {3, 4,
        // 5, 6}.
        unit.footprint = {from.x0, from.y0, from.x0 + unit.size, from.y0 + unit.size};
    }
}

// A condition of the player whose record has bit 7 of byte 51.
bool reach_player_bound(const unit::unit_t& player) {
    const data::condition_table_t* groups = player.passive_groups();
    if (groups == nullptr) {
        return false;
    }
    for (const data::condition_entry_t& entry : *groups) {
        if (entry.condition != nullptr && (entry.condition->u8_at(51) & 0x80u) != 0) {
            return true;
        }
    }
    return false;
}

// One match is enough; the player's own conditions are looked at before the walk over the units.
bool reach_party_rule(state_t& system, const unit::unit_t& player) {
    if (reach_player_bound(player)) {
        return true;
    }
    for (const auto& [serial, unit] : system.units) {
        (void)serial;
        if (unit != nullptr && (unit->side.ally & reach_valet_bit) != 0 &&
            unit->has_passive(reach_party_kind)) {
            return true;
        }
    }
    return any_dp_bound_valet(system);
}

}  // namespace

bool knockback_loses_reach(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row) {
    // 1.
    if ((user.side.ally & reach_valet_bit) == 0 || user.system == nullptr) {
        return false;
    }
    state_t& system = *user.system;
    // 2.
    push_report_t report;
    const down_units_t none;
    std::uint8_t moved = 0;
    // This moves units in the live battle, so each return below has to go through reach_restore
    // first, or the rehearsed cells would stay.
    push_units(system, user, target, row, report, none, &moved);
    // 3.
    if (moved == 0) {
        reach_restore(report);
        return false;
    }
    // 4, 5.
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    if (player == nullptr || !reach_party_rule(system, *player)) {
        reach_restore(report);
        return false;
    }
    // 6. The sight is cached by the unit; asked here as the attack test
    // expects it ready.
    const unit::basic_attack_t& attack = player->basic_attack();
    if (attack.record == nullptr) {
        reach_restore(report);
        return false;
    }
    (void)player->sight();
    // 7.
    for (const auto& [serial, entry] : report.origins) {
        (void)serial;
        const unit::unit_t& unit = *entry.first;
        // A unit recorded in the line but still on its old cell cannot have lost any reach through
        // this push.
        if (unit.x == entry.second.x0 && unit.y == entry.second.y0) {
            continue;
        }
        // The test needs the pushed footprints, so the restore comes only after it. The first
        // displaced unit out of reach settles the answer, be it the target or one shoved along.
        if (!basic_attack_reaches(*player, unit, attack.record)) {
            reach_restore(report);
            return true;
        }
    }
    // 8.
    reach_restore(report);
    return false;
}

// The user value has no part in the verdict, so the parameter stays unnamed.
std::int32_t knockback_usability(unit::unit_t& user, unit::unit_t& target,
                                 const info::skillinf_t& row, std::int32_t) {
    return knockback_loses_reach(user, target, row) ? 2 : 0;
}

}  // namespace tavrin::battle::logic
