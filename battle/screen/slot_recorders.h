#pragma once

// Recorders for the battle's hook slots that a run leaves empty: each
// writes one trace line per call ("slot NAME") and answers plainly (false,
// zero, null, nothing), so that no slot of a run is empty and every call of
// one that later work fills shows in the run's goldens.
//
//   fill_empty_slots(root.hooks, [&](const std::string& line) { ... });

#include <functional>
#include <string>

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace tavrin::battle {

// Fills every empty slot of `hooks` with a recorder; the filled ones are
// left alone. The names of the slots filled, in the hooks' order.
std::string fill_empty_slots(battle_hooks_t& hooks,
                             const std::function<void(const std::string& line)>& trace);

}  // namespace tavrin::battle
