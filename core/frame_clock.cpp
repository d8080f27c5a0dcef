/*
 * Settles what one frame step means for a mode and its input nodes. frame_time works in a fixed
 * order: first the seconds, then whether the mode runs and advances, then whether input counts.
 * The window, system-menu and interruption handlers leave marks in interrupted and countdown,
 * which later calls of frame_time read and use up. The clock reference and the skip key bindings
 * live in the process globals.
 */
#include "core/frame_clock.h"

#include <algorithm>

#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "core/core.h"
#include "device/input/input_devices.h"
#include "device/input/input_state.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "script/state/scenario_state.h"

namespace tavrin::core {
namespace {

constexpr std::uint32_t kLeftControl = 162;
constexpr std::uint32_t kRightControl = 163;
// The default pad skip button's byte.
constexpr std::size_t kDefaultSkipPadByte = 1;

bool Down(std::uint8_t byte) {
    return (byte & 0x80) != 0;
}

bool KeyDown(const DIApplication& app, std::uint32_t vk) {
    return vk < 256 && Down(app.keys[vk]);
}

bool PadByteDown(const DIApplication& app, std::size_t index) {
    return index < 128 && Down(app.pad.joy.rgbButtons[index]);
}

// Either Ctrl key, or the default pad button while no trigger is pressed.
bool DefaultSkipDown(const DIApplication& app) {
    if (KeyDown(app, kLeftControl) || KeyDown(app, kRightControl))
        return true;
    return PadByteDown(app, kDefaultSkipPadByte) && input_info::pad_triggers() == 0;
}

bool MainWindowActive() {
    return Shell.MainWindow != nullptr && platform::input::is_active_window(Shell.MainWindow);
}

bool SystemWindowOpen() {
    const FrameHooks& hooks = ShellHooks().frame;
    return hooks.system_window_open && hooks.system_window_open();
}

std::uint32_t PollCounter() {
    const DIApplication* app = g_DIApplication;
    return app ? app->poll_counter : 0;
}

// Empty or expired references at the front, up to the first live one.
void DropDeadFront(std::deque<std::weak_ptr<void>>& queue) {
    while (!queue.empty() && queue.front().expired())
        queue.pop_front();
}

}  // namespace

// The global reference is weak, so the clock ends with its last holder and a later call starts
// afresh with skip_next set.
std::shared_ptr<state_maker_t> state_maker_t::acquire() {
    std::weak_ptr<state_maker_t>& global = globals().clock;
    if (std::shared_ptr<state_maker_t> live = global.lock())
        return live;
    auto clock = std::make_shared<state_maker_t>();
    // A window already in front need not send another activation message, so the first value is
    // read from the platform.
    clock->foreground =
        Shell.MainWindow != nullptr && platform::window::foreground_window() == Shell.MainWindow;
    global = clock;
    return clock;
}

void state_maker_t::frame_time(inputter::state_t& state, CProcess* body, bool frozen, core_t& core,
                               double& seconds, inputter::container_t* inputters,
                               input_info::input_inf_t* info) {
    const CProcess::Stack& stack = CProcess::GetStack();
    const bool on_top = !stack.empty() && stack.back() == body;

    // 1, 2.
    bool boost = false;
    // A step of 0 seconds leaves skip_next armed. Dropping a step also leaves boost false, so a
    // fast-forward in progress is reported as ended.
    if (skip_next && seconds > 0.0) {
        skip_next = false;
        seconds = 0.0;
    } else {
        const bool skip = skip_key_down();
        // A NaN speed counts as not 1.0.
        const bool scaled = !(speed == 1.0);
        // Only the process on top is scaled, and both factors multiply: 0.02 s with a boost of 4
        // and a speed of 0.5 becomes 0.04 s.
        if ((skip || scaled) && on_top) {
            if (skip) {
                const double factor = core.boost_speed();
                if (factor > 1.0 && !blocked()) {
                    seconds *= factor;
                    boost = true;
                }
            }
            if (scaled)
                seconds *= speed;
        }
    }

    // 3.
    if (boost != boosting) {
        // Stored before the call, so the core already finds the new value here.
        boosting = boost;
        core.on_boost_changed(boost);
    }

    // 4. Stale input: held back, or no poll since the previous frame step.
    const bool counting_down = countdown > 0.0;
    const std::uint32_t polls = PollCounter();
    // An unchanged counter means this snapshot was already there at the last step; using it again
    // could deliver one press twice.
    const bool stale = counting_down || polls == poll_stamp;

    // 5.
    state.frame_time = seconds;
    state.frozen = frozen;
    state.boosting = boost;
    // An interruption makes the window count as inactive for this one step, which also stops the
    // mode when SafetyPause is set.
    state.window_active = MainWindowActive() && !interrupted;
    state.on_top = on_top;
    state.running = !((body && body->active == 0) ||
                      (!state.window_active && Settings.SafetyPause != 0) || SystemWindowOpen());
    // A running mode below the top still gets its step time but does not advance, so it takes no
    // input. A frozen one may stay running, with a step time of 0.
    if (state.running && !frozen) {
        state.advancing = on_top;
        state.step_time = seconds;
    } else {
        state.advancing = false;
        state.step_time = 0.0;
    }

    // 6.
    state.container = inputters;
    state.info = info;
    state.input_enabled = state.advancing && state.window_active && !stale && !frozen;
    state.served.reset();

    // 7.
    poll_stamp = polls;
    interrupted = false;
    // Tested with the value from before the subtraction, so the step that uses up the pause is
    // still without input: 0.25 in steps of 0.1 leaves 0.15, 0.05 and -0.05, and input can return
    // in the fourth step.
    if (counting_down)
        countdown -= seconds;
}

void state_maker_t::add_blocker(std::weak_ptr<void> blocker) {
    if (blocker.expired())
        return;
    // Dead entries between live ones may stay for now; blocked only needs a live one at the front.
    DropDeadFront(blockers);
    while (!blockers.empty() && blockers.back().expired())
        blockers.pop_back();
    blockers.push_back(std::move(blocker));
}

bool state_maker_t::blocked() {
    DropDeadFront(blockers);
    return !blockers.empty();
}

void state_maker_t::activate(std::uintptr_t wparam) {
    foreground = wparam != 0;
    if (wparam != 0) {
        countdown = kInputPauseSeconds;
    } else {
        interrupted = true;
    }
}

void state_maker_t::system_menu(bool opened) {
    if (opened) {
        interrupted = true;
    } else {
        countdown = kInputPauseSeconds;
    }
}

void state_maker_t::system_menu_listener(void* core, bool opened) {
    if (core)
        static_cast<core_t*>(core)->clock().system_menu(opened);
}

void state_maker_t::interrupt_input() {
    if (foreground) {
        interrupted = true;
        countdown = kInputPauseSeconds;
    }
    // The countdown acts from the next frame step on, so the step in progress has its flag cleared
    // directly.
    if (current)
        current->input_enabled = false;
}

bool skip_key_down() {
    const DIApplication* app = g_DIApplication;
    if (!app)
        return false;
    const std::vector<skip_key_entry_t>& stack = globals().skip_key_bindings;
    // Only the top entry counts: a null binding there selects the default keys, even with other
    // bindings below it.
    const skip_key_binding_t* binding = stack.empty() ? nullptr : stack.back().binding;
    if (!binding)
        return DefaultSkipDown(*app);
    if (binding->key != 0) {
        const std::uint32_t twin = input_info::paired_key(binding->key);
        if (KeyDown(*app, binding->key) || (twin != 0 && KeyDown(*app, twin)))
            return true;
    }
    // Pad buttons count from 1, so pad 2 reads byte 1; a value outside 1 to 127 is never held.
    const std::int32_t pad = binding->pad;
    return pad >= 1 && pad <= 127 && PadByteDown(*app, static_cast<std::size_t>(pad - 1)) &&
           input_info::pad_triggers() == 0;
}

bool is_skipping() {
    if (const DIApplication* app = g_DIApplication; app && DefaultSkipDown(*app))
        return true;
    ScenarioState& scenario = Scenario();
    return scenario.bar && scenario.Modes().skip_now && CProcess::IsTop("Script");
}

std::int32_t push_skip_key_binding(const skip_key_binding_t* binding) {
    std::vector<skip_key_entry_t>& stack = globals().skip_key_bindings;
    // Numbers rise along the stack even after an erasure (1 and 3 are followed by 4), which the
    // binary search in erase_skip_key_binding relies on.
    const std::int32_t number = stack.empty() ? 1 : stack.back().number + 1;
    stack.push_back({number, binding});
    return number;
}

bool erase_skip_key_binding(std::int32_t number) {
    std::vector<skip_key_entry_t>& stack = globals().skip_key_bindings;
    const auto it =
        std::lower_bound(stack.begin(), stack.end(), number,
                         [](const skip_key_entry_t& e, std::int32_t n) { return e.number < n; });
    if (it == stack.end() || it->number != number)
        return false;
    stack.erase(it);
    return true;
}

}  // namespace tavrin::core
