#pragma once

// Callback nodes of the battle's flow: adventure requests, plain functions,
// the mode's clock and fast-forward, dropping references, and sound. Each
// takes the facade's state and the values it captures; nothing happens until
// the node runs, once, in its container's drive.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/string.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

// Appends the adventure request {no script, `name`, `before`, `after`} at
// the back of the battle's adventure-request queue (nothing without one).
node_ptr make_enqueue_callback(implement_t* state, basic_string_t<char16_t> name,
                               std::function<void()> before, std::function<void()> after);

// Calls `function` when it is not empty.
node_ptr make_function_callback(implement_t* state, std::function<void()> function);
// The next step's time becomes 0.
node_ptr make_skip_frame_callback(implement_t* state);
// Registers `blocker` as a fast-forward blocker unless the player allows
// skipping; the second form unless `flag` is set.
node_ptr make_blocker_callback(implement_t* state, std::weak_ptr<const void> blocker);
node_ptr make_blocker_callback(implement_t* state, bool flag, std::weak_ptr<const void> blocker);
// Releases every element and leaves the vector empty.
node_ptr make_clear_callback(implement_t* state, std::vector<std::shared_ptr<void>> nodes);

node_ptr make_se_string_callback(implement_t* state, basic_string_t<char16_t> name, float volume);
node_ptr make_se_callback(implement_t* state, const char16_t* name, float volume);
node_ptr make_speak_callback(implement_t* state,
                             std::shared_ptr<const std::vector<result_entry_t>> voices,
                             voice_units_t units);

}  // namespace tavrin::Interface
