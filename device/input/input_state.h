#pragma once

// The per-step input state of a game mode: once per sub-step the mode core
// turns the snapshot of DIApplication (device/input_devices.h) into one
// movement direction in eight sectors with press and repeat events (from the
// arrow keys, the keypad or a stick), the stick directions of the pad, the
// trigger axis, whole wheel notches and the cursor position. Also the small
// key helpers that the key configuration and the battle screen share, and the
// direction-key binding stacks.

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "base/math/d3dx_math.h"
#include "platform/input_keymap.h"

struct DIPadState;

namespace tavrin::input_info {

// One direction with its events.
struct direction_t {
    std::int32_t source = -1;  // 1 keys, 2 stick, -1 none
    std::int32_t dir8 = -1;    // 0 up, clockwise to 7 up-left; -1 none
    std::int32_t dir4 = -1;    // 0 up, 2 right, 4 down, 6 left; -1 none
    // 2 newly pressed at this step, 1 repeated at this step, -1 held without
    // event, 0 released.
    std::int32_t event = 0;
    float angle = std::numeric_limits<float>::quiet_NaN();  // radians clockwise from up
    float magnitude = 0.0f;  // 1 for keys, the stick's length, 0 released
    double next_repeat = std::numeric_limits<double>::infinity();  // high-resolution clock

    // Back to no direction at all.
    void reset() { *this = direction_t{}; }
};

// The arrow-key flags and the keypad ring of one key snapshot.
struct key_scratch_t {
    std::uint16_t up = 0;
    std::uint16_t right = 0;
    std::uint16_t down = 0;
    std::uint16_t left = 0;
    // Keypad 8, 9, 6, 3, 2, 1, 4, 7: up, clockwise to up-left.
    std::uint8_t ring[8] = {};

    bool any_straight() const { return up || right || down || left; }
    bool any_ring() const;
};

struct trigger_t {
    std::int32_t source = -1;  // 2 active, -1 inside the dead zone or no XInput pad
    float value = 0.0f;        // (left - right) / 255, in [-1, 1] while active
};

struct wheel_t {
    std::int64_t total = 0;             // raw wheel deltas
    std::int32_t partial = 0x7FFFFFFF;  // accumulator; 0x7FFFFFFF until the first delta
    std::int32_t notches = 0;           // whole notches, up positive
};

class input_inf_t {
public:
    // The cursor in back-buffer pixels of the main window's picture (+0.5,
    // the pixel centre; gfx::WindowToPicture) and whether it lies in the
    // game's view.
    class cursor_t {
    public:
        explicit cursor_t(input_inf_t* owner) : owner_(owner) {}
        // Reads the cursor; when it moved, stores it, updates the inside flag
        // and bumps the owner's change counter.
        void update();
        std::pair<D3DXVECTOR2, bool> value() const { return {D3DXVECTOR2(x, y), inside}; }

        float x = std::numeric_limits<float>::quiet_NaN();
        float y = std::numeric_limits<float>::quiet_NaN();
        bool inside = false;

    private:
        input_inf_t* owner_;
    };

    input_inf_t() = default;
    input_inf_t(const input_inf_t&) = delete;
    input_inf_t& operator=(const input_inf_t&) = delete;

    // The per-sub-step update from DIApplication's current snapshot (poll
    // first). Without an input object only the counters move.
    void update();

    std::uint32_t update_counter = 1;  // advanced at the end of every update; never 0
    direction_t combined;              // keys or pad stick, whichever is in use
    direction_t keys;
    direction_t pad_stick;     // the pad's merged first stick
    direction_t xinput_stick;  // the left stick of an XInput pad
    trigger_t trigger;
    wheel_t wheel;
    std::uint32_t step_counter = 1;  // advanced at the start of every update; never 0
    cursor_t cursor{this};
    std::uint32_t change_counter = 0;  // bumped when the cursor moves
};

// --- Rules (for the update and its tests) -----------------------------------

// The key scratch of a 256-byte key snapshot under the binding stacks in
// force.
key_scratch_t make_key_scratch(const std::uint8_t keys[256]);

// The key rule: returns false (the record released) when no key gives a
// direction. `now`, `delay` and `interval` in seconds.
bool direction_from_keys(direction_t& d, const key_scratch_t& current,
                         const key_scratch_t& previous, double now, double delay, double interval);
// The stick rule over vectors with up and right positive; false (released)
// when the stick lies within 0.4 of the centre.
bool direction_from_stick(direction_t& d, D3DXVECTOR2 current, D3DXVECTOR2 previous, double now,
                          double delay, double interval);

// "WheelEnable" of section "main", read at every call: on unless stored as 0.
bool wheel_enabled();

// --- Key helpers --------------------------------------------------------------

// All zero with the four POV values centred.
void reset_pad_state(DIPadState& state);
// The left/right key pairs (platform/input_keymap.h).
using platform::input::fold_to_left_key;
using platform::input::paired_key;
// Bit 0 while the XInput left trigger is above 30, bit 1 for the right one; 0
// without an XInput pad.
std::uint32_t pad_triggers();

// --- Direction-key bindings ---------------------------------------------------

// An entry's four virtual keys: straight stack left, up, right, down; diagonal
// stack up-left, up-right, down-right, down-left. The pointer must stay valid
// while the entry is in the stack.
struct binding_t {
    std::uint32_t id = 0;
    const std::uint8_t* keys = nullptr;
};
// Sorted by id; the entry with the highest id is in force.
using binding_stack_t = std::vector<binding_t>;

binding_stack_t& straight_bindings();
binding_stack_t& diagonal_bindings();

// Appends an entry numbered one above the last (1 for an empty stack);
// returns its id.
std::uint32_t push_binding(binding_stack_t& stack, const std::uint8_t* keys);
// Removes the entry with that id; true when one was removed.
bool erase_binding(binding_stack_t& stack, std::uint32_t id);

}  // namespace tavrin::input_info
