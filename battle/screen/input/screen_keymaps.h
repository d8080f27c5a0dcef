#pragma once

// The screen's three key mappings in the input layer's stacks: the two
// direction-key settings of the key configuration in the straight and
// diagonal direction stacks, and the fast-forward key in the core's
// fast-forward stack. The input layer uses the last entry of each stack.

#include <cstdint>

#include "core/core_globals.h"

namespace tavrin::data {
class KEYCFG;
}

namespace tavrin::battle::input {

// The handles of the installed mappings (0: not installed) and the
// fast-forward binding the core's stack points at while installed.
struct screen_keymaps_t {
    std::uint32_t straight = 0;
    std::uint32_t diagonal = 0;
    std::uint32_t fast_forward = 0;
    core::skip_key_binding_t fast_forward_binding;
};

// Installs each mapping whose handle is 0; a new handle is the last
// entry's plus one, or 1 in an empty stack. `config` must outlive the
// installation (its direction bytes are pointed at).
void install_keymaps(screen_keymaps_t& maps, const data::KEYCFG& config);
// Removes each installed mapping by its handle (binary search) and sets
// the handle to 0.
void remove_keymaps(screen_keymaps_t& maps);

// Stage one of a sub-step: removed while the step's input is disabled or
// the core's input is off, else installed.
void keep_keymaps(screen_keymaps_t& maps, const data::KEYCFG& config, bool input_enabled,
                  bool core_input_active);

}  // namespace tavrin::battle::input
