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

}  // namespace tavrin::battle::logic
