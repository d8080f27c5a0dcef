/*
 * Tracks whether a unit with the terrain passive stands on the matching terrain and reports only
 * changes of that answer. The last answer is kept in the log's `standing`, 1 for present and -1
 * for absent, and computing a new one overwrites it. A change is therefore seen once, by whichever
 * caller asks first.
 */
#include "battle/presentation/emit/kind1014_presence.h"

#include <memory>

#include "battle/presentation/act/status_orders.h"
#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/floor_records.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::uint8_t whole_floor_terrain = 0x02;
constexpr std::int32_t terrain_aura_kind = 2;

// Tests one bit: flags 0x06 give true, 0x05 false. A missing floor state or record counts as no
// terrain.
bool whole_floor_is_terrain(const state_t& system) {
    if (system.floor_state == nullptr || system.floor_state->record == nullptr) {
        return false;
    }
    const stratum::fieldinf_t row = floor_terrain(*system.floor_state->record);
    return (terrain_view_t{row}.second_flags() & whole_floor_terrain) != 0;
}

// The whole area of the unit is searched, so one matching object under a large unit is enough.
bool on_terrain_object(state_t& system, const unit::unit_t& unit) {
    if (system.lowers == nullptr) {
        return false;
    }
    return system.lowers->find_in_area(unit.area(), [](unit::lower_t& object) {
        return object.record != nullptr && object.record->id() == terrain_object_id;
    });
}

}  // namespace

presence_t compute_kind1014_presence(unit::unit_t& unit, log_t& log, bool has79) {
    std::int32_t state = -1;
    if (has79 && unit.system != nullptr) {
        if (whole_floor_is_terrain(*unit.system) || on_terrain_object(*unit.system, unit)) {
            state = 1;
        }
    }
    // From -1 onto terrain gives {true, true}, a repeat gives {}, and leaving gives {false, true}.
    // A stored 0 differs from both states, so it counts as a change.
    if (state == log.standing) {
        return {};
    }
    log.standing = state;
    return {state > 0, true};
}

bool refresh_kind1014_presence(unit::unit_t& unit, log_t& log,
                               const std::function<void(bool)>& handler) {
    const bool has79 = unit.has_passive(terrain_passive_kind);
    // Without the passive, only a recorded presence still needs to be ended.
    if (!has79 && log.standing <= 0) {
        return false;
    }
    const presence_t presence = compute_kind1014_presence(unit, log, has79);
    if (!presence.changed) {
        return false;
    }
    if (handler) {
        handler(presence.present);
    }
    return true;
}

void push_change_aura(act::order_list_t& orders, const unit::unit_t& unit, bool on, bool chained) {
    auto order = std::make_shared<act::change_aura_t>(static_cast<gameid::UNIT_ID>(unit.serial), 0,
                                                      static_cast<gameid::UNIT_ID>(unit.serial));
    const auto [m0, m1] = unit.kind119_multipliers();
    order->aura = {terrain_aura_kind, m0, m1};
    order->flag = on;
    order->chain_in_stage = false;
    order->wait_in_main = !chained;
    orders.push_back(std::move(order));
}

bool has_kind1014_presence(unit::unit_t& unit) {
    log_t* log = log_of(unit);
    bool present = false;
    // The refresh must run before `present` is read. True means this call switched the presence
    // on; an unchanged presence gives false.
    return log != nullptr &&
           refresh_kind1014_presence(unit, *log, [&present](bool on) { present = on; }) && present;
}

}  // namespace tavrin::battle::logic
