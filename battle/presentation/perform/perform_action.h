#pragma once

// The action performer: turns one recorded act into the presentation's node
// chains on the stage of the order runner's pass. It waits for nothing; the
// nodes run later, frame by frame, in the facade's containers.
//
// Two wait holders serve one act: the first (A) carries the user's own
// chain (its motion, the stops and result waits), the second (B) everything
// else (camera, effects, voices, logs, defeats). Both start when the act's
// focus node finishes and run side by side.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/random.h"
#include "battle/presentation/act/order.h"

namespace tavrin::battle {
struct battle_globals_t;
struct presentation_random_t;
}  // namespace tavrin::battle

namespace tavrin::battle::act {

class action_t;
class stage_t;
class pre_unit_t;
struct motion_table_t;
struct timing_t;

// What one battle hands the performer: its counters and motion table (the
// battle's kept values), its presentation generator and the player's
// fast-forward switch ("BtlSkipEnable").
struct perform_env_t {
    battle_globals_t* globals = nullptr;
    // Null: every act plays without a motion record.
    motion_table_t* motions = nullptr;
    presentation_random_t* random = nullptr;
    bool skip_enabled = false;
};

// Performs `action` on `stage` and writes into `out` the first holder's base
// node once everything of the user's chain has been pushed (a caller may
// chain further nodes on it). Fills the action's struck and supported
// lists, its defeat entries and its motion serial.
void perform_action(action_t& action, push_ptr& out, stage_t& stage, perform_env_t& env);

// The performer's environment of `action`'s battle system: its globals,
// presentation generator, motion table and skip switch; false (nothing set)
// without a system or its globals.
bool perform_env_of(const action_t& action, perform_env_t& env);

// The next value of a serial counter that never answers 0: incremented,
// and once more when it wrapped to 0.
std::uint32_t next_motion_serial(std::uint32_t& counter);

// The voice kinds a unit speaks in reaction, in order, after the spare pick:
// the spare kinds sorted and unique without a leading 0 and, when any
// remain, one of them (XorShift128Next(voice) modulo their count) appended
// to `kinds`; then `kinds` sorted and unique, and of each precedence pair
// (33, 34), (15, 16), (15, 17), (16, 17) the first dropped when the second
// is present. Both vectors of the snapshot are changed in place.
void pick_reaction_kinds(std::vector<std::int32_t>& kinds, std::vector<std::int32_t>& spare,
                         RandomState128& voice);

}  // namespace tavrin::battle::act
