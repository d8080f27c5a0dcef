/*
 * Decides whether an equipment action hits a target: gates on the unit's side, the game link and
 * the worn entries come first, and only a target that passes them reaches the cached roll. Code 0
 * is a hit and 1 a miss, which the is_hit overrides turn into a bool. Each of these classes hands
 * itself over as the cache, since the shared base has none of its own.
 */
#include "battle/logic/action/vitals/item_hits.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "battle/game_link.h"
#include "battle/logic/action/target.h"
#include "battle/logic/action/vitals/hit_roll.h"
#include "battle/logic/action/vitals/vital_lines.h"
#include "battle/system.h"
#include "battle/unit/side.h"
#include "battle/unit/unit.h"
#include "gamedata/item_entry.h"
#include "gamedata/item_list.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// The rate is the float at byte 52 of the row, widened to double for the roll.
double ih_rate(const info::skillinf_t& row) {
    return static_cast<double>(row.f32_at(52));
}

std::int32_t ih_equipment_code(drop_or_unequip_t& action, has_is_hit_t& cache, target_t& target) {
    const unit::unit_t* unit = target.unit;
    // 1.
    if (unit == nullptr || (unit->side.ally & unit::side_t::ally_player) == 0) {
        return 1;
    }
    game_link_t* game = action.system != nullptr ? action.system->game() : nullptr;
    if (game == nullptr) {
        return 1;
    }
    // 2.
    const data::item_list_t& bag = game->bag();
    // A bit mask of slots: 5 (binary 101) names slots 0 and 2, so slot 1 is skipped; 0 names none
    // and ends in a miss.
    const std::int32_t slots = action.row->parameter(0);
    const std::int32_t owner = unit->record_id();
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        if ((slots & (1 << slot)) == 0) {
            continue;
        }
        const std::size_t position = bag.find_equipped(owner, slot);
        // A position at or past the end means nothing is worn there, and must be ruled out before
        // can_unequip gets it; a nonzero answer from can_unequip also passes the slot over.
        if (position >= bag.entries.size() || bag.can_unequip(position) != 0) {
            continue;
        }
        // The first slot that qualifies settles the result, so a miss here does not go on to the
        // next slot.
        return cached_hit_roll(cache, unit, action.system, ih_rate(*action.row),
                               target.hit_selector);
    }
    // 3.
    return 1;
}

}  // namespace

drop_or_unequip_t::~drop_or_unequip_t() = default;

std::int32_t drop_or_unequip_t::hit_code(target_t& target, has_is_hit_t& cache) {
    return ih_equipment_code(*this, cache, target);
}

drop_equip_t::~drop_equip_t() = default;

bool drop_equip_t::is_hit(target_t& target) {
    return hit_code(target, *this) == 0;
}

bool drop_equip_t::global_before_compute(target_list_t&) {
    return false;
}

unequip_t::~unequip_t() = default;

bool unequip_t::is_hit(target_t& target) {
    return hit_code(target, *this) == 0;
}

}  // namespace tavrin::battle::logic
