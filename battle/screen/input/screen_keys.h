#pragma once

// The battle screen's commands in the key configuration, and how it polls
// them. Each command has a fixed position in data::KEYCFG; a poll looks at
// the keyboard binding only while the debug overlay's key is up, and at the
// pad binding only while, in addition, no pad trigger is held (the
// triggers pick shortcut slots instead).

#include <cstdint>

namespace tavrin::data {
class KEYCFG;
}

namespace tavrin::battle::input {

// Positions in data::KEYCFG::commands.
namespace key_position {
inline constexpr int fast_forward = 0;
inline constexpr int act = 1;
inline constexpr int menu = 2;
// The second act command: enabled for a device while it has a binding of
// that device; it acts toward the facing without the act command.
inline constexpr int second_act = 3;
inline constexpr int turn = 4;
inline constexpr int diagonal = 5;
inline constexpr int aim = 7;
inline constexpr int view_back = 8;
inline constexpr int view_forward = 9;
inline constexpr int cockpit_back = 10;
inline constexpr int cockpit_forward = 11;
// Three consecutive direct-skill commands.
inline constexpr int first_direct_skill = 12;
inline constexpr int party_switch = 15;
// Ten consecutive shortcut commands, slots 1 to 10.
inline constexpr int first_shortcut = 16;
}  // namespace key_position

// Which bindings a poll looks at.
struct poll_mode_t {
    bool keyboard = true;
    bool pad = true;
    friend bool operator==(const poll_mode_t&, const poll_mode_t&) = default;
};

// Keyboard bindings only with the debug key up; pad bindings also only
// with no trigger held (`triggers`: bit 0 left, bit 1 right).
poll_mode_t poll_mode(bool debug_key, std::uint32_t triggers);
// The mode of this step from the devices: the core's debug overlay key
// and input_info::pad_triggers.
poll_mode_t current_poll_mode(bool debug_key);

struct key_poll_t {
    // Fired in this step (the key configuration's firing rule).
    bool pressed = false;
    // The binding's key repeated in this step (held since an earlier step,
    // its repeat timer due).
    bool repeat = false;
    friend bool operator==(const key_poll_t&, const key_poll_t&) = default;
};

// Polls the command at `position` (0..command_count-1; others give
// nothing): pressed by the configuration's rule, or repeating.
key_poll_t poll_key(data::KEYCFG& config, int position, poll_mode_t mode);
// The binding of `position` is down now.
bool key_held(const data::KEYCFG& config, int position, poll_mode_t mode);
// The binding of `position` of one device is down now (keyboard when
// `pad` is false).
bool device_key_held(const data::KEYCFG& config, int position, bool pad);
// Whether the second act command is enabled for the keyboard or the pad.
bool second_act_enabled(const data::KEYCFG& config, bool pad);

// Resets the pressed state of every command from the current key state,
// so that a key held from before the command phase fires nothing on its
// release: every command's overlap records whose input is down become
// spent (2), the others free (0). While the fast-forward key is held
// nothing is spent (it is held on purpose through the phase change).
void reset_pressed(data::KEYCFG& config);

}  // namespace tavrin::battle::input
