#pragma once

// Where the dialogs are shown and where their input comes from. The dialog
// system keeps every dialog's state; a back end draws that state and names
// the window whose pointer and key messages the dialogs take.
//
// Two kinds exist: the headless one here, which draws nothing (tests act on
// the controls through the input path and read them back by id), and the
// drawing back ends of the device layer (device/dialog), which draw with
// Dear ImGui over the game's last frame or in a window of their own.

#include "platform/dialog/dialog_types.h"

namespace platform::dialog {

class dialog_system;

class backend {
public:
    virtual ~backend() = default;

    // The window (of platform::window) whose pointer and key messages go
    // to the dialogs; null when no window gives them input.
    virtual void* input_window() = 0;
    // A point of the input window's client area in the dialogs' screen
    // (the pixels the back end draws into).
    virtual point to_screen(point client) = 0;
    // The dialogs' screen size: where top-level dialogs are centred.
    virtual size screen_size() = 0;
    // Draws every shown dialog now.
    virtual void present(dialog_system& system) = 0;
};

// Draws nothing; its screen is a fixed size and the input window's client
// area maps onto it one to one.
class headless_backend final : public backend {
public:
    explicit headless_backend(void* input_window = nullptr, size screen = {1280, 720})
        : window_(input_window), screen_(screen) {}

    void* input_window() override { return window_; }
    point to_screen(point client) override { return client; }
    size screen_size() override { return screen_; }
    void present(dialog_system&) override { ++presents_; }

    void set_input_window(void* window) { window_ = window; }
    // How often the dialogs were drawn.
    int presents() const { return presents_; }

private:
    void* window_;
    size screen_;
    int presents_ = 0;
};

}  // namespace platform::dialog
