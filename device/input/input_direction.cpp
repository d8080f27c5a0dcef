// The direction rules of the per-step input state: key scratch, keys and
// sticks.

#include <cmath>
#include <numbers>

#include "device/input/input_state.h"
#include "platform/win32_input.h"

namespace tavrin::input_info {
namespace {

// Every angle here is in radians, with 0 at up and growing clockwise.
constexpr double kPi = std::numbers::pi;
// A stick counts from this length on (exclusive).
constexpr float kStickDeadZone = 0.4f;
// Sector offsets: 23 and 46 degrees, so the sector edges sit at 22 and 44
// degrees past each main direction rather than halfway.
constexpr double kDir8Offset = 0.40142572;
// Both edges of a sector shift the same way: a dir4 sector runs from 46 degrees before its main
// direction to just under 44 past it.
constexpr double kDir4Offset = 0.80285144;

// The entry order is left, up, right, down, and make_key_scratch indexes bound key sets in the
// same order; kKeypadStraight starts at up instead.
constexpr std::uint8_t kDefaultStraight[4] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
constexpr std::uint8_t kDefaultDiagonal[4] = {VK_NUMPAD7, VK_NUMPAD9, VK_NUMPAD3, VK_NUMPAD1};
// Ring positions of the keypad's straight keys: 8, 6, 2, 4.
constexpr std::uint8_t kKeypadStraight[4] = {VK_NUMPAD8, VK_NUMPAD6, VK_NUMPAD2, VK_NUMPAD4};
// dir4 of each ring position.
constexpr std::int32_t kRingDir4[8] = {0, 2, 2, 4, 4, 6, 6, 0};

// The high bit of a state byte means the key is down, as in GetKeyboardState; the other bits are
// ignored.
std::uint16_t Held(const std::uint8_t keys[256], std::uint8_t vk) {
    return (keys[vk] & 0x80) ? 1 : 0;
}

// Leaves angle, dir8, dir4 and next_repeat at their last values, so only event, magnitude and
// source show that nothing is held.
void Release(direction_t& d) {
    d.event = 0;
    d.magnitude = 0.0f;
    d.source = -1;
}

// Press, repeat or hold, from whether the used part was empty before.
void Events(direction_t& d, bool fresh, double now, double delay, double interval) {
    if (fresh) {
        d.event = 2;
        d.next_repeat = now + delay;
    } else if (now > d.next_repeat) {
        // The next repeat counts from now, not from the missed due time, so a late step gives one
        // repeat and no burst. With delay 0.5 and interval 0.1, a press at 10.0 is due at 10.5; a
        // step at 10.52 repeats and sets 10.62.
        d.event = 1;
        d.next_repeat = now + interval;
    } else {
        d.event = -1;
    }
}

// Adding n before the second modulo brings negative values into 0..n-1 too: with n = 8, -1 gives 7
// and 8 gives 0.
std::int32_t FloorMod(double value, std::int32_t n) {
    const auto whole = static_cast<std::int64_t>(std::floor(value));
    return static_cast<std::int32_t>(((whole % n) + n) % n);
}

}  // namespace

bool key_scratch_t::any_ring() const {
    for (std::uint8_t r : ring) {
        if (r)
            return true;
    }
    return false;
}

key_scratch_t make_key_scratch(const std::uint8_t keys[256]) {
    const binding_stack_t& straight_stack = straight_bindings();
    const binding_stack_t& diagonal_stack = diagonal_bindings();
    // The binding at the back of the stack is the one in force.
    const std::uint8_t* straight =
        straight_stack.empty() ? kDefaultStraight : straight_stack.back().keys;
    const std::uint8_t* diagonal =
        diagonal_stack.empty() ? kDefaultDiagonal : diagonal_stack.back().keys;
    // A binding may be present but carry no key array; the default keys then stand in for it.
    if (!straight)
        straight = kDefaultStraight;
    if (!diagonal)
        diagonal = kDefaultDiagonal;

    key_scratch_t s;
    s.left = Held(keys, straight[0]);
    s.up = Held(keys, straight[1]);
    s.right = Held(keys, straight[2]);
    s.down = Held(keys, straight[3]);
    // Opposite straight keys cancel, so at most one horizontal and one vertical flag remain for
    // direction_from_keys.
    if (s.left && s.right)
        s.left = s.right = 0;
    if (s.up && s.down)
        s.up = s.down = 0;

    s.ring[7] = static_cast<std::uint8_t>(Held(keys, diagonal[0]));  // up-left
    s.ring[1] = static_cast<std::uint8_t>(Held(keys, diagonal[1]));  // up-right
    s.ring[3] = static_cast<std::uint8_t>(Held(keys, diagonal[2]));  // down-right
    s.ring[5] = static_cast<std::uint8_t>(Held(keys, diagonal[3]));  // down-left
    // The ring's straight positions follow the bound keys only when both stacks have an entry.
    // With either one empty they read the keypad, even if the other is bound.
    const bool bound = !straight_stack.empty() && !diagonal_stack.empty();
    const std::uint8_t ring_up = bound ? straight[1] : kKeypadStraight[0];
    const std::uint8_t ring_right = bound ? straight[2] : kKeypadStraight[1];
    const std::uint8_t ring_down = bound ? straight[3] : kKeypadStraight[2];
    const std::uint8_t ring_left = bound ? straight[0] : kKeypadStraight[3];
    s.ring[0] = static_cast<std::uint8_t>(Held(keys, ring_up));
    s.ring[2] = static_cast<std::uint8_t>(Held(keys, ring_right));
    s.ring[4] = static_cast<std::uint8_t>(Held(keys, ring_down));
    s.ring[6] = static_cast<std::uint8_t>(Held(keys, ring_left));

    int held = 0;
    for (std::uint8_t r : s.ring)
        held += r ? 1 : 0;
    // Ring keys do not combine: keypad 8 and 6 together make held 2 and clear the ring. A
    // surviving straight key clears it too, so a scratch never reports both kinds at once.
    if (held > 1 || s.any_straight()) {
        for (std::uint8_t& r : s.ring)
            r = 0;
    }
    return s;
}

bool direction_from_keys(direction_t& d, const key_scratch_t& current,
                         const key_scratch_t& previous, double now, double delay, double interval) {
    const bool ring = current.any_ring();
    if (!ring) {
        if (!current.any_straight()) {
            Release(d);
            return false;
        }
        // The pairs are tested before the single keys, since a single test would also match a
        // diagonal and hide it.
        std::int32_t dir8 = 0;
        if (current.up && current.right)
            dir8 = 1;
        else if (current.down && current.right)
            dir8 = 3;
        else if (current.down && current.left)
            dir8 = 5;
        else if (current.up && current.left)
            dir8 = 7;
        else if (current.up)
            dir8 = 0;
        else if (current.right)
            dir8 = 2;
        else if (current.down)
            dir8 = 4;
        else
            dir8 = 6;
        d.dir8 = dir8;
        d.angle = static_cast<float>(dir8 * kPi / 4.0);
        // On a diagonal the vertical key wins: up and right give dir8 1 but dir4 0.
        d.dir4 = current.up ? 0 : current.down ? 4 : current.right ? 2 : 6;
    } else {
        // A keypad direction leaves the angle as it was.
        for (std::int32_t i = 0; i < 8; ++i) {
            if (current.ring[i]) {
                d.dir8 = i;
                // A ring diagonal goes to its clockwise neighbour instead: ring position 1 gives
                // dir4 2, where the straight keys up and right give 0.
                d.dir4 = kRingDir4[i];
                break;
            }
        }
    }
    // Only the same kind of key is compared. Rolling from one arrow to another therefore goes on
    // as a hold, while changing from arrows to the ring counts as a new press.
    const bool fresh = ring ? !previous.any_ring() : !previous.any_straight();
    Events(d, fresh, now, delay, interval);
    d.magnitude = 1.0f;
    d.source = 1;
    return true;
}

bool direction_from_stick(direction_t& d, D3DXVECTOR2 current, D3DXVECTOR2 previous, double now,
                          double delay, double interval) {
    const float magnitude = std::hypot(current.x, current.y);
    // The arguments are x first, then y, so that 0 lies along positive y and the angle grows
    // towards positive x.
    double angle = std::atan2(static_cast<double>(current.x), static_cast<double>(current.y));
    if (angle < 0.0)
        angle += 2.0 * kPi;
    // Written as a negated test so that a NaN length is also taken as released.
    if (!(magnitude > kStickDeadZone) || std::isnan(angle)) {
        Release(d);
        return false;
    }
    d.angle = static_cast<float>(angle);
    d.magnitude = magnitude;
    // The modulo wraps the last sector back to up: 350 degrees plus 23 is 373, over 45 gives 8,
    // which becomes 0. At 22.5 degrees, 45.5 over 45 gives 1.
    d.dir8 = FloorMod((angle + kDir8Offset) / (kPi / 4.0), 8);
    d.dir4 = FloorMod((angle + kDir4Offset) / (kPi / 2.0), 4) * 2;
    const bool fresh = !(std::hypot(previous.x, previous.y) > kStickDeadZone);
    Events(d, fresh, now, delay, interval);
    d.source = 2;
    return true;
}

}  // namespace tavrin::input_info
