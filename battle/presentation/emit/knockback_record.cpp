/*
 * Gathers one knock-back and the unit's state at that moment into a single heap record, which the
 * caller owns.
 */
#include "battle/presentation/emit/knockback_record.h"

#include "battle/presentation/act/snapshot.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

std::unique_ptr<act::crash_record_t> make_knockback_record(
    const std::weak_ptr<const act::crash_timing_t>& motion, const unit::unit_t& unit,
    const knockback_values_t& values) {
    auto record = std::make_unique<act::crash_record_t>();
    for (std::size_t i = 0; i < values.times.size(); ++i) {
        record->times[i] = values.times[i];
    }
    record->started = false;
    record->value = values.value;
    // A handle that was never set stays empty (no weak reference taken).
    const std::weak_ptr<const act::crash_timing_t> empty;
    // Comparing ownership with an empty handle asks whether the handle was ever set, not whether
    // its target is alive. A handle whose timing has already gone is therefore still copied, where
    // a test with lock() would drop it.
    if (motion.owner_before(empty) || empty.owner_before(motion)) {
        record->motion = motion;
    }
    record->unit = static_cast<gameid::UNIT_ID>(unit.serial);
    record->record_id = unit.record != nullptr ? unit.record->id() : 0;
    record->record = unit.record;
    record->sides = unit.side.word();
    record->from = values.from;
    // Read from the unit at call time, so the unit must already stand on its new cells.
    record->to = unit.footprint;
    record->direction = values.direction;
    record->state = values.state;
    record->cause = values.cause;
    record->first = values.first;
    record->not_first = values.first == 0 ? 1 : 0;
    record->wall = values.wall;
    return record;
}

}  // namespace tavrin::battle::logic
