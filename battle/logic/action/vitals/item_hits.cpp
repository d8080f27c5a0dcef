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

double ih_rate(const info::skillinf_t& row) {
    return static_cast<double>(row.f32_at(52));
}

// The appraisal scan's stop: an empty entry, one forced unidentified
// (bit 3 without bit 4), or one with neither bit whose record is missing or
// not known by default.
bool ih_stops_scan(const data::item_t& entry) {
    if (entry.id == 0) {
        return true;
    }
    const std::uint32_t bits = entry.flags & (data::item_unidentified | data::item_identified);
    if (bits == data::item_unidentified) {
        return true;
    }
    return bits == 0 && (entry.info == nullptr || (entry.info->u8_at(68) & 0x01u) == 0);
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
    const std::int32_t slots = action.row->parameter(0);
    const std::int32_t owner = unit->record_id();
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        if ((slots & (1 << slot)) == 0) {
            continue;
        }
        const std::size_t position = bag.find_equipped(owner, slot);
        if (position >= bag.entries.size() || bag.can_unequip(position) != 0) {
            continue;
        }
        return cached_hit_roll(cache, unit, action.system, ih_rate(*action.row),
                               target.hit_selector);
    }
    // 3.
    return 1;
}

}  // namespace

appraise_t::~appraise_t() = default;

bool appraise_t::is_hit(target_t& target) {
    return hit_code(target) == 0;
}

std::int32_t appraise_t::hit_code(target_t& target) {
    const unit::unit_t* unit = target.unit;
    // 1.
    if (unit == nullptr || unit->raw_hp() < 1.0 || is_object_unit(*unit)) {
        return 1;
    }
    // 2.
    const double rate = ih_rate(*row);
    if (!std::isnan(rate)) {
        game_link_t* game = system != nullptr ? system->game() : nullptr;
        if (game == nullptr) {
            return 1;
        }
        const data::item_list_t& bag = game->bag();
        bool stopped = false;
        for (const data::item_t& entry : bag.entries) {
            if (ih_stops_scan(entry)) {
                stopped = true;
                break;
            }
        }
        if (!stopped) {
            return 1;
        }
    }
    // 3.
    return cached_hit_roll(*this, unit, system, rate, target.hit_selector);
}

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
