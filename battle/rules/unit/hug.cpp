// The hug relation: beginning and ending hugs, their queries, and their
// restore after a load.

#include "battle/rules/unit/hug.h"

#include <cmath>

#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/grid.h"

namespace tavrin::battle::unit {

namespace {

// A quarter turn in single precision: angles count from grid north.
constexpr float quarter_turn = 1.5707964f;
// Centres closer than 0.1 cells (squared distance 0.01) give direction 0.
constexpr float least_squared_distance = 0.01f;

bool is_direction(std::int32_t d) {
    return d >= 0 && d <= 7;
}

// The direction from the centre of `from` to the centre of `to`.
std::int32_t direction_between(const cell_rect_t& from, const cell_rect_t& to) {
    const horizontal_t<float> a = stratum::rect_center(from);
    const horizontal_t<float> b = stratum::rect_center(to);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    if (!(dx * dx + dy * dy > least_squared_distance)) {
        return 0;
    }
    const std::int32_t dir = stratum::angle_direction(std::atan2(dy, dx) + quarter_turn);
    return is_direction(dir) ? dir : 0;
}

}  // namespace

cell_pos_t hug_t::release_cell() const {
    if (pos_x == start_x && pos_y == start_y) {
        return {held_x, held_y};
    }
    const cell_pos_t step = stratum::direction_offset(dir);
    return {pos_x + step.x, pos_y + step.y};
}

cell_rect_t hug_t::release_rect() const {
    const cell_pos_t c = release_cell();
    std::int32_t w = 1;
    std::int32_t h = 1;
    if (const auto unit = held_unit()) {
        w = unit->footprint.x1 - unit->footprint.x0;
        h = unit->footprint.y1 - unit->footprint.y0;
    }
    return {c.x, c.y, c.x + w, c.y + h};
}

void take_part(std::uint32_t& serial, std::weak_ptr<unit_t>& part,
               const std::shared_ptr<unit_t>& unit) {
    serial = unit != nullptr ? unit->serial : 0;
    part = unit;
}

std::shared_ptr<hug_t> begin_hug(const std::shared_ptr<unit_t>& holder,
                                 const std::shared_ptr<unit_t>& held) {
    // A unit cannot hold itself: it would be held and holding at once.
    if (holder == nullptr || held == nullptr || holder == held) {
        return nullptr;
    }
    drop_hug(*held);
    drop_hug(*holder);
    auto hug = std::make_shared<hug_t>();
    take_part(hug->holder_serial, hug->holder, holder);
    take_part(hug->held_serial, hug->held, held);
    hug->pos_x = hug->start_x = holder->x;
    hug->pos_y = hug->start_y = holder->y;
    const cell_rect_t held_area = held->effective_footprint();
    hug->held_x = held_area.x0;
    hug->held_y = held_area.y0;
    hug->dir = direction_between(holder->footprint, held_area);
    held->hugged_by = hug;
    holder->hug = hug;
    return hug;
}

facing_hug_t begin_hug_facing(const std::shared_ptr<unit_t>& holder,
                              const std::shared_ptr<unit_t>& held) {
    facing_hug_t result;
    result.hug = begin_hug(holder, held);
    if (result.hug != nullptr && is_direction(result.hug->dir)) {
        result.facing = (result.hug->dir + 4) % 8;
    }
    return result;
}

hug_end_t end_hug(unit_t& holder) {
    hug_end_t result;
    const std::shared_ptr<hug_t> hug = holder.hug;
    if (hug == nullptr) {
        return result;
    }
    result.holder = hug->holder_unit();
    result.held = hug->held_unit();
    const cell_pos_t cell = hug->release_cell();
    result.x = cell.x;
    result.y = cell.y;
    holder.hug.reset();
    // A held unit that another hug holds by now keeps that hug.
    if (result.held != nullptr) {
        const std::shared_ptr<hug_t> holding = result.held->hugged_by.lock();
        if (holding == nullptr || holding == hug) {
            result.held->hugged_by.reset();
        }
    }
    return result;
}

void drop_hug(unit_t& unit) {
    unit.hug.reset();
    unit.hugged_by.reset();
}

std::shared_ptr<hug_t> rehug(const std::shared_ptr<unit_t>& held,
                             const std::shared_ptr<unit_t>& holder) {
    if (holder == nullptr) {
        return nullptr;
    }
    const std::shared_ptr<hug_t> saved = holder->hug;
    std::shared_ptr<hug_t> hug = begin_hug(holder, held);
    if (hug != nullptr && saved != nullptr) {
        hug->pos_x = saved->pos_x;
        hug->pos_y = saved->pos_y;
        hug->start_x = saved->start_x;
        hug->start_y = saved->start_y;
        hug->held_x = saved->held_x;
        hug->held_y = saved->held_y;
        hug->dir = saved->dir;
    }
    return hug;
}

// ---- the unit's hug queries

bool unit_t::in_hug() const {
    return hug != nullptr || !hugged_by.expired();
}

std::int32_t unit_t::hug_state() const {
    if (!hugged_by.expired()) {
        return 1;
    }
    return hug != nullptr ? -1 : 0;
}

std::shared_ptr<hug_t> unit_t::holding_hug() const {
    return hugged_by.lock();
}

std::shared_ptr<unit_t> unit_t::hugger() const {
    const std::shared_ptr<hug_t> holding = holding_hug();
    return holding != nullptr ? holding->holder_unit() : nullptr;
}

// ---- restore

void unit_t::relink(const serial_map_t& old_to_new, const serial_map_t&) {
    if (hug == nullptr || !hugged_by.expired()) {
        return;
    }
    const auto remap = [&old_to_new](std::uint32_t& serial) {
        const auto found = old_to_new.find(static_cast<std::int32_t>(serial));
        if (found != old_to_new.end()) {
            serial = static_cast<std::uint32_t>(found->second);
        }
    };
    remap(hug->holder_serial);
    remap(hug->held_serial);
    std::shared_ptr<unit_t> held;
    if (hug->holder_serial == serial && battle_state != nullptr) {
        const auto found = battle_state->units.find(static_cast<gameid::UNIT_ID>(hug->held_serial));
        if (found != battle_state->units.end()) {
            held = found->second;
        }
    }
    // A saved hug of the unit over itself, or over a unit that another
    // holder already holds, would make a self-hug or a half link: such a
    // hug is dropped like one whose partner is gone.
    const std::shared_ptr<unit_t> self = shared_unit();
    if (held == nullptr || self == nullptr || held == self || !held->hugged_by.expired()) {
        drop_hug(*this);
        return;
    }
    rehug(held, self);
}

}  // namespace tavrin::battle::unit
