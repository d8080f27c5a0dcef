/*
 * Holds the scenario's single state object, fills its input once per read, and maps the numbered
 * system flags onto the values behind them. Some flags live in the state's own array; others are
 * views of the window bar's modes, the settings, the display state, the wait error or the log
 * switch. SetSystemFlag therefore does more than store: it can end auto mode or skipping, close
 * the backlog or reset both message slots. ResetSystemFlag mostly goes through it so that these
 * effects happen on a reset too.
 */
#include "script/state/scenario_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/store/registry.h"
#include "device/input/input_devices.h"
#include "device/input/modifier_keys.h"
#include "device/sprite/sprite.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_texture.h"
#include "platform/window.h"
#include "script/state/history_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_bar_host.h"

namespace {

ScenarioInputSource g_input_source = nullptr;

// Defaults of the flags that the store keeps itself; -1: no default (the
// flag stands for a value kept elsewhere or is read only).
constexpr std::int8_t kFlagDefaults[kSystemFlagCount] = {
    1, 0, 1, -1, 0, 0, 0, -1, 0, -1, -1, 0, 0, 0, -1, -1, 0, -1, 0, -1, 0, 0, -1, -1, 0, 0, -1,
};

// Does nothing when the mode is unchanged, so setting the flag again does not cost the slots their
// pages.
void SetDualMode(ScenarioState& s, bool dual) {
    if (s.display.dual == dual)
        return;
    s.display.dual = dual;
    // Both slots lose their pages and their window frames are made again.
    for (MessageSlot& slot : s.slots)
        slot.Reset();
    DestroyWindowButtons();
}

}  // namespace

void SelectCursorShape(std::int32_t shape) {
    const auto& hook = ShellHooks().frame.select_cursor;
    if (hook)
        hook(shape);
}

// A custom key bound to 0 or to a code of 256 and above never triggers.
bool ScenarioInput::CustomKeyTriggered(int key) const {
    const std::uint32_t vk = GetKeyCustom(key);
    return vk != 0 && vk < 256 && KeyTriggered(static_cast<int>(vk));
}

void SetScenarioInputSource(ScenarioInputSource source) {
    g_input_source = source;
}

// An installed source gets `input` as it stands and must fill it itself; only the default reading
// starts from a fresh ScenarioInput.
void ReadScenarioInput(ScenarioInput& input) {
    if (g_input_source) {
        g_input_source(input);
        return;
    }
    input = ScenarioInput{};
    input.main_window_active = true;
    void* foreground = platform::window::foreground_window();
    // With no foreground window, or before the main window exists, the main window counts as
    // active and no other window does. Both flags are set before the input object is looked up, so
    // they hold without one.
    input.other_window_active = foreground && Shell.MainWindow && foreground != Shell.MainWindow;
    input.main_window_active = !Shell.MainWindow || !foreground || foreground == Shell.MainWindow;
    const DIApplication* di = g_DIApplication;
    if (!di)
        return;
    std::memcpy(input.keys, di->keys, sizeof input.keys);
    std::memcpy(input.previous_keys, di->previous_keys, sizeof input.previous_keys);
    // The snapshot keeps a modifier by its side; "Control held" (the skip
    // key) means either one.
    FoldModifierSides(input.keys);
    // Both snapshots must be folded alike: KeyTriggered compares them, and a held modifier folded
    // only in `keys` could read as newly pressed on every frame.
    FoldModifierSides(input.previous_keys);
    // Only the sign of key_repeat counts here: a negative entry gives 1, zero or a positive one
    // gives 0.
    for (int vk = 0; vk < 256; ++vk)
        input.repeated[vk] = di->key_repeat[vk] < 0.0 ? 1 : 0;
    const auto& now = di->mouse_state.buttons;
    const auto& before = di->previous_mouse_state.buttons;
    input.left_down = now[0] & 0x80;
    // Bit 0x80 means down. Down now and up before is a trigger, up now and down before a release;
    // a button held over both polls gives neither.
    input.left_triggered = (now[0] & 0x80) && !(before[0] & 0x80);
    input.left_released = !(now[0] & 0x80) && (before[0] & 0x80);
    input.right_triggered = (now[1] & 0x80) && !(before[1] & 0x80);
    for (int i = 0; i < 8; ++i) {
        input.pad_down[i] = di->pad.joy.rgbButtons[i] & 0x80;
        input.pad_triggered[i] = input.pad_down[i] && !(di->previous_pad.joy.rgbButtons[i] & 0x80);
    }
    input.stick_x = di->pad.stick_x;
    input.stick_y = di->pad.stick_y;
    input.stick_range = di->axis_max;
    input.wheel = di->mouse_state.wheel;
    input.wheel_half_notch = di->wheel_half_step;
    input.wheel_rest = di->wheel_restart;
    input.repeat_delay = di->repeat_delay;
    input.repeat_interval = di->repeat_interval;
    // Positions in back-buffer pixels: the window may show the back buffer
    // scaled.
    POINT at{};
    // The mouse's last position is only the fallback, and it is converted from client to
    // back-buffer pixels first. With neither source the cursor stays at 0, 0.
    if (Shell.MainWindow && GetPointerPosition(&at)) {
        input.cursor = at;
    } else if (di->mouse) {
        input.cursor = ClientToBackBuffer(POINT{di->mouse->last_x, di->mouse->last_y});
    }
    // The far edges are outside: at a ScreenWidth of 1280, x 1279 is inside and 1280 is not.
    input.cursor_inside = input.cursor.x >= 0 && input.cursor.y >= 0 &&
                          input.cursor.x < Shell.ScreenWidth && input.cursor.y < Shell.ScreenHeight;
    input.activity = InputActivity(*di);
}

// The test for above 0 turns both a default of 0 and the -1 marker into false. Each slot needs the
// message font description set here, since its member starts out blank.
ScenarioState::ScenarioState()
    : bar(std::make_unique<WindowBar>(ScenarioBarHost(), WindowBarSettings{})) {
    for (int n = 0; n < kSystemFlagCount; ++n)
        flags[n] = kFlagDefaults[n] > 0;
    for (MessageSlot& slot : slots)
        slot.font_desc = MessageFontDescription();
    flags[kFlagDebugMsgFlag] = true;
}

ScenarioState::~ScenarioState() = default;

// Built on the first call. Nothing that runs inside the constructor may call this, because
// entering a local static's initialisation again is undefined.
ScenarioState& Scenario() {
    static ScenarioState state;
    return state;
}

// The cases answer from the live value, so the array entry of such a flag is not consulted. Flag
// 22, for example, is true just while `error` is -1. Numbers out of range read as false.
bool GetSystemFlag(std::int32_t n) {
    if (n < 0 || n >= kSystemFlagCount)
        return false;
    ScenarioState& s = Scenario();
    const WindowBarState& m = s.Modes();
    switch (n) {
        case kFlagMsgAutoMode:
            return m.auto_mode;
        case kFlagAdvEffectEnable:
            return Settings.AdvEffectEnable != 0;
        case kFlagMovieSkip:
            return Settings.MovieSkip != 0;
        case kFlagMsgSkipFlag:
            return m.skip_now;
        case kFlagMsgSkipLowCancel:
            return Settings.MsgSkipLowCancel != 0;
        case kFlagMsgUpper:
            return s.display.current == 1;
        case kFlagMultiMsg:
            return s.display.dual;
        case kFlagStrictWaitSkipped:
            return s.error == -1;
        case kFlagMsgSkipMode:
            return m.skip_latch;
        case kFlagDebugMsgFlag:
            return LogEnabled.load() != 0;
        default:
            return s.flags[n];
    }
}

bool SetSystemFlag(std::int32_t n, bool value) {
    if (n < 0 || n >= kSystemFlagCount)
        return false;
    ScenarioState& s = Scenario();
    WindowBarState& m = s.Modes();
    // Read ahead of the switch, because the cases overwrite the value that it comes from.
    const bool before = GetSystemFlag(n);
    switch (n) {
        case kFlagDisableSystemMenu:
        case kFlagMsgSkipLowCancel:
        case kFlagStrictWaitSkipped:
            return false;
        case kFlagMsgAutoMode:
            m.auto_mode = value;
            break;
        // Ends a running skip but leaves auto mode alone. Clearing the flag later does not start
        // the skip again.
        case kFlagDisableSkip:
            s.flags[n] = value;
            if (value)
                m.skip_latch = false;
            break;
        case kFlagDisableLog:
            if (value && History().BacklogShown())
                History().CloseBacklog();
            s.flags[n] = value;
            break;
        // Blocking input also ends auto mode and skipping; neither comes back when the flag is
        // cleared.
        case kFlagDisableInput:
            s.flags[n] = value;
            if (value) {
                m.auto_mode = false;
                m.skip_latch = false;
            }
            break;
        case kFlagAdvEffectEnable:
            Settings.AdvEffectEnable = value ? 1 : 0;
            break;
        case kFlagMovieSkip:
            Settings.MovieSkip = value ? 1 : 0;
            break;
        // Flag 14 is compared with skip_now and flag 23 with skip_latch, but both flip skip_latch.
        // For flag 23 this leaves the latch equal to `value`.
        case kFlagMsgSkipFlag:
        case kFlagMsgSkipMode:
            // A toggle of the user's fast-forward request, not a stored value:
            // it reports false like the flags that cannot be set.
            if (value != before)
                m.skip_latch = !m.skip_latch;
            return false;
        // The shell's two requests follow the flag in both directions, so clearing it withdraws
        // them.
        case kFlagSkipRender:
            s.flags[n] = value;
            Shell.SkipDrawRequest = value ? 1 : 0;
            Shell.SecondFrameRequest = value ? 1 : 0;
            break;
        case kFlagMsgUpper:
            s.display.current = value ? 1 : 0;
            break;
        case kFlagMultiMsg:
            SetDualMode(s, value);
            break;
        // One clock reading goes into both the start and the last time, so they begin equal.
        // Setting the flag while it is already on restarts them; clearing it leaves them as they
        // were.
        case kFlagEnableRealtimeScene:
            s.flags[n] = value;
            if (value)
                s.realtime[0] = s.realtime[1] = GetHighResolutionTime();
            break;
        case kFlagDebugMsgFlag:
            LogEnabled.store(value ? 1 : 0);
            break;
        default:
            s.flags[n] = value;
            break;
    }
    return before;
}

// Flags whose default is -1 are either handled in the switch or left untouched. Those left are 7,
// 9, 10 and 15, so a reset does not change the values kept in Settings.
void ResetSystemFlag(std::int32_t n) {
    if (n < 0 || n >= kSystemFlagCount)
        return;
    ScenarioState& s = Scenario();
    switch (n) {
        case kFlagMsgAutoMode:
        case kFlagMsgUpper:
        case kFlagMultiMsg:
            SetSystemFlag(n, false);
            return;
        case kFlagMsgSkipFlag:
        case kFlagMsgSkipMode:
            if (GetSystemFlag(n))
                SetSystemFlag(n, false);
            return;
        // Written directly, since SetSystemFlag refuses this flag.
        case kFlagStrictWaitSkipped:
            s.error = 0;
            return;
        case kFlagDebugMsgFlag:
            LogEnabled.store(1);
            return;
        default:
            break;
    }
    // Going through SetSystemFlag keeps the linked values in step: resetting flag 16, whose
    // default is 0, also clears the shell's two requests.
    if (kFlagDefaults[n] >= 0)
        SetSystemFlag(n, kFlagDefaults[n] != 0);
}
