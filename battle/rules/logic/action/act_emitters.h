#pragma once

// Presentation steps the battle rules attach to an act besides its lines.
//
// User-interface thread only.

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::logic {

// Rebuilds every unit's condition display at the act: drops the shared
// common passive set (the next query rebuilds it), then for every unit of
// the battle in serial order clears its cached derived data and appends an
// actor_condition_so with its kind-32 values (sorted, unique) as the added
// list and its kind-95 values as the removed list.
void refresh_actor_conditions(act::action_t& action, state_t& system);

}  // namespace tavrin::battle::logic
