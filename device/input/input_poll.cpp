// The poll: the snapshot of keys, mouse and pad, and the repeat timers.

#include <cstring>

#include "base/lock.h"
#include "device/common/d3d_log.h"
#include "device/input/input_devices.h"
#include "device/input/input_pad_math.h"
#include "platform/input_events.h"
#include "platform/input_pads.h"

namespace {

using input_math::StepRepeat;

HRESULT PollXInput(DIApplication& app) {
    DIXInputBlock& x = *app.xinput;
    x.previous = x.current;
    XINPUT_GAMEPAD report{};
    const std::uint32_t error = platform::input::read_gamepad(x.user_index, &report);
    HRESULT hr = S_OK;
    if (error == ERROR_DEVICE_NOT_CONNECTED) {
        report = XINPUT_GAMEPAD{};
        hr = S_FALSE;
    } else if (error != ERROR_SUCCESS) {
        hr = HRESULT_FROM_WIN32(error);
    }
    // A failed read leaves nothing held rather than the last reading.
    x.current = SUCCEEDED(hr) ? input_math::ReadingFromReport(report) : DIXInputReading{};
    app.previous_pad = app.pad;
    input_math::ResetPadState(app.pad);
    if (SUCCEEDED(hr))
        input_math::PadStateFromReport(report, app.axis_min, app.axis_max, app.pad);
    return hr;
}

HRESULT PollDirectInput(DIApplication& app) {
    app.previous_pad = app.pad;
    platform::input::joystick_device& device = *app.pad_device;
    HRESULT hr = device.poll();
    if (FAILED(hr))
        hr = device.acquire();
    if (SUCCEEDED(hr))
        hr = device.get_state(&app.pad.joy);
    // A pad that cannot be read reads as released, not as last seen.
    if (FAILED(hr))
        input_math::ResetPadState(app.pad);
    return hr;
}

void TakeSnapshot(DIApplication& app, HRESULT& pad_result) {
    std::memcpy(app.previous_keys, app.keys, sizeof app.keys);
    if (app.keyboard)
        std::memcpy(app.keys, app.keyboard->keys, sizeof app.keys);
    else
        std::memset(app.keys, 0, sizeof app.keys);

    app.previous_mouse_state = app.mouse_state;
    if (app.mouse) {
        app.mouse_state = app.mouse->state;
        app.mouse->state.x = 0;
        app.mouse->state.y = 0;
        app.mouse->state.wheel = 0;
    } else {
        app.mouse_state = DIMouseState{};
    }
    if (app.swap_buttons) {
        std::uint8_t* b = app.mouse_state.buttons;
        const std::uint8_t left = b[0];
        b[0] = b[1];
        b[1] = left;
    }

    if (app.xinput)
        pad_result = PollXInput(app);
    else if (app.pad_device)
        pad_result = PollDirectInput(app);
    input_math::UpdatePovStick(app.pad, app.caps.dwPOVs > 0, app.axis_min, app.axis_max);
}

// While the main window is not active nothing reads as held: the previous
// states keep what was current, the current ones and the live blocks become
// empty (the raw-input flags and the last cursor position stay).
void ClearSnapshot(DIApplication& app) {
    std::memcpy(app.previous_keys, app.keys, sizeof app.keys);
    std::memset(app.keys, 0, sizeof app.keys);
    if (app.keyboard)
        std::memset(app.keyboard->keys, 0, sizeof app.keyboard->keys);
    app.previous_mouse_state = app.mouse_state;
    app.mouse_state = DIMouseState{};
    if (app.mouse)
        app.mouse->state = DIMouseState{};
    app.previous_pad = app.pad;
    input_math::ResetPadState(app.pad);
    if (app.xinput) {
        app.xinput->previous = app.xinput->current;
        app.xinput->current = DIXInputReading{};
    }
}

void StepTimers(DIApplication& app) {
    const double now = app.input_clock;
    const double delay = app.repeat_delay;
    const double interval = app.repeat_interval;
    for (int i = 0; i < 256; ++i) {
        StepRepeat(app.key_repeat[i], (app.keys[i] & 0x80) != 0, (app.previous_keys[i] & 0x80) != 0,
                   now, delay, interval);
    }
    for (int i = 0; i < 8; ++i) {
        StepRepeat(app.mouse_repeat[i], (app.mouse_state.buttons[i] & 0x80) != 0,
                   (app.previous_mouse_state.buttons[i] & 0x80) != 0, now, delay, interval);
    }
    for (int i = 0; i < 128; ++i) {
        StepRepeat(app.pad_repeat[i], (app.pad.joy.rgbButtons[i] & 0x80) != 0,
                   (app.previous_pad.joy.rgbButtons[i] & 0x80) != 0, now, delay, interval);
    }
    if (app.xinput) {
        DIXInputBlock& x = *app.xinput;
        for (int i = 0; i < 32; ++i) {
            StepRepeat(x.repeat[i], ((x.current.buttons >> i) & 1) != 0,
                       ((x.previous.buttons >> i) & 1) != 0, now, delay, interval);
        }
    }
    // Stick directions, each held while the merged stick is at or beyond the
    // dead zone on its side. A stick thrown from one side to the other in one
    // poll starts the new side as a fresh press.
    const std::int32_t dz = app.dead_zone;
    const DIPadState& cur = app.pad;
    const DIPadState& prev = app.previous_pad;
    StepRepeat(app.stick_x_repeat[0], cur.stick_x <= -dz, prev.stick_x <= -dz, now, delay,
               interval);
    StepRepeat(app.stick_x_repeat[1], cur.stick_x >= dz, prev.stick_x >= dz, now, delay, interval);
    StepRepeat(app.stick_y_repeat[0], cur.stick_y <= -dz, prev.stick_y <= -dz, now, delay,
               interval);
    StepRepeat(app.stick_y_repeat[1], cur.stick_y >= dz, prev.stick_y >= dz, now, delay, interval);
}

}  // namespace

void DIApplication::Poll(std::uint32_t) {
    CCriticalSectionScope lock(InputLock());
    DIApplication* app = g_DIApplication;
    if (!app)
        return;
    if (++app->poll_counter == 0)
        app->poll_counter = 1;

    HRESULT pad_result = S_OK;
    if (!app->window || platform::input::is_active_window(app->window))
        TakeSnapshot(*app, pad_result);
    else
        ClearSnapshot(*app);
    StepTimers(*app);

    // Another application having the pad, or the pad being unplugged, is no
    // fault of ours.
    if (FAILED(pad_result) && pad_result != DIERR_OTHERAPPHASPRIO && pad_result != DIERR_UNPLUGGED)
        LogDeviceFailure(u"DIApplication::Poll", pad_result);
}
