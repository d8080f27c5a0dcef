#pragma once

// The middle of the act execution: with the actions built and the target
// contexts made, every target is resolved in turn (its hit state, the
// actions on it, the log lines naming it, the reactions it and its
// neighbours queue, splits and summons, its facing, its results and its
// removal when defeated); after the last target the passive-160 strip, the
// actions' after-compute steps and the user's own result.
//
// Reactions are only queued here (the battle's reaction queues), never run;
// at most one per target. Per-target records are held by index: splits and
// summons append subjects while a target is being resolved.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/rules/logic/action/target.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::logic {

class action_t;
class result_recorder_t;
struct use_context_t;

// The act's working values the phase reads and writes.
struct target_phase_t {
    state_t& system;
    act::action_t& act;
    std::vector<std::unique_ptr<action_t>>& actions;
    // The target contexts in target order; the passive-160 step may append.
    target_list_t& targets;
    // The user's context.
    target_t& user;
    use_context_t& use;
    result_recorder_t& recorder;
    // The user stands on a sanctuary.
    bool on_sanctuary = false;
    // The use is the unit's own free act.
    bool free = false;
    // 1, or 2 when the user may act again.
    std::int32_t result = 1;
    // 1 once the effect phase has begun, 2 once a target reached the action
    // scan.
    std::int32_t hit_mode = 1;
    // The passive-116 and passive-130 group lists in force (empty: none).
    group_list_t passive116;
    group_list_t passive130;
    // Registers the fall of a defeated target (its context): the unit leaves
    // the serial map and its defeat is resolved and reported into the act.
    // Answers false when it registered nothing (no killer was credited);
    // the phase then only takes the unit out of the serial map.
    std::function<bool(target_t&)> fall;
};

// Runs the phase over every target context, then the steps after the last.
void run_target_phase(target_phase_t& phase);

// The facing that turns `unit` towards `user`: -1 for the user itself;
// between differing footprints with differing centres the direction from
// the unit's centre to the user's; else the user's facing turned around,
// (facing + 4) mod 8, or -1 when the user's facing is above 7.
std::int32_t facing_towards_user(unit::unit_t& unit, unit::unit_t& user);

// Merges the user's footprint cells into an NPC's remembered cells: an
// empty memory takes the list; otherwise the listed cells the memory holds
// move to its front (in list order); the memory is then cut to 4 entries.
// Cells the memory does not hold are not added.
void merge_special_cells(std::deque<std::int32_t>& memory, const std::vector<std::int32_t>& cells);

}  // namespace tavrin::battle::logic
