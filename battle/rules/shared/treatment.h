#pragma once

// How the battle rules treat units in the special state while a decision,
// an act or an outcome is worked out. Whoever works opens a scope (a
// treatment record held through a shared pointer) for as long as the work
// lasts; every perception test in between reads the newest record still
// held. With none held, special-state units stay unnoticed.
//
// The records form one stack of weak references (battle_globals_t's
// `treatments`, newest last): releasing the last holder of a record closes
// its scope, and the next walk of the stack drops the expired entry.
//
// User-interface thread only; the stack is not locked.

#include <cstdint>
#include <deque>
#include <memory>

#include "field/floor/cell.h"

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct IS_MEDDLING_UNIT {
    // The effect on a target in the special state.
    enum TREATMENT : std::int32_t {
        // Never perceived (the treatment without a live record).
        unnoticed = 0,
        // Perceived only while one of the record's cells lies in its
        // footprint, with its own flagged bit.
        on_cells = 1,
        // Perceived with the target counted as flagged.
        as_flagged = 2,
        // Perceived as any other target.
        as_any = 3,
    };
};

using treatment_cells_t = std::deque<stratum::grid_no>;

struct treatment_record_t {
    IS_MEDDLING_UNIT::TREATMENT treatment = IS_MEDDLING_UNIT::unnoticed;
    // Cell indices y x width + x; -1 for a cell outside the floor.
    treatment_cells_t cells;
};

using treatment_ptr = std::shared_ptr<treatment_record_t>;

// The newest live record, dropping expired entries from the end on the way;
// the static default record {0, no cells} (never on the stack) when none
// lives. The reference stays valid while the record's holders keep it.
const treatment_record_t& current_treatment(battle_globals_t& globals);

// The newest live record when it has treatment 3 (nothing is pushed);
// otherwise a new record {3, no cells} pushed on the stack.
treatment_ptr enter_treatment_3(battle_globals_t& globals);

// A new record {1, a copy of `cells`} pushed on the stack, after dropping
// the expired entries at its end.
treatment_ptr enter_cell_treatment(battle_globals_t& globals, const treatment_cells_t& cells);

struct special_cells_request_t {
    // Collect whatever state the unit is in.
    bool force = false;
    treatment_cells_t& cells;
};

// Whether the unit is in the special state: its `special_state` flag or
// is_in_special_state, and not locked (its lock token empty or expired).
bool in_special_state(const unit::unit_t& unit);

// With force set, or for a unit in the special state: appends the cell
// index of every footprint cell, row by row, left to right; cells outside
// the floor append -1.
void collect_special_cells(const special_cells_request_t& request, const unit::unit_t& unit);

}  // namespace tavrin::battle::logic
