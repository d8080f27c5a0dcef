#pragma once

// The one input object of the program. The window procedure hands it every
// message (`DIApplication::HandleMessage`), which fills the live keyboard and
// mouse blocks; each poll (`DIApplication::Poll`) turns the live blocks and
// the game pad into a snapshot of current and previous states with per-button
// repeat timers. The game's modes read the snapshot; the start-up sequence
// and the focus changes of the application shell configure it.
//
// Start-up order: Initialize, SetMouseDevice, SetKeyboardDevice, SetPadDevice,
// then the "[Input]" report (ReportInputDevices).
//
// Every operation runs on the user-interface thread. Initialize, Poll,
// SetPadDevice, SetPadRange, SetAcquire, Shutdown and the first build of the
// scan-code maps take the input lock; the message handler and
// RefreshKeyState write the live blocks without it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32_input.h"

namespace platform::input {
class joystick_device;
struct device_guid;
}  // namespace platform::input

class CCriticalSection;

// Live keyboard block: key bytes by virtual key (0x80 down, 0 up).
struct DIKeyboardBlock {
    std::uint8_t keys[256];
    std::uint8_t raw;  // the keyboard comes through raw input
};

// A mouse state: movement and wheel since the last poll, and 8 button bytes
// (left, right, middle, first extra, second extra; the last three stay 0).
struct DIMouseState {
    std::int32_t x;
    std::int32_t y;
    std::int32_t wheel;
    std::uint8_t buttons[8];
};
static_assert(sizeof(DIMouseState) == 20);

// Live mouse block.
struct DIMouseBlock {
    DIMouseState state;
    std::uint8_t raw;     // the mouse comes through raw input
    std::int16_t last_x;  // cursor position of the last mouse-move
    std::int16_t last_y;  // message (window messages only)
};

// One XInput reading: the report, the button word (bit 16 left trigger above
// 30, bit 17 right trigger above 30) and the left stick merged with the
// d-pad, both axes in -32768..32767 with up positive.
struct DIXInputReading {
    XINPUT_GAMEPAD report;
    std::uint32_t buttons;
    std::int32_t stick_x;
    std::int32_t stick_y;
};
static_assert(sizeof(DIXInputReading) == 24);

// XInput block (the pad is an XInput pad).
struct DIXInputBlock {
    std::uint32_t user_index;
    DIXInputReading current;
    DIXInputReading previous;
    double repeat[32];  // one per bit of the button word
};

// Pad state: the joystick state, then the first POV as a stick and the first
// stick merged with it, all in the axis range.
struct DIPadState {
    DIJOYSTATE2 joy;
    std::int32_t pov_x;
    std::int32_t pov_y;
    std::int32_t stick_x;
    std::int32_t stick_y;
};
static_assert(sizeof(DIPadState) == 288);

// A scan code with its extended flag (2 = sent with the 0xE0 prefix).
struct DIScanKey {
    std::uint8_t scan;
    std::uint8_t flags;
    friend bool operator==(const DIScanKey&, const DIScanKey&) = default;
};

class DIApplication {
public:
    // --- Start-up and teardown ------------------------------------------
    // Creates the object (replacing any earlier one) for `main_window`, the
    // native main window (null: none; then every poll counts as active),
    // builds the scan-code maps, publishes the object and starts the pad
    // layer. On failure the object is shut down again and
    // "DIApplication::Initialize: <code>" is logged.
    static HRESULT Initialize(void* main_window);
    // Register the mouse (usage 2) and the keyboard (usage 6) for raw input,
    // falling back to window messages with one log line, and create the live
    // blocks. E_FAIL without an object.
    static HRESULT SetMouseDevice();
    static HRESULT SetKeyboardDevice();
    // Releases everything and clears the global object.
    static void Shutdown();

    // --- Pad --------------------------------------------------------------
    // Selects the pad: with no GUID and a user index below 4, that XInput
    // pad; with no GUID and an index of 4 or more, the first connected
    // XInput pad, else the attached joystick with the lowest id (S_FALSE,
    // nothing logged, when there is none); with a GUID, that device.
    static HRESULT SetPadDevice(const platform::input::device_guid* guid, std::uint32_t user_index);
    // Gives every axis of the pad the range -1000..1000.
    static HRESULT SetPadRange();
    // Acquires (true) or releases the pad device when bit 2 of
    // `device_flags` is set. E_FAIL without an object.
    static HRESULT SetAcquire(std::uint32_t device_flags, bool acquire);
    // The pad part of the "[Input]" log section.
    static void ReportDevices();

    // --- Messages and polls ---------------------------------------------
    // Every window message goes here first: 1 when the message was a
    // raw-input message (consumed), else 0.
    static int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam);
    // Takes the snapshot. Every device is read, whatever the flags (the
    // program passes 7).
    static void Poll(std::uint32_t device_flags);
    // Re-reads the keys and the mouse buttons from the asynchronous key state
    // (or clears them all), then polls.
    static void RefreshKeyState(bool clear);

    // --- Queries ----------------------------------------------------------
    // Down now and up at the previous poll; false for codes of 256 and above
    // and without an object.
    static bool IsKeyTriggered(std::uint32_t vk);
    // Display names: of a key by virtual key (0: from the message's scan
    // code) and key-message lParam; of a virtual key; of a pad button (empty
    // for -1, else the pad tables' text, else the number).
    static std::u16string GetKeyName(std::uint32_t vk, std::intptr_t lparam);
    static std::u16string GetVirtualKeyName(std::uint32_t vk);
    static std::u16string GetButtonName(std::int32_t code);
    // The precise virtual key of a scan code (0xC3 for the keypad Enter), or 0.
    static std::uint32_t ScanToVirtualKey(DIScanKey key);

    DIApplication();
    ~DIApplication();
    DIApplication(const DIApplication&) = delete;
    DIApplication& operator=(const DIApplication&) = delete;

    // --- Fields -----------------------------------------------------------
    bool direct_input = false;  // the pad layer was started
    std::unique_ptr<DIKeyboardBlock> keyboard;
    std::unique_ptr<DIMouseBlock> mouse;
    std::unique_ptr<platform::input::joystick_device> pad_device;
    std::unique_ptr<DIXInputBlock> xinput;

    std::uint32_t poll_counter = 1;  // never 0
    // Set when a message changes a key or button byte; the shell's message
    // loop reads and clears it.
    std::uint8_t changed = 0;
    void* window = nullptr;

    std::uint8_t keys[256] = {};
    std::uint8_t previous_keys[256] = {};

    double repeat_delay = 0.0;     // seconds
    double repeat_interval = 0.0;  // seconds
    double input_clock = 0.0;      // seconds; advanced by the callers before each poll

    DIMouseState mouse_state = {};
    DIMouseState previous_mouse_state = {};

    std::uint32_t swap_buttons = 0;
    std::int32_t wheel_delta = 0;      // 120 with a wheel, else 0
    std::int32_t wheel_half_step = 0;  // wheel_delta / 2
    std::int32_t wheel_restart = 0;    // wheel_half_step - 1 when positive, else 0

    DIPadState pad = {};
    DIPadState previous_pad = {};

    DIDEVCAPS caps = {};
    std::uint32_t button_count = 0;

    std::int32_t axis_min = -1000;
    std::int32_t axis_max = 1000;
    std::int32_t dead_zone = 500;

    // Repeat timers: 0 up; negative: pressed or repeated at this poll (minus
    // the time of the next repeat); positive: the time of the next repeat.
    double key_repeat[256] = {};
    double mouse_repeat[8] = {};
    double pad_repeat[128] = {};
    double stick_x_repeat[2] = {};  // negative, positive direction
    double stick_y_repeat[2] = {};
};

// The object; null outside Initialize..Shutdown.
extern DIApplication* g_DIApplication;

// The input lock.
CCriticalSection& InputLock();

// The snapshot reports input activity in this step: a key or mouse button
// changed, the pointer moved, the wheel turned, a pad button changed or the
// stick is past nine tenths of its range.
bool InputActivity(const DIApplication& di);

// The mouse buttons and modifier keys held now: 1 left, 2 right, 4 Shift,
// 8 Ctrl, 16 middle, 32 first extra, 64 second extra.
std::uint32_t GetMouseKeyFlags();

// The start-up's closing report: "Mouse: ..." and "Keyboard: ..." lines,
// then the pad (DIApplication::ReportDevices).
void ReportInputDevices();
