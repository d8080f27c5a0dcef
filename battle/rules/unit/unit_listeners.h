#pragma once

// The battle's unit listeners (the party chain's map of weak references,
// state_t::chain_map, with its nesting counter walk_depth) as the screen
// and the game-data interface use them, and the reveal map of the units
// whose visibility can change.
//
// Every walk here goes through chain_walk::walk: only the outermost walk
// erases expired entries; a walk started from inside another one skips
// them, so the outer walk's position stays valid.

#include <cstdint>
#include <memory>
#include <utility>

#include "base/math/horizontal.h"
#include "battle/state/data/chain_walk.h"

namespace tavrin::battle {

class state_t;

namespace unit {
class unit_t;
}

// Calls `operation` (unit&) with every live listener in key order.
template <class Operation>
void broadcast_units(state_t& state, Operation&& operation) {
    chain_walk::walk(state, true, [&operation](unit::unit_t& unit) {
        operation(unit);
        return false;
    });
}

// Whether a live listener's footprint covers `cell` (x0 <= x < x1 and
// y0 <= y < y1). Walks as broadcast_units does and stops at the first hit.
bool unit_at_cell(state_t& state, horizontal_t<std::int32_t> cell);

// With `revealed`, enters {id, the unit of serial `id`} into the reveal map
// (an existing entry stays; nothing when no such unit exists); without it,
// erases `id`.
void set_revealed(state_t& state, std::int32_t id, bool revealed);

// The object a weak reference of the battle's records designates, as a
// shared reference; empty once it has expired.
template <class T>
std::shared_ptr<T> lock_owner(const std::weak_ptr<T>& owner) {
    return owner.lock();
}

}  // namespace tavrin::battle
