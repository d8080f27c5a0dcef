/*
 * Translates SDL events into Win32-style window messages and keeps the input state that goes with
 * them. pump_messages drains the SDL queue through translate_event, which hands key, mouse and
 * window events to their translators; these update the single layer_state before calling the sink,
 * so the sink can already query the new state. Raw reports travel by handle: WM_INPUT carries it,
 * and read_raw_input looks the report up in a ring of recent ones. start and stop are counted and
 * must be paired. The state has no lock, so calls must not overlap between threads.
 */
#include "platform/input_events.h"

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstring>

#include "platform/input_keymap.h"
#include "platform/input_pads.h"
#include "platform/win32_input.h"

namespace platform::input {
namespace {

// A handle stays readable until the 64th newer report takes its slot.
constexpr std::size_t kRawRing = 64;
constexpr int kMouseButtons = 5;

struct raw_slot {
    std::intptr_t handle = 0;
    raw_input report;
};

// Kept per scancode, so two keys sharing a virtual key, such as both Shift keys, are tracked apart
// and one can be released while the other holds the shared code down.
struct key_down {
    std::uint8_t vk = 0;     // what the press sent; 0 = up
    std::uint8_t sided = 0;  // VK_LSHIFT etc. for the modifier keys
};

struct layer_state {
    int starts = 0;
    // Until the first focus event, is_active_window asks SDL instead of using `active`.
    bool focus_known = false;
    const void* active = nullptr;
    bool cursor_known = false;
    const void* cursor_window = nullptr;
    point cursor;
    std::array<key_down, SDL_NUM_SCANCODES> keys{};
    std::array<bool, kMouseButtons + 1> buttons{};  // physical, 1-based
    bool raw_mouse = false;
    bool raw_keyboard = false;
    std::uint32_t registration_error = 0;
    std::optional<input_settings> settings;
    std::array<raw_slot, kRawRing> ring{};
    std::intptr_t next_handle = 1;
};

layer_state& state() {
    static layer_state s;
    return s;
}

constexpr std::uint32_t kSubsystems = SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;

// Null for id 0, while video is not initialised, and for an id SDL does not know.
void* window_of(std::uint32_t window_id) {
    if (window_id == 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    return SDL_GetWindowFromID(window_id);
}

std::intptr_t point_lparam(std::int32_t x, std::int32_t y) {
    // Two signed 16-bit coordinates, x in the low word.
    const auto lo = static_cast<std::uint16_t>(static_cast<std::int16_t>(x));
    // Passing through 16-bit types keeps the sign of x out of the high word: (-1, 2) packs to
    // 0x0002FFFF.
    const auto hi = static_cast<std::uint16_t>(static_cast<std::int16_t>(y));
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(lo) |
                                      (static_cast<std::uint32_t>(hi) << 16));
}

// The key flags of mouse messages: logical buttons and Shift / Ctrl.
std::uint32_t mouse_key_flags() {
    const layer_state& s = state();
    const bool swap = system_input_settings().swap_buttons;
    std::uint32_t flags = 0;
    // Index 1 is the physical left button and 3 the right one; when swapped, holding the right one
    // sets MK_LBUTTON.
    if (s.buttons[swap ? 3 : 1])
        flags |= MK_LBUTTON;
    if (s.buttons[swap ? 1 : 3])
        flags |= MK_RBUTTON;
    if (s.buttons[2])
        flags |= MK_MBUTTON;
    if (s.buttons[4])
        flags |= MK_XBUTTON1;
    if (s.buttons[5])
        flags |= MK_XBUTTON2;
    std::uint8_t keys[256];
    async_key_state(keys);
    if (keys[VK_SHIFT])
        flags |= MK_SHIFT;
    if (keys[VK_CONTROL])
        flags |= MK_CONTROL;
    return flags;
}

// Handles only grow, and the slot is the handle modulo 64: handle 65 replaces handle 1 in slot 1.
std::intptr_t store_raw(const raw_input& report) {
    layer_state& s = state();
    const std::intptr_t handle = s.next_handle++;
    raw_slot& slot = s.ring[static_cast<std::size_t>(handle) % kRawRing];
    slot.handle = handle;
    slot.report = report;
    return handle;
}

void send_raw(void* window, const raw_input& report, const message_sink& sink, std::size_t& sent) {
    message m;
    m.window = window;
    m.id = WM_INPUT;
    m.wparam = RIM_INPUT;
    m.lparam = store_raw(report);
    sink(m);
    ++sent;
}

void send(void* window, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam,
          const message_sink& sink, std::size_t& sent) {
    sink(message{window, id, wparam, lparam});
    ++sent;
}

// Sends up to two messages per key event: the raw report if the keyboard is registered, then the
// ordinary key message. Keys without a mapping send nothing and leave the state alone.
std::size_t translate_key(const SDL_KeyboardEvent& e, const message_sink& sink) {
    std::size_t sent = 0;
    const bool down = e.type == SDL_KEYDOWN;
    const bool num_lock = (e.keysym.mod & KMOD_NUM) != 0;
    const std::optional<key_code> code = key_for_key_number(e.keysym.scancode, num_lock);
    if (!code || e.keysym.scancode < 0 || e.keysym.scancode >= SDL_NUM_SCANCODES)
        return 0;
    layer_state& s = state();
    key_down& held = s.keys[static_cast<std::size_t>(e.keysym.scancode)];
    // Read before the entry is overwritten; on auto-repeat the key is already held and the message
    // must say so.
    const bool was_down = held.vk != 0;
    if (down) {
        held.vk = code->vk;
        held.sided = 0;
        // code->vk names these keys without a side, so the scan code and extended bit are used to
        // find the left or right one for async_key_state.
        if (code->vk == VK_SHIFT || code->vk == VK_CONTROL || code->vk == VK_MENU)
            held.sided = static_cast<std::uint8_t>(scan_to_virtual_key(code->scan, code->extended));
    } else {
        held = key_down{};
    }

    const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    // Alt itself counts whatever the modifier state says, so its own press and release are system
    // keys too; F10 is one without Alt.
    const bool system_key = alt || code->vk == VK_MENU || code->vk == VK_F10;
    const std::uint32_t id =
        down ? (system_key ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system_key ? WM_SYSKEYUP : WM_KEYUP);
    void* window = window_of(e.windowID);
    if (s.raw_keyboard) {
        raw_input report;
        report.type = RIM_TYPEKEYBOARD;
        report.size = kRawKeyboardReportSize;
        report.keyboard.make_code = code->scan;
        report.keyboard.flags = static_cast<std::uint16_t>((down ? RI_KEY_MAKE : RI_KEY_BREAK) |
                                                           (code->extended ? RI_KEY_E0 : 0));
        report.keyboard.vkey = code->vk;
        report.keyboard.message = id;
        send_raw(window, report, sink, sent);
    }
    // Repeat count 1, scan code, extended bit, context (Alt), previous state,
    // transition.
    std::uint32_t lparam = 1u | (static_cast<std::uint32_t>(code->scan) << 16);
    // Without Alt, an extended key with scan code 0x4D sends 0x014D0001 on the first press,
    // 0x414D0001 on repeats and 0xC14D0001 on release.
    if (code->extended)
        lparam |= 1u << 24;
    if (alt)
        lparam |= 1u << 29;
    if (down ? was_down : true)
        lparam |= 1u << 30;
    if (!down)
        lparam |= 1u << 31;
    send(window, id, code->vk, static_cast<std::intptr_t>(lparam), sink, sent);
    return sent;
}

void note_cursor(void* window, std::int32_t x, std::int32_t y) {
    layer_state& s = state();
    s.cursor_known = true;
    s.cursor_window = window;
    s.cursor = point{x, y};
}

std::size_t translate_motion(const SDL_MouseMotionEvent& e, const message_sink& sink) {
    std::size_t sent = 0;
    void* window = window_of(e.windowID);
    // The report of the program's own move (pointer_moved) comes without a
    // window where there is no display: the cursor stays in its window.
    const layer_state& s = state();
    // Matches only a windowless report at exactly the recorded position. Overwriting the window
    // with null here would make cursor_position fail for the window the pointer was moved in.
    const bool own_move =
        !window && s.cursor_known && s.cursor_window && s.cursor.x == e.x && s.cursor.y == e.y;
    if (!own_move)
        note_cursor(window, e.x, e.y);
    if (state().raw_mouse) {
        raw_input report;
        report.type = RIM_TYPEMOUSE;
        report.size = kRawMouseReportSize;
        report.mouse.flags = MOUSE_MOVE_RELATIVE;
        report.mouse.last_x = e.xrel;
        report.mouse.last_y = e.yrel;
        send_raw(window, report, sink, sent);
    }
    send(window, WM_MOUSEMOVE, mouse_key_flags(), point_lparam(e.x, e.y), sink, sent);
    return sent;
}

std::size_t translate_button(const SDL_MouseButtonEvent& e, const message_sink& sink) {
    std::size_t sent = 0;
    const int button = e.button;
    if (button < 1 || button > kMouseButtons)
        return 0;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    void* window = window_of(e.windowID);
    note_cursor(window, e.x, e.y);
    // Recorded before mouse_key_flags is called, so a press message includes its own button and a
    // release no longer does.
    state().buttons[static_cast<std::size_t>(button)] = down;

    if (state().raw_mouse) {
        // Physical buttons.
        static constexpr std::uint16_t kDown[] = {0,
                                                  RI_MOUSE_LEFT_BUTTON_DOWN,
                                                  RI_MOUSE_MIDDLE_BUTTON_DOWN,
                                                  RI_MOUSE_RIGHT_BUTTON_DOWN,
                                                  RI_MOUSE_BUTTON_4_DOWN,
                                                  RI_MOUSE_BUTTON_5_DOWN};
        raw_input report;
        report.type = RIM_TYPEMOUSE;
        report.size = kRawMouseReportSize;
        report.mouse.flags = MOUSE_MOVE_RELATIVE;
        // Each "up" flag is the "down" flag shifted left by one.
        const std::uint16_t flag = kDown[button];
        report.mouse.button_flags = down ? flag : static_cast<std::uint16_t>(flag << 1);
        send_raw(window, report, sink, sent);
    }

    // Messages name logical buttons: with swapped buttons the right one is
    // the primary (left) button.
    const bool swap = system_input_settings().swap_buttons;
    int logical = button;
    // The state keeps physical buttons; only messages are swapped. With swapping on, pressing the
    // physical right button sends WM_LBUTTONDOWN, and mouse_key_flags reports MK_LBUTTON to match.
    if (swap && (button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT))
        logical = button == SDL_BUTTON_LEFT ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    std::uint32_t id = 0;
    std::uintptr_t wparam = mouse_key_flags();
    switch (logical) {
        case SDL_BUTTON_LEFT:
            id = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            id = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            id = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            id = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            wparam |= static_cast<std::uintptr_t>(logical == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2)
                      << 16;
            break;
    }
    send(window, id, wparam, point_lparam(e.x, e.y), sink, sent);
    return sent;
}

// Whole notches are 120; fine wheels give parts of one. Saturates at the
// 16-bit range of a wheel message.
std::int16_t wheel_delta(float notches) {
    const double delta = std::round(static_cast<double>(notches) * WHEEL_DELTA);
    // The negated tests also catch NaN, which fails every ordered comparison and so returns here
    // rather than reaching the cast.
    if (!(delta > -32768.0))
        return -32768;
    if (!(delta < 32767.0))
        return 32767;
    return static_cast<std::int16_t>(delta);
}

std::size_t translate_wheel(const SDL_MouseWheelEvent& e, const message_sink& sink) {
    std::size_t sent = 0;
    float notches = e.preciseY;
    // SDL reports a flipped wheel with its sign reversed; this restores the usual direction.
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    const std::int16_t delta = wheel_delta(notches);
    // Movement under 1/240 notch rounds to 0 and is dropped, not carried over to the next event.
    if (delta == 0)
        return 0;
    void* window = window_of(e.windowID);
    if (state().raw_mouse) {
        raw_input report;
        report.type = RIM_TYPEMOUSE;
        report.size = kRawMouseReportSize;
        report.mouse.flags = MOUSE_MOVE_RELATIVE;
        report.mouse.button_flags = RI_MOUSE_WHEEL;
        report.mouse.button_data = delta;
        send_raw(window, report, sink, sent);
    }
    // The cast to 16 unsigned bits stops a negative delta from sign-extending: -120 becomes 0xFF88
    // and fills just bits 16..31.
    const std::uintptr_t wparam =
        mouse_key_flags() | (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16);
    const point at = state().cursor_known ? state().cursor : point{};
    send(window, WM_MOUSEWHEEL, wparam, point_lparam(at.x, at.y), sink, sent);
    return sent;
}

std::size_t translate_window(const SDL_WindowEvent& e, const message_sink& sink) {
    std::size_t sent = 0;
    layer_state& s = state();
    void* window = window_of(e.windowID);
    if (e.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        s.focus_known = true;
        s.active = window;
        // A button held as the focus arrives: the window was clicked active.
        const bool clicked =
            SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetGlobalMouseState(nullptr, nullptr) != 0;
        send(window, WM_ACTIVATE, clicked ? WA_CLICKACTIVE : WA_ACTIVE, 0, sink, sent);
    } else if (e.event == SDL_WINDOWEVENT_LEAVE) {
        // The pointer is over no window of ours until it comes back.
        if (s.cursor_window == window)
            s.cursor_known = false;
    } else if (e.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        s.focus_known = true;
        // If another window gained the focus first, it stays the active one.
        if (s.active == window)
            s.active = nullptr;
        drop_acquisitions(window);
        send(window, WM_ACTIVATE, WA_INACTIVE, 0, sink, sent);
    }
    return sent;
}

}  // namespace

// Each successful call needs one stop. A failed call is not counted and must not be followed by
// one.
bool start(std::string* error) {
    // Pads are read whichever window has the focus, as XInput reads them;
    // the input object itself ignores them while its window is inactive.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    ++state().starts;
    return true;
}

void stop() {
    layer_state& s = state();
    if (s.starts == 0)
        return;
    // Pads are closed while the subsystems still run. SDL counts its own references, so each
    // counted stop gives back one.
    if (--s.starts == 0)
        close_gamepads();
    SDL_QuitSubSystem(kSubsystems);
}

bool read_raw_input(std::intptr_t handle, raw_input* out) {
    if (handle <= 0 || !out)
        return false;
    const raw_slot& slot = state().ring[static_cast<std::size_t>(handle) % kRawRing];
    // Once the slot has been reused the handles differ, and an old handle fails instead of
    // returning a newer report. Reading does not free the slot, so a handle can be read more than
    // once.
    if (slot.handle != handle)
        return false;
    *out = slot.report;
    return true;
}

// Sets a flag rather than counting, so a single unregister_raw_input ends any number of
// registrations. The unnamed window argument has no effect; WM_INPUT goes to the window of the
// event.
std::uint32_t register_raw_input(std::uint16_t usage, void*) {
    layer_state& s = state();
    if (usage != HID_USAGE_GENERIC_MOUSE && usage != HID_USAGE_GENERIC_KEYBOARD)
        return ERROR_INVALID_PARAMETER;
    if (s.registration_error != 0)
        return s.registration_error;
    (usage == HID_USAGE_GENERIC_MOUSE ? s.raw_mouse : s.raw_keyboard) = true;
    return ERROR_SUCCESS;
}

void unregister_raw_input(std::uint16_t usage) {
    if (usage == HID_USAGE_GENERIC_MOUSE)
        state().raw_mouse = false;
    else if (usage == HID_USAGE_GENERIC_KEYBOARD)
        state().raw_keyboard = false;
}

bool raw_input_registered(std::uint16_t usage) {
    if (usage == HID_USAGE_GENERIC_MOUSE)
        return state().raw_mouse;
    if (usage == HID_USAGE_GENERIC_KEYBOARD)
        return state().raw_keyboard;
    return false;
}

// `sdl_event` must point to an SDL_Event. The result is the number of messages given to the sink,
// 0 for events with no translation.
std::size_t translate_event(const void* sdl_event, const message_sink& sink) {
    if (!sdl_event)
        return 0;
    const auto& e = *static_cast<const SDL_Event*>(sdl_event);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return translate_key(e.key, sink);
        case SDL_MOUSEMOTION:
            return translate_motion(e.motion, sink);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return translate_button(e.button, sink);
        case SDL_MOUSEWHEEL:
            return translate_wheel(e.wheel, sink);
        case SDL_WINDOWEVENT:
            return translate_window(e.window, sink);
        case SDL_KEYMAPCHANGED: {
            sink(message{nullptr, WM_INPUTLANGCHANGE, 0, 0});
            return 1;
        }
        default:
            return 0;
    }
}

std::size_t pump_messages(const message_sink& sink) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return 0;
    std::size_t sent = 0;
    SDL_Event e;
    // Events without a translation are taken off the queue too. Events queued by the sink while it
    // runs are handled in the same call.
    while (SDL_PollEvent(&e) == 1)
        sent += translate_event(&e, sink);
    return sent;
}

bool is_active_window(const void* window) {
    const layer_state& s = state();
    // Focus events take precedence over SDL's live answer, so the result changes in step with the
    // WM_ACTIVATE messages.
    if (s.focus_known)
        return window != nullptr && s.active == window;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    return window != nullptr && SDL_GetKeyboardFocus() == window;
}

bool scroll_lock_on() {
    return (SDL_GetModState() & KMOD_SCROLL) != 0;
}

// For moves made by the program itself. The recorded position is what translate_motion compares
// with to recognise the report that follows.
void pointer_moved(void* window, point at) {
    note_cursor(window, at.x, at.y);
}

// Empty when the pointer has left or was last seen over another window.
std::optional<point> cursor_position(const void* window) {
    const layer_state& s = state();
    if (!s.cursor_known || s.cursor_window != window)
        return std::nullopt;
    return s.cursor;
}

void async_key_state(std::uint8_t out[256]) {
    std::memset(out, 0, 256);
    const layer_state& s = state();
    for (const key_down& k : s.keys) {
        // 0x80 marks a key as down. A held left Shift sets both VK_SHIFT and VK_LSHIFT.
        if (k.vk != 0)
            out[k.vk] = 0x80;
        if (k.sided != 0)
            out[k.sided] = 0x80;
    }
    // Indexed by SDL button number, where 2 is the middle and 3 the right one. These are physical
    // buttons, unaffected by swapping.
    static constexpr std::uint32_t kButtonKeys[] = {0,          VK_LBUTTON,  VK_MBUTTON,
                                                    VK_RBUTTON, VK_XBUTTON1, VK_XBUTTON2};
    for (int b = 1; b <= kMouseButtons; ++b) {
        if (s.buttons[static_cast<std::size_t>(b)])
            out[kButtonKeys[b]] = 0x80;
    }
}

input_settings system_input_settings() {
    const layer_state& s = state();
    return s.settings ? *s.settings : input_settings{};
}

namespace testing {

void set_input_settings(std::optional<input_settings> settings) {
    state().settings = settings;
}

void fail_raw_input_registration(std::uint32_t error) {
    state().registration_error = error;
}

void set_scroll_lock(bool on) {
    const SDL_Keymod mod = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_SCROLL) : (mod & ~KMOD_SCROLL)));
}

void reset() {
    layer_state& s = state();
    // Carried over because the SDL subsystems stay initialised; losing the count would make stop
    // return early and never release them.
    const int starts = s.starts;
    s = layer_state{};
    s.starts = starts;
}

void send_raw_input(void* window, const raw_input& report, const message_sink& sink) {
    std::size_t sent = 0;
    send_raw(window, report, sink, sent);
}

}  // namespace testing
}  // namespace platform::input
