#pragma once

// The screen input's tests drive the devices as a replay does: they write
// the input object's snapshot fields (keys, mouse buttons, pad buttons,
// triggers) directly, bypassing the window system, and end each step by
// making the current snapshot the previous one.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

#include "device/input/input_devices.h"

namespace screen_input_testing {

class Snapshot {
public:
    Snapshot() : saved_(g_DIApplication) {
        g_DIApplication = &app_;
        app_.xinput = std::make_unique<DIXInputBlock>();
    }
    ~Snapshot() { g_DIApplication = saved_; }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    // Ends a step: the current snapshot becomes the previous one, and the
    // repeat timers of keys held on are no longer due.
    void Step() {
        std::copy(std::begin(app_.keys), std::end(app_.keys), app_.previous_keys);
        app_.previous_pad = app_.pad;
        app_.previous_mouse_state = app_.mouse_state;
        for (double& t : app_.key_repeat)
            t = t < 0.0 ? -t : t;
        for (double& t : app_.pad_repeat)
            t = t < 0.0 ? -t : t;
    }
    void Key(std::uint32_t vk, bool down) {
        app_.keys[vk] = down ? 0x80 : 0;
        app_.key_repeat[vk] = down ? -1.0 : 0.0;
    }
    // The key's repeat timer fires at this step.
    void Repeat(std::uint32_t vk) { app_.key_repeat[vk] = -1.0; }
    void Pad(std::uint32_t button, bool down) {
        app_.pad.joy.rgbButtons[button - 1] = down ? 0x80 : 0;
        app_.pad_repeat[button - 1] = down ? -1.0 : 0.0;
    }
    // Mouse buttons: 0 left, 1 right, 2 middle, 3 fourth, 4 fifth.
    void Mouse(int button, bool down) { app_.mouse_state.buttons[button] = down ? 0x80 : 0; }
    // Bit 0 left trigger, bit 1 right trigger.
    void Triggers(std::uint32_t bits) {
        app_.xinput->current.buttons = (app_.xinput->current.buttons & 0xFFFCFFFFu) | (bits << 16);
    }

    DIApplication& app() { return app_; }

private:
    DIApplication app_;
    DIApplication* saved_;
};

}  // namespace screen_input_testing
