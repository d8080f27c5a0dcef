/*
 * Condenses the polled snapshot in DIApplication into the movement directions, trigger axis and
 * wheel notches of one step. The step's update turns the current and the previous readings into
 * stick vectors and key scratches and hands both to the shared direction rules, so the devices
 * have to be polled first. Cursor tracking is a separate update that bumps the owner's change
 * counter. The binding stacks at the end are process-wide vectors whose entries stay sorted by id.
 */
#include "device/input/input_state.h"

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/store/registry.h"
#include "device/common/game_view.h"
#include "device/gfx/picture_point.h"
#include "device/input/input_devices.h"
#include "device/input/input_pad_math.h"
#include "platform/input_events.h"

namespace tavrin::input_info {
namespace {

// A trigger difference counts beyond this part of the full travel.
constexpr float kTriggerDeadZone = 0.1f;

// The merged first stick of a pad state as a vector over [-1, 1], up
// positive.
D3DXVECTOR2 PadVector(const DIPadState& state, std::int32_t min, std::int32_t max) {
    // Positive and negative travel are scaled by their own limits, so the range need not be
    // symmetric: with min -1000 and max 500, -250 gives -0.25 and 250 gives 0.5. A zero limit
    // yields 0 instead of a division by zero.
    auto unit = [&](std::int32_t v) -> float {
        if (v > 0 && max != 0)
            return static_cast<float>(v) / static_cast<float>(max);
        if (v < 0 && min != 0)
            return static_cast<float>(v) / static_cast<float>(-min);
        return 0.0f;
    };
    return D3DXVECTOR2(unit(state.stick_x), -unit(state.stick_y));
}

// XInput already reports up as positive, so Y keeps its sign here, unlike in PadVector. A raw
// -32768 comes out slightly below -1.
D3DXVECTOR2 ThumbVector(const XINPUT_GAMEPAD& report) {
    return D3DXVECTOR2(report.sThumbLX / 32767.0f, report.sThumbLY / 32767.0f);
}

// After a notch the accumulator restarts on the far side of zero, so another notch the same way
// needs more travel than a reversal. With half 60 and restart 50, a first delta of 120 gives -50 +
// 120 = 70, which counts one notch and restarts at -50.
void CountWheel(wheel_t& wheel, const DIApplication& app) {
    const std::int32_t d = app.mouse_state.wheel;
    const std::int32_t half = app.wheel_half_step;
    // The registry is asked last, so steps without wheel movement do not read it.
    if (d == 0 || half <= 0 || !wheel_enabled())
        return;
    const std::int32_t restart = app.wheel_restart;
    wheel.total += d;
    // The start offset replaces the sentinel before the delta is added, as adding to 0x7FFFFFFF
    // could overflow.
    if (wheel.partial == 0x7FFFFFFF)
        wheel.partial = d > 0 ? -restart : restart;
    wheel.partial += d;
    if (wheel.partial < -half) {
        --wheel.notches;
        wheel.partial = restart;
    } else if (wheel.partial > half) {
        ++wheel.notches;
        wheel.partial = -restart;
    }
}

}  // namespace

bool wheel_enabled() {
    std::uint32_t value = 1;
    std::uint32_t size = 0;
    if (!RegReadValue(u"main", u"WheelEnable", &value, sizeof value, &size) || size != sizeof value)
        return true;
    return value != 0;
}

void input_inf_t::update() {
    if (++step_counter == 0)
        step_counter = 1;
    if (const DIApplication* app = g_DIApplication) {
        // These repeats run on the high-resolution clock, while the poll's timers use input_clock;
        // the two times must not be mixed.
        const double now = GetHighResolutionTime();
        const double delay = app->repeat_delay;
        const double interval = app->repeat_interval;

        if (app->xinput) {
            const XINPUT_GAMEPAD& cur = app->xinput->current.report;
            const XINPUT_GAMEPAD& prev = app->xinput->previous.report;
            direction_from_stick(xinput_stick, ThumbVector(cur), ThumbVector(prev), now, delay,
                                 interval);
            // Triggers pulled equally cancel out. A difference of 26 gives about 0.102 and is
            // active; 25 gives about 0.098 and stays in the dead zone, though the value is still
            // stored.
            const float value =
                (static_cast<float>(cur.bLeftTrigger) - static_cast<float>(cur.bRightTrigger)) /
                255.0f;
            if (std::fabs(value) <= kTriggerDeadZone) {
                trigger.source = -1;
                trigger.value = value;
            } else {
                trigger.source = 2;
                trigger.value = std::clamp(value, -1.0f, 1.0f);
            }
        } else {
            xinput_stick.reset();
            trigger = trigger_t{};
        }

        const D3DXVECTOR2 stick_now = PadVector(app->pad, app->axis_min, app->axis_max);
        const D3DXVECTOR2 stick_before = PadVector(app->previous_pad, app->axis_min, app->axis_max);
        direction_from_stick(pad_stick, stick_now, stick_before, now, delay, interval);

        const key_scratch_t keys_now = make_key_scratch(app->keys);
        const key_scratch_t keys_before = make_key_scratch(app->previous_keys);
        direction_from_keys(keys, keys_now, keys_before, now, delay, interval);

        // The source in use at the last update is tried first.
        if (combined.source == 1) {
            // A rule that finds no direction leaves the record released, and the other source gets
            // its turn. While both give one, the source already in use keeps the record, so
            // movement does not flip between them.
            if (!direction_from_keys(combined, keys_now, keys_before, now, delay, interval))
                direction_from_stick(combined, stick_now, stick_before, now, delay, interval);
        } else {
            if (!direction_from_stick(combined, stick_now, stick_before, now, delay, interval))
                direction_from_keys(combined, keys_now, keys_before, now, delay, interval);
        }

        CountWheel(wheel, *app);
    }
    if (++update_counter == 0)
        update_counter = 1;
}

void input_inf_t::cursor_t::update() {
    void* window = g_DIApplication ? g_DIApplication->window : nullptr;
    const std::optional<platform::input::point> client = platform::input::cursor_position(window);
    if (!client)
        return;
    const POINT at = gfx::WindowToPicture(window, POINT{client->x, client->y});
    const float nx = static_cast<float>(at.x) + 0.5f;
    const float ny = static_cast<float>(at.y) + 0.5f;
    // The coordinates start as NaN, which compares unequal to everything, so the first successful
    // reading is stored.
    if (nx == x && ny == y)
        return;
    x = nx;
    y = ny;
    const RECT& view = GameViewRect;
    // The right and bottom edges lie outside: in a view from 0 to 640, x 639 is inside and 640 is
    // not.
    inside = at.x >= view.left && at.x < view.right && at.y >= view.top && at.y < view.bottom;
    ++owner_->change_counter;
}

void reset_pad_state(DIPadState& state) {
    input_math::ResetPadState(state);
}

std::uint32_t pad_triggers() {
    const DIApplication* app = g_DIApplication;
    if (!app || !app->xinput)
        return 0;
    return (app->xinput->current.buttons >> 16) & 3;
}

binding_stack_t& straight_bindings() {
    static binding_stack_t stack;
    return stack;
}

binding_stack_t& diagonal_bindings() {
    static binding_stack_t stack;
    return stack;
}

// Numbering from the last entry keeps the ids ascending, which the binary search in erase_binding
// needs. With ids 1, 2, 3, erasing 2 makes the next id 4, while erasing 3 hands out 3 again.
std::uint32_t push_binding(binding_stack_t& stack, const std::uint8_t* keys) {
    const std::uint32_t id = stack.empty() ? 1 : stack.back().id + 1;
    stack.push_back(binding_t{id, keys});
    return id;
}

bool erase_binding(binding_stack_t& stack, std::uint32_t id) {
    const auto it = std::lower_bound(stack.begin(), stack.end(), id,
                                     [](const binding_t& b, std::uint32_t v) { return b.id < v; });
    if (it == stack.end() || it->id != id)
        return false;
    stack.erase(it);
    return true;
}

}  // namespace tavrin::input_info
