#pragma once

// Inputs that arrive while the screen cannot take them, and the pollers
// that fill and empty them. The buffering stage peeks (reads the key
// configuration and the mouse and stores what was pressed, stamped with
// the time); the command stage takes (a buffered value at most 0.3 s old,
// then the buffer is empty). Each buffered input is used at most once.

#include <cstdint>

#include "battle/screen/input/screen_keys.h"
#include "battle/screen/screen_main.h"

namespace tavrin::data {
class KEYCFG;
}

namespace tavrin::battle::input {

// How long a buffered input stays valid (seconds, inclusive).
inline constexpr double buffer_life = 0.3;
// The first direct skill's id; the three commands give it and the next two.
inline constexpr std::int32_t first_direct_skill_id = 0x10000050;
// The Escape and F2 virtual keys.
inline constexpr std::uint32_t vk_escape = 0x1B;
inline constexpr std::uint32_t vk_f2 = 0x71;

// The screen's buffer fields (main_t's, or a test's own).
struct buffer_fields_t {
    bool& buffered;
    bool& ignore_held;
    buffered_click_t& click;
    buffered_press_t& hold;
    buffered_press_t& menu;
    buffered_pick_t& shortcut;
    buffered_pick_t& direct_skill;
};
buffer_fields_t buffer_fields(main_t& screen);

// The five mouse buttons (left, right, middle, fourth, fifth) now and at
// the previous poll.
struct mouse_buttons_t {
    bool down[5] = {};
    bool before[5] = {};
    bool pressed(int i) const { return down[i] && !before[i]; }
    bool released(int i) const { return !down[i] && before[i]; }
};
// From the input object's snapshot (all up without one).
mouse_buttons_t current_mouse_buttons();

// What a peek found: a value (a slot, a skill id, or 1), and whether it
// came from a repeat.
struct peek_t {
    std::int32_t value = 0;
    bool repeat = false;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(const peek_t&, const peek_t&) = default;
};

// The peek half of the pollers over the devices.
class input_peeks_t {
public:
    virtual ~input_peeks_t() = default;
    virtual peek_t act() = 0;
    virtual peek_t menu() = 0;
    virtual peek_t shortcut() = 0;
    virtual peek_t direct_skill() = 0;
};

// The pollers' peek mode on the key configuration, the mouse and the pad.
// `right_latch` and `turn_held` are the screen's.
class device_peeks_t final : public input_peeks_t {
public:
    device_peeks_t(data::KEYCFG& config, poll_mode_t mode, const mouse_buttons_t& mouse,
                   bool pointer_inside, bool& right_latch, bool turn_held)
        : config_(config),
          mode_(mode),
          mouse_(mouse),
          inside_(pointer_inside),
          right_latch_(right_latch),
          turn_held_(turn_held) {}
    peek_t act() override;
    // A right press inside the screen sets the latch, a right button up
    // clears it; a press and a release inside, Escape newly pressed or the
    // menu command fire. Fired while the turn is held gives nothing.
    peek_t menu() override;
    // The first of the ten shortcut commands pressed (or repeating); else,
    // with the left trigger held, the pad's face buttons 1..4 give slots
    // 1..4 and either shoulder 5; with the right one 6..9 and 10; both
    // triggers: the left's.
    peek_t shortcut() override;
    peek_t direct_skill() override;

private:
    data::KEYCFG& config_;
    poll_mode_t mode_;
    mouse_buttons_t mouse_;
    bool inside_;
    bool& right_latch_;
    bool turn_held_;
};

// The shortcut slot of the pad while a trigger is held (`triggers` bit 0
// left, bit 1 right; `face` buttons 1..6 newly pressed, index 0 = button
// 1): 0 for none.
std::int32_t trigger_shortcut(std::uint32_t triggers, const bool face[6]);

// What the buffering stage sees of the screen in this sub-step.
struct buffer_moment_t {
    double now = 0.0;
    // No live modal node, the system neither hands over nor waits for the
    // script, and the window has the focus.
    bool open = false;
    bool busy = false;
    bool pointer_inside = false;
    bool left_down = false;
    bool left_pressed = false;
    std::int32_t step_kind = 0;
    // The cell under the mouse as a floor index, -1 off the floor.
    std::int32_t cell_index = -1;
};

// The buffering stage: with the screen open, peeks act, click, menu,
// shortcut and direct skill in that order into the buffers; otherwise
// empties them all.
void buffer_inputs(buffer_fields_t fields, const buffer_moment_t& moment, input_peeks_t& peeks);
// Empties every buffer (pressed words 0, click cell -1, values 0) and
// clears `buffered`.
void clear_buffers(buffer_fields_t fields);

// Take mode: the buffered value when at most buffer_life old at `now`,
// then the buffer is empty (also when it was too old).
bool take_press(buffered_press_t& buffer, double now);
std::int32_t take_pick(buffered_pick_t& buffer, double now);
std::int32_t take_click(buffered_click_t& buffer, double now);

}  // namespace tavrin::battle::input
