/*
 * Adds the screen's key mappings to the input layer's binding stacks and takes them out again.
 * keep_keymaps picks one or the other from the two input flags, and the handles in `maps` record
 * what is installed, so repeating either call changes nothing.
 */
#include "battle/screen/input/screen_keymaps.h"

#include "battle/screen/input/screen_keys.h"
#include "core/frame_clock.h"
#include "device/input/input_state.h"
#include "gamedata/common/keycfg.h"

namespace tavrin::battle::input {

void install_keymaps(screen_keymaps_t& maps, const data::KEYCFG& config) {
    if (maps.fast_forward == 0) {
        const data::KEYCFG::command_t& command =
            config.commands[static_cast<std::size_t>(key_position::fast_forward)];
        // The key and button are copied, so a changed fast-forward binding takes effect only after
        // a removal and a new installation. The stack is given the address of this member, so
        // `maps` must stay in place until the mapping is removed.
        maps.fast_forward_binding.key = command.binding[0];
        maps.fast_forward_binding.pad = static_cast<std::int8_t>(command.button());
        maps.fast_forward =
            static_cast<std::uint32_t>(core::push_skip_key_binding(&maps.fast_forward_binding));
    }
    if (maps.straight == 0) {
        maps.straight =
            input_info::push_binding(input_info::straight_bindings(), config.directions.data());
    }
    if (maps.diagonal == 0) {
        maps.diagonal =
            input_info::push_binding(input_info::diagonal_bindings(), config.extra_keys.data());
    }
}

void remove_keymaps(screen_keymaps_t& maps) {
    if (maps.fast_forward != 0) {
        core::erase_skip_key_binding(static_cast<std::int32_t>(maps.fast_forward));
        // Zeroing the handle prevents a second erase and lets install_keymaps add the mapping
        // again.
        maps.fast_forward = 0;
    }
    if (maps.straight != 0) {
        input_info::erase_binding(input_info::straight_bindings(), maps.straight);
        maps.straight = 0;
    }
    if (maps.diagonal != 0) {
        input_info::erase_binding(input_info::diagonal_bindings(), maps.diagonal);
        maps.diagonal = 0;
    }
}

void keep_keymaps(screen_keymaps_t& maps, const data::KEYCFG& config, bool input_enabled,
                  bool core_input_active) {
    if (!input_enabled || !core_input_active) {
        remove_keymaps(maps);
    } else {
        install_keymaps(maps, config);
    }
}

}  // namespace tavrin::battle::input
