#pragma once

// The battle screen's input from the devices: the screen input
// (screen_input_t) of the program. At the start of every input moment it
// keeps the screen's key mappings installed, buffers what arrives while
// the screen cannot take it and picks the cell under the mouse; at the
// command stage it turns the held commands, the movement keys, the direct
// skills, the menu, the shortcuts, the party switch, the cockpit wheel,
// the view-mode cycle and the aim into the screen's commands, in that
// order, and keeps the target highlight's schedule.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/screen/input/command_rules.h"
#include "battle/screen/input/pointer_pick.h"
#include "battle/screen/input/screen_keymaps.h"
#include "battle/screen/screen_input.h"

namespace tavrin::data {
class KEYCFG;
class battle_port_t;
}  // namespace tavrin::data

namespace tavrin::battle {
struct battle_env_t;
}

namespace tavrin::debugdraw {
class debug_t;
}

namespace tavrin::battle::input {

class battle_menu_port_t;

// A movement command: kind 0 nothing, 1 move one cell in the direction, 2
// act toward a direction (-1 the facing; flag 1 when the direction comes
// from bumping into a unit), 3 act in place.
struct movement_command_t {
    std::int32_t kind = 0;
    std::int32_t direction = -1;
    std::uint8_t flag = 0;
    friend bool operator==(const movement_command_t&, const movement_command_t&) = default;
};

// The field camera as the picking reads it; false while there is none.
class pick_camera_t {
public:
    virtual ~pick_camera_t() = default;
    virtual bool view(pick_view_t& out) const = 0;
};

// The held-direction pacing: the direction held and when it steps next.
struct pacing_t {
    bool active = false;
    std::int32_t direction = -1;
    double next_step = -std::numeric_limits<double>::max();
};

// What the device input works with; each may be null except the key
// configuration and the battle's surroundings. An absent menu port is
// logged once and refuses the command with "se003"; an absent camera
// leaves the pointer unset; an absent party port switches nobody.
struct device_neighbours_t {
    data::KEYCFG* config = nullptr;
    battle_env_t* env = nullptr;
    battle_menu_port_t* menus = nullptr;
    const pick_camera_t* camera = nullptr;
    data::battle_port_t* party = nullptr;
    // The debug overlay whose key, held, turns the keyboard bindings off.
    const debugdraw::debug_t* debug = nullptr;
};

class device_input_t final : public screen_input_t {
public:
    explicit device_input_t(const device_neighbours_t& neighbours);
    // The key mappings go with the input.
    ~device_input_t() override;
    device_input_t(const device_input_t&) = delete;
    device_input_t& operator=(const device_input_t&) = delete;

    void begin_moment(main_t& screen, inputter::state_t& state) override;
    void take_command(main_t& screen, unit::player_unit_t& player) override;
    void note(const std::string& line) override;

    // ---- The parts of the command stage, in the order it runs them.

    // Turn held (stick tilted, turn command or fourth button), the aim
    // request, the diagonal command.
    void held_commands(main_t& screen, inputter::state_t& state);
    movement_command_t movement_input(main_t& screen, unit::player_unit_t& player,
                                      inputter::state_t& state);
    // {direction or -1, from the mouse}.
    std::pair<std::int32_t, bool> aim_direction(main_t& screen, unit::player_unit_t& player,
                                                inputter::state_t& state);
    void turn_player(main_t& screen, unit::player_unit_t& player, std::int32_t direction,
                     bool from_mouse);
    // The record id of the next entered member; 0 for none.
    std::int32_t poll_party_switch(main_t& screen, inputter::state_t& state);
    // The view-mode cycle; true when the mode changed.
    bool cycle_view(main_t& screen, inputter::state_t& state);
    // Opens the battle menu (id 1) or shortcut `slot` (1..10, id 10);
    // true when a menu opened.
    bool open_menu(main_t& screen, inputter::state_t& state, std::int32_t slot);
    // The target highlight's schedule (acted: a command was taken, or the
    // command phase is closed); true when it was rebuilt now.
    bool update_target_highlight(main_t& screen, unit::player_unit_t* player, bool acted);

    // One line per event ("move 2", "menu 1 0", "view 3", ...).
    std::function<void(const std::string&)> trace;
    screen_keymaps_t keymaps;
    pacing_t pacing;
    // The pad stick is tilted (the turn counts as held).
    bool stick_tilted = false;
    // The wheel notches counted so far (the screen's wheel_last follows).
    std::int32_t wheel = 0;
    // The view mode applied last (the cockpit's), 0 before the first.
    std::int32_t applied_view = 0;

private:
    bool fresh(const main_t& screen, const inputter::state_t& state) const;
    void play(main_t& screen, const char16_t* sound);

    device_neighbours_t with_;
    bool menu_absence_logged_ = false;
    // The command stage has run since the command phase last opened.
    bool phase_seen_ = false;
};

}  // namespace tavrin::battle::input
