/*
 * Captures a unit's maximum HP, side and stat blocks when an act begins, then answers questions
 * about its HP, fall and trap cell during that act. The stat blocks stay as they were at
 * construction, while the HP queries read the live unit and set it against the stored max_hp. That
 * maximum changes only through refresh, when the unit takes its HP back. A record built from a
 * null handle keeps its zero fields, and its queries answer without touching a unit.
 */
#include "battle/rules/logic/action/target.h"

#include <utility>

#include "battle/rules/logic/action/walk_plan.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// The record kind of a trap and the trap kind of a safe trap.
constexpr std::int32_t safe_trap_kind = 5;

}  // namespace

bool is_safe_trap(const unit::lower_t& object) {
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object);
    return trap != nullptr && trap->record != nullptr && trap->record->i32_at(20) == safe_trap_kind;
}

bool safe_trap_at(const unit::unit_t& unit) {
    if (unit.system == nullptr || unit.system->lowers == nullptr) {
        return false;
    }
    // The area is half-open: an origin of (7, 3) gives 7 to 8 by 3 to 4, one cell even for a
    // larger footprint.
    const h_rect_t<std::int32_t> cell{unit.footprint.x0, unit.footprint.y0, unit.footprint.x0 + 1,
                                      unit.footprint.y0 + 1};
    return unit.system->lowers->find_in_area(
        cell, [](unit::lower_t& object) { return is_safe_trap(object); });
}

target_t::target_t(std::shared_ptr<unit::unit_t> handle)
    : unit_handle(std::move(handle)), unit(unit_handle.get()) {
    if (unit == nullptr) {
        return;
    }
    max_hp = unit->max_hp();
    hostile = unit->side.foe != 0 ? 1 : 0;
    hostile_class = unit::hostile_class(unit->side);
    const unit::stat_block_t base = unit->base_stats();
    unit::stat_block_t bonus{};
    unit->passive_stat_bonus(bonus, base);
    unit::stat_block_t with_passives = base;
    for (std::size_t i = 0; i < base.size(); ++i) {
        with_passives[i] += bonus[i];
    }
    unit::stat_block_t with_equipment = with_passives;
    unit->add_equipment_bonus(with_equipment, base);
    for (std::size_t i = 0; i < base.size(); ++i) {
        base_stats[i] = base[i];
        stats[i] = with_passives[i];
        // Only the part added on top of the passives is kept: base 100, passives 20 and equipment
        // 15 give stats 120 and extra_stats 15.
        extra_stats[i] = with_equipment[i] - with_passives[i];
    }
}

target_t::~target_t() = default;

double target_t::hp() const {
    return unit != nullptr ? unit->clamp_to_hp(max_hp) : 0.0;
}

bool target_t::is_down() const {
    return unit == nullptr || unit->raw_hp() < 1.0;
}

void target_t::note_killer(const target_t& by) {
    if (killer == 0 && unit != nullptr && by.unit != nullptr && is_down()) {
        killer = by.unit->serial;
    }
}

bool target_t::refresh() {
    if (unit == nullptr || !unit->put_hp(unit->raw_hp(), false, max_hp)) {
        return false;
    }
    max_hp = unit->max_hp();
    return true;
}

bool target_t::on_safe_trap() {
    if (unit == nullptr) {
        return false;
    }
    const std::int32_t x = unit->footprint.x0;
    const std::int32_t y = unit->footprint.y0;
    // The valid byte is needed because a fresh cache holds (0, 0), which would otherwise match a
    // unit standing there.
    if (on_trap.valid != 0 && on_trap.x == x && on_trap.y == y) {
        return on_trap.result != 0;
    }
    const bool one_cell = unit->footprint.x1 - x == 1 && unit->footprint.y1 - y == 1;
    on_trap.result = one_cell && safe_trap_at(*unit) ? 1 : 0;
    on_trap.x = x;
    on_trap.y = y;
    on_trap.valid = 1;
    return on_trap.result != 0;
}

}  // namespace tavrin::battle::logic
