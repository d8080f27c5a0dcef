#include "battle/rules/logic/step/routines/stealth_decisions.h"

#include <algorithm>
#include <memory>

#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/config.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {
namespace {

// The gap of free cells between two footprints (touching: 0), in 64 bits.
std::int64_t stealth_gap(const unit::unit_t& a, const unit::unit_t& b) {
    return std::int64_t{footprint_distance(a.footprint, b.footprint)} - 1;
}

std::int64_t stealth_turn(const state_t& system) {
    return std::int64_t{system.state().turn_en};
}

// The unit's record lacks byte 0x46 bit 0x02 (a unit that never counts as
// a threat has it).
bool stealth_threat_record(const unit::unit_t& unit) {
    return unit.record == nullptr || (unit.record->u8_at(0x46) & 0x02) == 0;
}

// The steps both decisions share around their nearness test `near`, which
// answers true when an opponent is near (and may remember it).
template <class Near>
std::int32_t decide_stealth_visibility(unit::npc_unit_t& unit, bool force, const Near& near) {
    // 1.
    if (!unit.stealthy || unit.system == nullptr) {
        return 0;
    }
    state_t& system = *unit.system;
    ai_t* ai = ai_of(unit);
    const std::int64_t turn = stealth_turn(system);
    const auto self = std::static_pointer_cast<unit::npc_unit_t>(unit.shared_unit());
    // 2. The first turn's updates wait until the screen is idle.
    if (unit.recheck == 0 && turn <= 1 && !system.is_screen_idle()) {
        system.defer_visibility(self, true);
    } else {
        // 3, 4.
        unit.recheck = 0;
        system.defer_visibility(self, false);
        if (near(system)) {
            if (ai != nullptr) {
                ai->last_near_turn = static_cast<std::int32_t>(turn);
            }
            return 1;
        }
    }
    // 5.
    const std::int64_t last = ai != nullptr ? std::int64_t{ai->last_near_turn} : 0;
    return force || last + 1 < turn ? 2 : 0;
}

}  // namespace

std::int32_t decide_enemy_visibility(unit::enemy_unit_t& unit, bool force) {
    return decide_stealth_visibility(unit, force, [&unit](state_t& system) {
        const std::shared_ptr<unit::player_unit_t> player = system.get_player();
        if (player == nullptr || player->raw_hp() < 1.0) {
            return false;
        }
        const std::int64_t limit = std::min<std::int64_t>(
            stealth_enemy_gap_cap,
            config::get_int(stealth_enemy_gap_cell, stealth_enemy_gap_default));
        return stealth_gap(unit, *player) <= limit;
    });
}

std::int32_t decide_valet_visibility(unit::valet_unit_t& unit, bool force) {
    return decide_stealth_visibility(unit, force, [&unit](state_t& system) {
        const auto within = [&unit](const unit::unit_t& other) {
            return other.raw_hp() >= 1.0 && stealth_gap(unit, other) <= stealth_valet_gap;
        };
        // 2.1 The remembered threat while it lives within reach.
        if (const auto threat =
                std::dynamic_pointer_cast<unit::unit_t>(unit.visibility_watch.lock());
            threat != nullptr && within(*threat)) {
            return true;
        }
        // 2.2 Else the first qualifying unit by serial becomes the threat.
        for (const auto& [serial, other] : system.units) {
            if (other == nullptr || other.get() == &unit || other->side.ally != 0 ||
                !stealth_threat_record(*other) || !within(*other)) {
                continue;
            }
            unit.visibility_watch = other;
            return true;
        }
        return false;
    });
}

std::int32_t decide_npc_visibility(unit::npc_unit_t& unit, bool force) {
    if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&unit); enemy != nullptr) {
        return decide_enemy_visibility(*enemy, force);
    }
    if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit); valet != nullptr) {
        return decide_valet_visibility(*valet, force);
    }
    return 0;
}

}  // namespace tavrin::battle::logic
