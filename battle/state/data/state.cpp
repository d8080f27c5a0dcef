/*
 * Points the battle state's views at its own records and keeps the queue of units whose visibility
 * update waits. The queue holds weak references, so waiting keeps no unit alive until
 * take_deferred_visibility locks the survivors.
 */
#include "battle/state/data/state.h"

#include <algorithm>
#include <utility>

#include "battle/state/data/game_link.h"
#include "gamedata/tables/floor_records.h"

namespace tavrin::battle {

state_t::state_t(const info::difficultyinf_t* difficulty_record)
    : difficulty(difficulty_record),
      floor_settings(difficulty_record != nullptr && (difficulty_record->rule_flags() & 0x01) != 0),
      stratum(std::make_unique<stratum_record_t>()),
      serial_counter(std::make_unique<std::uint32_t>(1u)) {
    // Views alias this object's records; replacing stratum or serial_counter leaves its view
    // dangling until set again.
    seed_view = &seeds;
    stratum_view = stratum.get();
    serial_view = serial_counter.get();
    rules_generator = &trap_generator;
    floor_settings_view = &floor_settings;
}

state_t::~state_t() = default;

std::uint32_t state_t::reset_generation() const {
    return game_ != nullptr ? game_->reset_generation() : 0;
}

void state_t::defer_visibility(const std::shared_ptr<unit::npc_unit_t>& unit, bool add) {
    bool present = false;
    std::erase_if(deferred_visibility, [&](const std::weak_ptr<unit::npc_unit_t>& entry) {
        const std::shared_ptr<unit::npc_unit_t> live = entry.lock();
        if (live == nullptr) {
            return true;
        }
        // A null unit matches nothing here, so such a call only prunes.
        if (live == unit) {
            present = true;
            // With A, B queued, adding A keeps A, B in order; removing A leaves B.
            return !add;
        }
        return false;
    });
    if (add && !present && unit != nullptr) {
        deferred_visibility.push_back(unit);
    }
}

std::vector<std::shared_ptr<unit::npc_unit_t>> state_t::take_deferred_visibility() {
    std::vector<std::shared_ptr<unit::npc_unit_t>> units;
    for (const std::weak_ptr<unit::npc_unit_t>& entry : deferred_visibility) {
        if (std::shared_ptr<unit::npc_unit_t> live = entry.lock()) {
            units.push_back(std::move(live));
        }
    }
    // Emptied before returning, so units deferred during the caller's updates wait for the next
    // take.
    deferred_visibility.clear();
    return units;
}

}  // namespace tavrin::battle
