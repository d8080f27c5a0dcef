/*
 * Moves a target step by step along one of eight directions and passes its momentum to units in
 * the way. push_units keeps a list in which each entry is one step still to be made by that unit;
 * push_scan puts blocking units in front of the mover so that they clear the cell first.
 * Footprints change directly, while the report collects first positions, involved units and last
 * obstacles for the caller. The upright guard spans the whole loop, so units already down still
 * take part, and its destructor puts their HP and the unit map back.
 */
#include "battle/rules/logic/action/knockback/push.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <list>
#include <numbers>

#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/unit.h"
#include "field/floor/grid.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t push_immovable_kind = 136;
constexpr std::uint8_t push_fixed_bit = 0x02;

bool push_standing(const unit::unit_t& unit) {
    return unit.raw_hp() >= 1.0;
}

// Whether V's footprint is in the way of a step of U onto `cell` (64-bit,
// so units parked far off the grid never wrap onto it).
bool push_in_the_way(const push_rect_t& v, push_cell_t cell, std::int32_t size_class) {
    // Footprints are half-open, so touching edges do not count. A size 2 step onto (4,4) covers 4
    // and 5 on both axes: a footprint starting at x = 5 and y = 5 is in the way, one starting at x
    // = 6 is not.
    const std::int64_t x0 = cell.x;
    const std::int64_t y0 = cell.y;
    if (size_class <= 1) {
        return v.x0 <= x0 && x0 < v.x1 && v.y0 <= y0 && y0 < v.y1;
    }
    const std::int64_t x1 = x0 + size_class;
    const std::int64_t y1 = y0 + size_class;
    return v.x0 < x1 && x0 < v.x1 && v.y0 < y1 && y0 < v.y1;
}

void push_move_to(unit::unit_t& unit, push_cell_t cell) {
    unit.footprint = {cell.x, cell.y, cell.x + unit.size, cell.y + unit.size};
}

void push_note_origin(push_report_t& report, unit::unit_t& unit) {
    // try_emplace keeps the first entry, so the origin stays the place before the whole push
    // however many steps follow.
    report.origins.try_emplace(unit.serial, &unit, unit.footprint);
}

using push_list_t = std::list<unit::unit_t*>;

bool push_listed(const push_list_t& list, const unit::unit_t* unit) {
    for (const unit::unit_t* entry : list) {
        if (entry == unit) {
            return true;
        }
    }
    return false;
}

// Step 4.3: the scan of the units in the way of U's step onto `cell`. The
// pushed units' entries go in before `current`; answers the frontmost one
// inserted (list end when none) and the obstacle.
struct push_scan_t {
    push_list_t::iterator front;
    unit::unit_t* obstacle = nullptr;
};

push_scan_t push_scan(state_t& system, push_list_t& list, push_list_t::iterator current,
                      push_cell_t cell, std::int32_t size_class) {
    unit::unit_t& mover = **current;
    push_scan_t scan{list.end(), nullptr};
    for (const auto& [serial, held] : system.units) {
        (void)serial;
        unit::unit_t* other = held.get();
        if (other == nullptr || other == &mover ||
            !push_in_the_way(other->footprint, cell, size_class)) {
            continue;
        }
        if (!push_standing(*other)) {
            continue;
        }
        if (is_fixed_unit(*other)) {
            // The last fixed unit of the scan names the obstacle.
            scan.obstacle = other;
            continue;
        }
        if (has_stranded_hug(*other) || other->has_passive(push_immovable_kind)) {
            continue;
        }
        // A unit that already has steps queued is not inserted again; the mover simply waits for
        // it.
        if (push_listed(list, other)) {
            continue;
        }
        if (scan.front == list.end()) {
            // The first pushed unit inherits the mover's remaining momentum;
            // the mover keeps this one step.
            std::int32_t remaining = 0;
            // Starts after current and erases only later nodes, so current stays valid as the
            // place for the insertion below.
            for (auto later = std::next(current); later != list.end();) {
                if (*later == &mover) {
                    later = list.erase(later);
                    ++remaining;
                } else {
                    ++later;
                }
            }
            // With the list T, T, T and A in the way, the two later entries of T go and A gets
            // three, giving A, A, A, T. A takes over the full distance and T follows by one step.
            scan.front = list.insert(current, static_cast<std::size_t>(remaining) + 1, other);
        } else {
            // A further unit in the way gets a single step and goes to the very front: B, A, A, A,
            // T.
            scan.front = list.insert(scan.front, other);
        }
    }
    return scan;
}

}  // namespace

// Even directions are straight and odd ones diagonal, with 0 lowering y and 2 raising x. Any other
// value, including the -1 for no direction, gives no step.
push_cell_t push_step(std::int32_t d) {
    switch (d) {
        case 0:
            return {0, -1};
        case 1:
            return {1, -1};
        case 2:
            return {1, 0};
        case 3:
            return {1, 1};
        case 4:
            return {0, 1};
        case 5:
            return {-1, 1};
        case 6:
            return {-1, 0};
        case 7:
            return {-1, -1};
        default:
            return {0, 0};
    }
}

// Adding a quarter turn makes angle 0 match direction 0 of push_step. For a target at dx = 1, dy =
// 0, atan2 gives 0, the shift makes it a quarter of the circle, and a quarter of 8 is 2, the step
// {1, 0}.
std::int32_t push_direction(const push_rect_t& from, const push_rect_t& to) {
    const stratum::point_t a = stratum::rect_center(from);
    const stratum::point_t b = stratum::rect_center(to);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // A footprint parked off the grid has no centre: no direction.
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0f && dy == 0.0f)) {
        return -1;
    }
    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    float angle = std::atan2(dy, dx) + std::numbers::pi_v<float> / 2.0f;
    if (angle < 0.0f) {
        angle += two_pi;
    }
    if (angle >= two_pi) {
        angle -= two_pi;
    }
    const float scaled = angle * 8.0f / two_pi;
    // Halves round upward here, unlike the grid's own rule (ties to even).
    const auto rounded = static_cast<std::int32_t>(std::floor(scaled + 0.5f));
    // An angle just short of a full circle, say 7.6 eighths, rounds to 8 and must wrap to 0.
    return ((rounded % 8) + 8) % 8;
}

std::int32_t push_direction_of(const unit::unit_t& user, const unit::unit_t& target,
                               const info::skillinf_t& row) {
    if (row.i32_at(32) != 0) {
        return user.dir;
    }
    return push_direction(user.footprint, target.footprint);
}

std::int32_t push_distance_of(const info::skillinf_t& row) {
    const std::int32_t distance = row.i32_at(36);
    return distance < 1 ? 1 : distance;
}

// Checks both roles: a unit whose held unit is gone, and a held unit whose holder is gone.
bool has_stranded_hug(const unit::unit_t& unit) {
    if (unit.hug != nullptr && unit.hug->held_unit() == nullptr) {
        return true;
    }
    const std::shared_ptr<unit::hug_t> holding = unit.hugged_by.lock();
    return holding != nullptr && holding->holder_unit() == nullptr;
}

bool is_fixed_unit(const unit::unit_t& unit) {
    return unit.record != nullptr && (unit.record->u8_at(70) & push_fixed_bit) != 0;
}

std::int32_t size_class_of(const unit::unit_t& unit) {
    const std::int32_t size = unit.record != nullptr ? unit.record->footprint() : unit.size;
    return size < 1 ? 1 : size;
}

// One default cell under the footprint is enough to block; a size 2 unit has four cells tested.
bool push_hits_wall(const state_t& system, push_cell_t cell, std::int32_t size_class) {
    if (size_class <= 1) {
        return is_default_cell(system, cell.x, cell.y);
    }
    for (std::int32_t dy = 0; dy < size_class; ++dy) {
        for (std::int32_t dx = 0; dx < size_class; ++dx) {
            if (is_default_cell(system, cell.x + dx, cell.y + dy)) {
                return true;
            }
        }
    }
    return false;
}

// Lifts the down units to 1.0 HP, just enough for push_standing, and puts those missing from the
// unit map back so the scan can find them.
upright_guard_t::upright_guard_t(state_t::unit_map_t& units, const down_units_t& down_units)
    : units_(units) {
    for (const auto& [serial, handle] : down_units) {
        (void)serial;
        if (handle == nullptr) {
            continue;
        }
        // The real HP must be saved before the next line overwrites it.
        saved_.emplace_back(handle, handle->raw_hp());
        handle->set_hp(1.0, false);
        const auto key = static_cast<gameid::UNIT_ID>(handle->serial);
        if (!units_.contains(key)) {
            units_.emplace(key, handle);
            // Only keys added here are noted, so the destructor does not erase units that were in
            // the map before.
            inserted_.push_back(key);
        }
    }
}

upright_guard_t::~upright_guard_t() {
    for (const auto& [handle, hp] : saved_) {
        handle->set_hp(hp, false);
    }
    for (const gameid::UNIT_ID key : inserted_) {
        units_.erase(key);
    }
}

// For distance 2 with A directly ahead of T on open floor, the list T, T becomes A, A, T. A moves
// two cells, then T moves one into the cell A left.
std::int32_t push_units(state_t& system, unit::unit_t& user, unit::unit_t& target,
                        const info::skillinf_t& row, push_report_t& report,
                        const down_units_t& down_units, std::uint8_t* moved_flag) {
    // 1.
    const std::int32_t direction = push_direction_of(user, target, row);
    const push_cell_t step = push_step(direction);
    // 2.
    const upright_guard_t guard(system.units, down_units);
    // 3.
    push_list_t list(static_cast<std::size_t>(push_distance_of(row)), &target);
    // 4, 5.
    while (!list.empty()) {
        // Stays true only if a whole sweep moves nobody. One successful step earns another sweep,
        // since it may have made room for units that were blocked.
        bool stalled = true;
        for (auto current = list.begin(); current != list.end();) {
            unit::unit_t& mover = **current;
            const push_cell_t cell{mover.x + step.x, mover.y + step.y};
            // 4.1
            if (fits_at(mover, 3, cell, nullptr)) {
                push_note_origin(report, mover);
                push_move_to(mover, cell);
                report.moved.emplace(mover.serial, &mover);
                stalled = false;
                // A unit that gets moving again is no longer stopped, so only blocks still in
                // force at the end remain in the report.
                report.collisions.erase(mover.serial);
                if (moved_flag != nullptr) {
                    *moved_flag = 1;
                }
                current = list.erase(current);
                continue;
            }
            // 4.2
            const std::int32_t size_class = size_class_of(mover);
            if (push_hits_wall(system, cell, size_class)) {
                report.collisions.try_emplace(mover.serial, &mover, nullptr);
                ++current;
                continue;
            }
            // 4.3, 4.4
            const push_scan_t scan = push_scan(system, list, current, cell, size_class);
            if (scan.front != list.end()) {
                report.collisions.erase(mover.serial);
                // Goes back to the inserted units so they move before the mover tries its step
                // again.
                current = scan.front;
                continue;
            }
            if (scan.obstacle != nullptr) {
                report.collisions.try_emplace(mover.serial, &mover, scan.obstacle);
            }
            // The entry stays in the list and is tried again in the next sweep.
            ++current;
        }
        if (stalled) {
            // Units that never moved are reported too, with their unchanged footprint as origin,
            // so a shoved unit stuck at a wall still gets its pile-up entry and crash.
            for (unit::unit_t* stuck : list) {
                push_note_origin(report, *stuck);
                report.moved.emplace(stuck->serial, stuck);
            }
            break;
        }
    }
    // 6.
    return direction;
}

}  // namespace tavrin::battle::logic
