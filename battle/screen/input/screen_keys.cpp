/*
 * Reads the battle screen's commands from the keyboard and the pad through the key configuration.
 * A poll mode first decides which devices count; poll_key then reports a press by the
 * configuration's rule or, failing that, a repeat taken from the device timers. The held checks
 * look only at the current key state, and reset_pressed uses them to rewrite the overlap records.
 */
#include "battle/screen/input/screen_keys.h"

#include "device/input/input_devices.h"
#include "device/input/input_state.h"
#include "gamedata/common/keycfg.h"
#include "platform/input_keymap.h"

namespace tavrin::battle::input {
namespace {

bool valid_position(int position) {
    return position >= 0 && position < data::KEYCFG::command_count;
}

// The repeat timer of a key (or its left/right twin) fired at this poll
// while the key was already down before: negative timers mark a press or
// a repeat at this poll.
bool key_repeats(std::uint32_t vk) {
    const DIApplication* app = g_DIApplication;
    if (app == nullptr || vk == 0 || vk > 255) {
        return false;
    }
    auto one = [app](std::uint32_t k) {
        // A negative timer alone could also mean a first press, so the key must be down in both
        // the previous and the current poll. The range is checked again because the paired key
        // goes through here too.
        return k != 0 && k < 256 && (app->keys[k] & 0x80) != 0 &&
               (app->previous_keys[k] & 0x80) != 0 && app->key_repeat[k] < 0.0;
    };
    return one(vk) || one(platform::input::paired_key(vk));
}

bool button_repeats(std::uint32_t button) {
    const DIApplication* app = g_DIApplication;
    if (app == nullptr || button < 1 || button > 127) {
        return false;
    }
    // Button numbers start at 1, so button 1 reads index 0 and button 127 reads index 126.
    const std::size_t i = button - 1;
    return (app->pad.joy.rgbButtons[i] & 0x80) != 0 &&
           (app->previous_pad.joy.rgbButtons[i] & 0x80) != 0 && app->pad_repeat[i] < 0.0;
}

}  // namespace

poll_mode_t poll_mode(bool debug_key, std::uint32_t triggers) {
    poll_mode_t mode;
    mode.keyboard = !debug_key;
    // With triggers 1 the keyboard is still polled and the pad is not; the debug key turns off
    // both.
    mode.pad = !debug_key && (triggers & 3U) == 0;
    return mode;
}

poll_mode_t current_poll_mode(bool debug_key) {
    return poll_mode(debug_key, input_info::pad_triggers());
}

key_poll_t poll_key(data::KEYCFG& config, int position, poll_mode_t mode) {
    key_poll_t out;
    if (!valid_position(position)) {
        return out;
    }
    data::KEYCFG::command_t& command = config.commands[static_cast<std::size_t>(position)];
    std::uint32_t enable = 0;
    if (mode.keyboard) {
        enable |= data::KEYCFG::enable_keyboard;
    }
    if (mode.pad) {
        enable |= data::KEYCFG::enable_pad;
    }
    data::KEYCFG::poll_result_t result;
    data::KEYCFG::command_t::poll(command, result, 0, enable);
    out.pressed = result.fired;
    // The repeat is looked up only when nothing fired, so `pressed` and `repeat` are never both
    // set.
    if (!out.pressed) {
        out.repeat = (mode.keyboard && key_repeats(command.key())) ||
                     (mode.pad && button_repeats(command.button()));
    }
    return out;
}

bool device_key_held(const data::KEYCFG& config, int position, bool pad) {
    if (!valid_position(position)) {
        return false;
    }
    const data::KEYCFG::command_t& command = config.commands[static_cast<std::size_t>(position)];
    if (pad) {
        // Number 0 means the command has no binding on that device, so it is ruled out before the
        // device is asked.
        return command.button() != 0 && data::pad_down(command.button());
    }
    return command.key() != 0 && data::key_down(command.key());
}

bool key_held(const data::KEYCFG& config, int position, poll_mode_t mode) {
    return (mode.keyboard && device_key_held(config, position, false)) ||
           (mode.pad && device_key_held(config, position, true));
}

bool second_act_enabled(const data::KEYCFG& config, bool pad) {
    const data::KEYCFG::command_t& command =
        config.commands[static_cast<std::size_t>(key_position::second_act)];
    return pad ? command.button() != 0 : command.key() != 0;
}

void reset_pressed(data::KEYCFG& config) {
    // Read once before the loop, so a single answer applies to all commands. Fast-forward held on
    // either device keeps the records of both devices free.
    const bool keep = device_key_held(config, key_position::fast_forward, false) ||
                      device_key_held(config, key_position::fast_forward, true);
    for (int p = 0; p < data::KEYCFG::command_count; ++p) {
        data::KEYCFG::command_t& command = config.commands[static_cast<std::size_t>(p)];
        // Each device is judged separately: with a command's key down and its button up, its
        // keyboard records become 2 and its pad records 0. All records in one list get the same
        // state, taken from the command's current binding.
        const std::uint16_t keyboard =
            !keep && device_key_held(config, p, false) ? std::uint16_t{2} : std::uint16_t{0};
        const std::uint16_t pad =
            !keep && device_key_held(config, p, true) ? std::uint16_t{2} : std::uint16_t{0};
        for (const data::KEYCFG::overlap_ptr& record : command.keyboard) {
            record->state = keyboard;
        }
        for (const data::KEYCFG::overlap_ptr& record : command.pad) {
            record->state = pad;
        }
    }
}

}  // namespace tavrin::battle::input
