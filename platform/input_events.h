#pragma once

// Keyboard and mouse input from the window system, turned into the window
// messages that the game's window procedure and input object handle: key
// messages with the virtual key in wParam and the scan code in lParam, mouse
// messages with client coordinates, and raw-input messages (WM_INPUT) whose
// reports carry relative mouse movement, physical mouse buttons and keys by
// scan code. A raw-input message is sent for a device only while raw input
// is registered for it; the ordinary messages are always sent, as the system
// does when raw input is registered without flags.
//
// The layer also keeps what the window system's own queries answer there:
// the active window, the cursor position and the asynchronous key state.
// They follow the events that pass through `translate_event`, so events that
// tests inject are seen exactly as real ones.
//
// Everything here runs on the user-interface thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::input {

// Starts the window system's event and game-controller layers (counted; each
// successful start needs one `stop`). False with the reason when they cannot
// start.
bool start(std::string* error);
void stop();

// One window message. `window` is the native window the event belongs to
// (null when the event names none).
struct message {
    void* window = nullptr;
    std::uint32_t id = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
};
using message_sink = std::function<void(const message&)>;

// Raw-input reports. `size` is the byte size of the report as the system's
// 32-bit record has it: 40 for a mouse report, 32 for a keyboard report.
struct raw_mouse {
    std::uint16_t flags = 0;         // MOUSE_MOVE_RELATIVE or MOUSE_MOVE_ABSOLUTE
    std::uint16_t button_flags = 0;  // RI_MOUSE_* transitions and RI_MOUSE_WHEEL
    std::int16_t button_data = 0;    // the wheel's signed delta
    std::int32_t last_x = 0;
    std::int32_t last_y = 0;
};
struct raw_keyboard {
    std::uint16_t make_code = 0;  // scan code
    std::uint16_t flags = 0;      // RI_KEY_BREAK, RI_KEY_E0
    std::uint16_t vkey = 0;       // the message's virtual key
    std::uint32_t message = 0;    // WM_KEYDOWN, WM_KEYUP, ...
};
struct raw_input {
    std::uint32_t type = 0;  // RIM_TYPEMOUSE or RIM_TYPEKEYBOARD
    std::uint32_t size = 0;
    raw_mouse mouse;
    raw_keyboard keyboard;
};
inline constexpr std::uint32_t kRawMouseReportSize = 40;
inline constexpr std::uint32_t kRawKeyboardReportSize = 32;

// The report of a WM_INPUT message, named by the message's lParam. False for
// a handle that names no report, or one too old: a report stays readable
// until 64 newer ones have been sent.
bool read_raw_input(std::intptr_t handle, raw_input* out);

// Raw-input registration of usage page 1, usage 2 (mouse) or 6 (keyboard)
// for `window`: 0 when registered, else the Win32 error number.
std::uint32_t register_raw_input(std::uint16_t usage, void* window);
void unregister_raw_input(std::uint16_t usage);
bool raw_input_registered(std::uint16_t usage);

// Turns one window-system event (an SDL_Event) into messages for `sink` and
// notes what it says about focus, cursor and keys; events that are not
// keyboard, mouse, focus or keymap events give none. Returns the number of
// messages sent.
std::size_t translate_event(const void* sdl_event, const message_sink& sink);

// Takes every waiting event from the window system's queue and translates
// it. For programs and tests whose loop has nothing else to do with events;
// the application's own loop calls `translate_event` instead. Returns the
// number of messages sent.
std::size_t pump_messages(const message_sink& sink);

// True when `window` is the active window: the one that last gained the
// keyboard focus and has not lost it since (before any focus event, the
// window system's focus window).
bool is_active_window(const void* window);

struct point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
// The cursor in client coordinates of `window`: where the last mouse event
// of that window (or the program's own move of the pointer) put it. nullopt
// before any, and once the pointer has left the window.
std::optional<point> cursor_position(const void* window);
// The program moved the pointer to `at` in `window`'s client coordinates
// (the window system reports the motion later, or, without a display, not
// as the window's).
void pointer_moved(void* window, point at);

// The asynchronous key state: 0x80 in the byte of every virtual key held now,
// 0 elsewhere. Keys count by what their last press sent (VK_SHIFT and
// VK_LSHIFT for the left shift key); VK_LBUTTON to VK_XBUTTON2 are the
// physical mouse buttons.
void async_key_state(std::uint8_t out[256]);

// Scroll Lock is on (the keyboard's lock state as the window system keeps
// it).
bool scroll_lock_on();

// The system's input settings.
struct input_settings {
    bool swap_buttons = false;  // primary button on the right
    bool wheel_present = true;  // the mouse has a wheel
    int keyboard_delay = -1;    // 0..3, -1 when the system has no such setting
    int keyboard_speed = -1;    // 0..31, -1 when the system has no such setting
};
// This system has no swapped-button, delay or speed setting of its own: the
// answer is {false, true, -1, -1} unless a test set other values.
input_settings system_input_settings();

// --- For tests ------------------------------------------------------------
namespace testing {

// Replaces the system's input settings (nullopt: back to the system's).
void set_input_settings(std::optional<input_settings> settings);
// Makes raw-input registration fail with that Win32 error (0: succeed).
void fail_raw_input_registration(std::uint32_t error);
// Forgets focus, cursor, key state, registrations and test settings.
void reset();
// Sets the window system's Scroll Lock state (the video layer running).
void set_scroll_lock(bool on);

// Events put on the window system's queue, as the devices would send them;
// `pump_messages` then translates them. `window` may be null (no window).
// Keys by the window system's key name ("A", "Return", "Keypad Enter",
// "Left Shift", "Keypad 8"); false for an unknown name or a full queue.
bool push_key(std::string_view key_name, bool down, bool num_lock = false, bool alt = false,
              void* window = nullptr);
// Mouse buttons by physical number: 1 left, 2 middle, 3 right, 4 and 5 the
// extra buttons.
bool push_mouse_motion(void* window, int x, int y, int dx, int dy);
bool push_mouse_button(void* window, int button, bool down, int x, int y);
// Wheel in notches away from the user (fractions for fine wheels).
bool push_mouse_wheel(void* window, float notches);
// Typed text (UTF-8, at most 31 bytes), as the window system's text input
// sends it; the window layer turns it into WM_CHAR messages.
bool push_text(void* window, std::string_view utf8);
bool push_focus(void* window, bool gained);
// The window manager's request to close `window` (its close button, or the
// Alt+F4 it took for itself).
bool push_close_request(void* window);
bool push_keymap_changed();
// The process told to end (SIGTERM at log-out, SIGINT), as the window system
// reports it.
bool push_end_request();

// Sends a WM_INPUT message for a report made by the test (a short `size`
// included) to `sink`, as the translation would.
void send_raw_input(void* window, const raw_input& report, const message_sink& sink);

// A hidden window of the window system (its video layer started for it), for
// focus tests; null when it cannot be made. Destroy with destroy_window.
void* create_window();
void destroy_window(void* window);

}  // namespace testing
}  // namespace platform::input
