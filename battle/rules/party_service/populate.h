#pragma once

// Populating a dungeon floor as its script sets it up: the initial enemies
// (drawn from the floor's race weights, some of them mutants, some turning
// into another record on arrival), the initial stops (unit records drawn
// from the floor's drop tables, placed as stop units or floor objects) and
// the mutant reservation that later initial-enemy calls carry.
//
// Generators, in the order they are drawn: the trap generator ("rtrap")
// for counts and stop draws, the placement generator through
// placement_candidates, the relocation generator through place_on_floor,
// the dungeon record's generator G1 and each new enemy's item pool. The
// order fixes the outcome of a seed block, so saved battles replay it.
//
// User-interface thread only.

#include <cstdint>

#include "base/math/random.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle {

class state_t;

// What one add_initial_enemy call shares among its enemies.
struct initial_enemy_context_t {
    // Guaranteed mutants still to make (0x7FFFFFFF: every enemy).
    std::int32_t quota = 0;
    // One reserved mutant may still come (the first "kill" record decides).
    bool reserved_pending = false;
    state_t* system = nullptr;
    // The call's enemy count; a reserved mutant made raises it by 1.
    std::int32_t count = 0;
};

// The count argument that asks for the floor's own number.
inline constexpr std::int32_t floor_enemy_count = static_cast<std::int32_t>(0x80000000u);

// Places the initial enemies: mode 1 guarantees one mutant (and ignores the
// reservation), mode 2 may make every enemy a mutant and searches any floor
// cell. True when at least one enemy was placed.
bool add_initial_enemy(state_t& system, std::int32_t mode, std::int32_t count);

// Whether the record comes as a mutant, for one call's context (the quota
// first, then the reserved mutant on the first "kill" record).
bool decide_initial_mutant(initial_enemy_context_t& context, const info::unitinf_t& record);

// The reservation: set to 1 when it is 0. Always true.
bool reserve_mutant(state_t& system);

// One pass of initial stops: `range` the least and greatest count (signed
// bytes), `layout_mode` 1 for corridor cells, `use_rooms` false switches the
// room-only stops off, `with_fixed` adds the floor's fixed stops. Sets
// `placed` when anything was placed.
void add_initial_stop(state_t& system, std::int32_t drop_rank, bool& placed,
                      const std::int8_t range[2], std::int32_t layout_mode, bool use_rooms,
                      bool with_fixed);

// Both passes of the floor's initial stops (the rooms, then the corridors
// with the fixed stops) on the trap floor record; false without one.
bool add_initial_stops(state_t& system);

// A uniform integer in [lo, hi] from a 64-bit generator: lo +
// uniform_below(hi - lo + 1), computed wide; lo without a draw when hi <= lo.
std::int32_t uniform_in(Xorshift::xorshift_t<64>& generator, std::int32_t lo, std::int32_t hi);

}  // namespace tavrin::battle
