// The test hooks of the input layer that act through the window system:
// events put on its queue, hidden windows and virtual pads.

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/input_events.h"
#include "platform/input_pads.h"

namespace platform::input::testing {
namespace {

// A null window gives id 0, which SDL uses for events that belong to no window.
std::uint32_t window_id_of(void* window) {
    return window ? SDL_GetWindowID(static_cast<SDL_Window*>(window)) : 0;
}

// SDL copies the event into its queue, so callers can pass a local. The result is 1 when queued, 0
// when an event filter dropped it and negative on error; only the first counts as success here.
bool push(SDL_Event& e) {
    return SDL_PushEvent(&e) == 1;
}

// Attaching and detaching both test this first, because the joystick calls they make need the
// subsystem running.
bool pads_running() {
    return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
}

device_guid guid_of(SDL_JoystickGUID g) {
    device_guid out;
    std::memcpy(out.bytes.data(), g.data, out.bytes.size());
    return out;
}

}  // namespace

// Queues a key event for a key given by its SDL scancode name; an unknown name returns false and
// queues nothing. The key code comes from the current layout, so the same name can give another
// `sym` under another keymap.
bool push_key(std::string_view key_name, bool down, bool num_lock, bool alt, void* window) {
    // The view need not end in a NUL, which the SDL lookup requires, hence the copy.
    const std::string name(key_name);
    const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return false;
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = window_id_of(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    // The modifiers travel in this event only; SDL's own modifier state is not changed.
    std::uint16_t mod = 0;
    if (num_lock)
        mod |= KMOD_NUM;
    if (alt)
        mod |= KMOD_LALT;
    e.key.keysym.mod = mod;
    return push(e);
}

// The position and the relative movement are passed on as given and are not checked against each
// other.
bool push_mouse_motion(void* window, int x, int y, int dx, int dy) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.windowID = window_id_of(window);
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return push(e);
}

bool push_mouse_button(void* window, int button, bool down, int x, int y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = window_id_of(window);
    e.button.button = static_cast<std::uint8_t>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return push(e);
}

bool push_mouse_wheel(void* window, float notches) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.timestamp = SDL_GetTicks();
    e.wheel.windowID = window_id_of(window);
    // The whole-notch field drops the fraction: 0.5 notches gives `y` 0 and `preciseY` 0.5, and
    // -1.5 gives -1 and -1.5.
    e.wheel.y = static_cast<std::int32_t>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return push(e);
}

bool push_text(void* window, std::string_view utf8) {
    SDL_Event e;
    SDL_zero(e);
    // The text must be shorter than the event's array, because the zeroed byte after it serves as
    // the terminator. Longer text is refused whole, so no UTF-8 sequence is cut.
    if (utf8.size() >= sizeof(e.text.text))
        return false;
    e.type = SDL_TEXTINPUT;
    e.text.timestamp = SDL_GetTicks();
    e.text.windowID = window_id_of(window);
    std::memcpy(e.text.text, utf8.data(), utf8.size());
    return push(e);
}

bool push_focus(void* window, bool gained) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = window_id_of(window);
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return push(e);
}

bool push_close_request(void* window) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = window_id_of(window);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    return push(e);
}

bool push_keymap_changed() {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYMAPCHANGED;
    e.common.timestamp = SDL_GetTicks();
    return push(e);
}

bool push_end_request() {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_QUIT;
    e.quit.timestamp = SDL_GetTicks();
    return push(e);
}

void* create_window() {
    // SDL counts subsystem starts. Each window made here holds one video start, which
    // `destroy_window` gives back; a failed creation gives it back at once.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_Window* window = SDL_CreateWindow("input", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          64, 48, SDL_WINDOW_HIDDEN);
    if (!window)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return window;
}

void destroy_window(void* window) {
    if (!window)
        return;
    // The window goes before the video start it depends on is returned.
    SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Attaches a virtual device and opens it, returning null when the subsystem is not running or
// either step fails. Both public attach functions come through here.
std::unique_ptr<virtual_pad> virtual_pad::attach_device(int type, int axes, int buttons, int hats,
                                                        const char* name) {
    if (!pads_running())
        return nullptr;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<std::uint16_t>(type);
    desc.naxes = static_cast<std::uint16_t>(axes);
    desc.nbuttons = static_cast<std::uint16_t>(buttons);
    desc.nhats = static_cast<std::uint16_t>(hats);
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        // A device that cannot be opened is detached again, as no `virtual_pad` would exist to do
        // it later.
        SDL_JoystickDetachVirtual(index);
        return nullptr;
    }
    // The constructor is private, so `std::make_unique` cannot reach it.
    std::unique_ptr<virtual_pad> pad(new virtual_pad);
    pad->joystick_ = joystick;
    // The instance id is kept instead of the device index, since indexes shift as devices come and
    // go.
    pad->instance_ = SDL_JoystickInstanceID(joystick);
    return pad;
}

std::unique_ptr<virtual_pad> virtual_pad::attach_gamepad(const char* name) {
    // The SDL constants give 6 axes and 15 buttons (0 to 14), with the d-pad as buttons and no
    // hats.
    std::unique_ptr<virtual_pad> pad =
        attach_device(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                      SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0, name);
    if (pad) {
        // An untouched axis rests at raw 0, the middle of its range, which would read as a
        // half-pulled trigger; this moves both to -32768.
        pad->set_trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
        pad->set_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    }
    return pad;
}

std::unique_ptr<virtual_pad> virtual_pad::attach_joystick(int axes, int buttons, int hats,
                                                          const char* name) {
    return attach_device(SDL_JOYSTICK_TYPE_ARCADE_STICK, axes, buttons, hats, name);
}

virtual_pad::~virtual_pad() {
    detach();
}

// SDL holds a virtual button, axis or hat value until the next joystick update. The setters return
// false once the pad is detached.
bool virtual_pad::set_button(int button, bool down) {
    return joystick_ && SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(joystick_), button,
                                                     down ? 1 : 0) == 0;
}

bool virtual_pad::set_axis(int axis, std::int16_t value) {
    return joystick_ &&
           SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(joystick_), axis, value) == 0;
}

bool virtual_pad::set_trigger(int axis, std::int16_t value) {
    // The controller layer reads a trigger axis from its full raw range.
    const std::int32_t raw = std::clamp<std::int32_t>(value, 0, 32767) * 2 - 32768;
    // Stretches 0..32767 over the raw range: 0 gives -32768, 16384 gives 0 and 32767 gives 32766.
    // Negative input counts as 0.
    return set_axis(axis, static_cast<std::int16_t>(std::min(raw, 32767)));
}

bool virtual_pad::set_hat(int hat, std::uint8_t bits) {
    return joystick_ &&
           SDL_JoystickSetVirtualHat(static_cast<SDL_Joystick*>(joystick_), hat, bits) == 0;
}

void virtual_pad::detach() {
    if (!joystick_)
        return;
    auto* joystick = static_cast<SDL_Joystick*>(joystick_);
    // Cleared first, so a second call, such as the destructor's, returns early.
    joystick_ = nullptr;
    // With the subsystem stopped, the old handle is not passed to SDL again.
    if (!pads_running())
        return;
    SDL_JoystickClose(joystick);
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Detaching takes a device index, so the current one is looked up by instance id.
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_JoystickUpdate();
}

device_guid virtual_pad::guid() const {
    // A detached pad gives an all-zero GUID.
    if (!joystick_)
        return {};
    return guid_of(SDL_JoystickGetGUID(static_cast<SDL_Joystick*>(joystick_)));
}

}  // namespace platform::input::testing
