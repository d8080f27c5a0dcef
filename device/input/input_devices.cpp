// The input object's life, its raw-input registration and its message
// handler.

#include "device/input/input_devices.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/lock.h"
#include "base/log.h"
#include "device/common/d3d_log.h"
#include "device/input/accelerator_keys.h"
#include "device/input/input_pad_math.h"
#include "device/input/input_scan_maps.h"
#include "gamedata/common/keycfg.h"
#include "platform/input_events.h"
#include "platform/input_pads.h"

// Turns raw-input reports and window messages into the live key and mouse bytes that a poll later
// snapshots, and creates and tears down the object that holds them. HandleMessage sends a raw
// report through RawInput and other messages to the key or mouse path, and the block's `raw` flag
// decides which of the two sources may write it, so no event is counted twice. Key events pass
// KeyByte and the table of taken keys before SetByte stores them. Initialize must succeed before
// the mouse and keyboard are set up, because both hang their blocks on the global object.
DIApplication* g_DIApplication = nullptr;

// The lock is built on the first call, so it can be used from code that runs during static
// initialisation, whatever the order of the source files.
CCriticalSection& InputLock() {
    static CCriticalSection lock("InputLock");
    return lock;
}

bool InputActivity(const DIApplication& di) {
    if (std::memcmp(di.keys, di.previous_keys, sizeof di.keys) != 0)
        return true;
    const DIMouseState& mouse = di.mouse_state;
    if (mouse.x != 0 || mouse.y != 0 || mouse.wheel != 0 ||
        std::memcmp(mouse.buttons, di.previous_mouse_state.buttons, sizeof mouse.buttons) != 0)
        return true;
    for (int i = 0; i < 8; ++i)
        if ((di.pad.joy.rgbButtons[i] & 0x80) != (di.previous_pad.joy.rgbButtons[i] & 0x80))
            return true;
    // With axis_max 1000 the threshold is 900. The lower bound of 1 matters when axis_max is 0 or
    // 1: a threshold of 0 would make a centred stick count as activity.
    const std::int32_t threshold = std::max(1, di.axis_max * 9 / 10);
    return std::abs(di.pad.stick_x) >= threshold || std::abs(di.pad.stick_y) >= threshold;
}

// Constructor and destructor are defined here because the header only forward-declares
// joystick_device, and the unique_ptr that owns one needs the complete type to delete it.
DIApplication::DIApplication() = default;
DIApplication::~DIApplication() = default;

namespace {

// The key configuration's reads of the input object (gamedata/common/keycfg.h),
// installed while the program starts wherever the input object is linked in.
class KeyConfigInput final : public tavrin::data::key_input_t {
public:
    const std::uint8_t* keys(bool previous) const override {
        if (!g_DIApplication)
            return nullptr;
        return previous ? g_DIApplication->previous_keys : g_DIApplication->keys;
    }
    bool pad_button_down(std::uint32_t button, bool previous) const override {
        // Button numbers start at 1 here while rgbButtons starts at 0, so button 1 reads element
        // 0. Number 0 must be refused, as the subtraction below would wrap.
        if (!g_DIApplication || button < 1 || button > 127)
            return false;
        const DIPadState& pad = previous ? g_DIApplication->previous_pad : g_DIApplication->pad;
        return (pad.joy.rgbButtons[button - 1] & 0x80) != 0;
    }
    std::u16string key_name(std::uint32_t vk) const override {
        return DIApplication::GetVirtualKeyName(vk);
    }
    std::u16string button_name(std::int32_t index) const override {
        return DIApplication::GetButtonName(index);
    }
};

KeyConfigInput g_key_config_input;
// The comma expression runs the installation as a side effect of initialising this constant. It
// has to stay below g_key_config_input, since objects in one source file are initialised in order
// of definition.
[[maybe_unused]] const bool g_key_config_input_installed =
    (InstallResidentPort<tavrin::data::key_input_t>(&g_key_config_input), true);

}  // namespace

namespace {

constexpr double kDefaultRepeatDelay = 0.5;
constexpr double kDefaultRepeatInterval = 0.04;
// What reads the mouse and keyboard, for the "[Input]" report: SDL2's
// device events, or its window events taken as window messages.
constexpr const char16_t* kReadBySdl = u"SDL2";
constexpr const char16_t* kReadFromWindowMessages = u"SDL2 (window messages)";

// A failure is logged and returned but is not fatal: the callers store it as `raw` = 0, and window
// messages then feed the device.
HRESULT RegisterRaw(std::uint16_t usage, const char16_t* operation, void* window) {
    const std::uint32_t error = platform::input::register_raw_input(usage, window);
    if (error == ERROR_SUCCESS)
        return S_OK;
    const HRESULT hr = HRESULT_FROM_WIN32(error);
    LogPrintfW(u"%s: RawInput initialize error. 0x%08x", operation, static_cast<std::uint32_t>(hr));
    return hr;
}

// Sets a key or button byte, noting a change.
void SetByte(std::uint8_t& byte, bool down, DIApplication& app) {
    const std::uint8_t value = down ? 0x80 : 0;
    if (byte != value) {
        byte = value;
        app.changed = 1;
    }
}

// Mouse buttons have virtual-key codes too, but their state belongs to the mouse block. KeyByte
// applies this test to the incoming code only, not to the result of the scan-code lookup, so the
// lookup may still yield a code from the excluded range, such as the 0xC3 the header gives for the
// keypad Enter.
bool IgnoredKeyCode(std::uint32_t vk) {
    return vk == 0 || vk >= 0xFF || vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON ||
           vk == VK_XBUTTON1 || vk == VK_XBUTTON2 || (vk >= 0xC3 && vk <= 0xDA);
}

// The keys the accelerator table took, held until their release
// (device/input/accelerator_keys.h).
std::array<bool, 256>& TakenKeys() {
    static std::array<bool, 256> taken{};
    return taken;
}

// The byte of a key message's key: Enter, Shift, Control and Alt are told
// apart by their scan code (left or right modifier, main or keypad Enter).
// 0 for keys without a byte.
std::uint32_t KeyByte(std::uint32_t vk, std::uint32_t scan, bool extended) {
    if (IgnoredKeyCode(vk))
        return 0;
    // These codes are shared by two physical keys. For Enter with scan code 0x1C, the extended bit
    // gives flags 2 and selects the keypad key, while flags 0 selects the main one.
    if (vk == VK_RETURN || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        vk = ScanToVirtualKeyMapped(DIScanKey{static_cast<std::uint8_t>(scan),
                                              static_cast<std::uint8_t>(extended ? 2 : 0)});
        // An unknown scan code names no key.
        if (vk > 0xFF)
            return 0;
    }
    return vk;
}

// The key byte of a key message or keyboard report.
void KeyFromMessage(DIApplication& app, std::uint32_t vk, std::uint32_t scan, bool extended,
                    bool down) {
    vk = KeyByte(vk, scan, extended);
    if (vk == 0)
        return;
    if (TakenKeys()[vk]) {
        if (down)
            return;  // a repeat of the taken key
        // The release ends the taking and then falls through to SetByte. As the byte is normally
        // up already, `changed` stays as it was.
        TakenKeys()[vk] = false;
    }
    SetByte(app.keyboard->keys[vk], down, app);
}

// The cast through 16 bits keeps the sign: a low word of 0xFFFF becomes -1, as happens for a
// cursor left of the client area.
std::int16_t LowWord(std::intptr_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}
std::int16_t HighWord(std::uintptr_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((v >> 16) & 0xFFFF));
}

void RawMouse(DIApplication& app, const platform::input::raw_mouse& m) {
    DIMouseState& live = app.mouse->state;
    // Absolute reports carry positions, not distances, so adding them up would make the pointer
    // jump. Their buttons and wheel are still handled below.
    if ((m.flags & MOUSE_MOVE_ABSOLUTE) == 0) {
        live.x += m.last_x;
        live.y += m.last_y;
    }
    // Physical buttons: left, right, middle, first and second extra.
    static constexpr std::uint16_t kDown[5] = {
        RI_MOUSE_LEFT_BUTTON_DOWN, RI_MOUSE_RIGHT_BUTTON_DOWN, RI_MOUSE_MIDDLE_BUTTON_DOWN,
        RI_MOUSE_BUTTON_4_DOWN, RI_MOUSE_BUTTON_5_DOWN};
    for (int b = 0; b < 5; ++b) {
        // The release flag of each button is the bit above its press flag, for example 0x0001 and
        // 0x0002 for the left one. Press is handled before release, so a report with both leaves
        // the button up but still sets `changed`.
        if (m.button_flags & kDown[b])
            SetByte(live.buttons[b], true, app);
        if (m.button_flags & (kDown[b] << 1))
            SetByte(live.buttons[b], false, app);
    }
    if (m.button_flags & RI_MOUSE_WHEEL)
        live.wheel += m.button_data;
}

int RawInput(DIApplication& app, std::intptr_t handle) {
    platform::input::raw_input report;
    // A report that cannot be read still counts as consumed, like one of a type or size not
    // handled below.
    if (!platform::input::read_raw_input(handle, &report))
        return 1;
    if (report.type == RIM_TYPEMOUSE && report.size >= platform::input::kRawMouseReportSize) {
        if (app.mouse && app.mouse->raw)
            RawMouse(app, report.mouse);
    } else if (report.type == RIM_TYPEKEYBOARD &&
               report.size >= platform::input::kRawKeyboardReportSize) {
        if (app.keyboard && app.keyboard->raw) {
            const auto& k = report.keyboard;
            // RI_KEY_BREAK marks a release, so a clear bit means down. RI_KEY_E0 plays the part of
            // the extended bit in a key message.
            KeyFromMessage(app, k.vkey, k.make_code, (k.flags & RI_KEY_E0) != 0,
                           (k.flags & RI_KEY_BREAK) == 0);
        }
    }
    return 1;
}

void MouseMessage(DIApplication& app, std::uint32_t message, std::uintptr_t wparam,
                  std::intptr_t lparam) {
    DIMouseBlock& block = *app.mouse;
    DIMouseState& live = block.state;
    // Window messages name logical buttons, whereas the block holds physical ones, as RawMouse
    // writes them. With the buttons swapped, WM_LBUTTONDOWN therefore sets buttons[1].
    const bool swap = app.swap_buttons != 0;
    switch (message) {
        case WM_MOUSEMOVE: {
            const std::int16_t x = LowWord(lparam);
            const std::int16_t y = HighWord(static_cast<std::uintptr_t>(lparam));
            // Messages give positions, so the distance is the difference from the last one: from x
            // 100 to x 130 adds 30. Distances add up over several messages between polls.
            live.x += x - block.last_x;
            live.y += y - block.last_y;
            block.last_x = x;
            block.last_y = y;
            break;
        }
        // A logical button; the poll exchanges left and right back when the
        // buttons are swapped.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            SetByte(live.buttons[swap ? 1 : 0], message == WM_LBUTTONDOWN, app);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            SetByte(live.buttons[swap ? 0 : 1], message == WM_RBUTTONDOWN, app);
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            SetByte(live.buttons[2], message == WM_MBUTTONDOWN, app);
            break;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP: {
            const auto button = static_cast<std::uint32_t>(HighWord(wparam));
            // XBUTTON1 is 1 and XBUTTON2 is 2, giving elements 3 and 4. The test also keeps other
            // values from indexing outside the array.
            if (button == XBUTTON1 || button == XBUTTON2)
                SetByte(live.buttons[2 + button], message == WM_XBUTTONDOWN, app);
            break;
        }
        case WM_MOUSEWHEEL:
            live.wheel += HighWord(wparam);
            break;
        default:
            break;
    }
}

}  // namespace

HRESULT DIApplication::Initialize(void* main_window) {
    CCriticalSectionScope lock(InputLock());
    // Shutdown enters the lock already held here, so the lock must allow the same thread to enter
    // it again.
    if (g_DIApplication)
        Shutdown();
    TakenKeys().fill(false);
    auto* app = new DIApplication;
    input_math::ResetPadState(app->pad);
    input_math::ResetPadState(app->previous_pad);
    app->dead_zone = 500;
    app->poll_counter = 1;
    EnsureScanCodeMaps();
    // Published before the pad layer starts so that Shutdown can find and delete the object if the
    // start fails. `direct_input` is still false then, so platform::input::stop is not called for
    // a layer that did not start.
    g_DIApplication = app;
    std::string reason;
    if (!platform::input::start(&reason)) {
        Shutdown();
        LogDeviceFailure(u"DIApplication::Initialize", E_FAIL);
        return E_FAIL;
    }
    app->direct_input = true;
    app->window = main_window;
    return S_OK;
}

// Succeeds even if raw input could not be registered. Calling it again replaces the block and
// drops any movement and button state in it.
HRESULT DIApplication::SetMouseDevice() {
    DIApplication* app = g_DIApplication;
    if (!app)
        return E_FAIL;
    const HRESULT hr =
        RegisterRaw(HID_USAGE_GENERIC_MOUSE, u"DIApplication::SetMouseDevice", app->window);
    app->mouse = std::make_unique<DIMouseBlock>();
    // Clearing by memset requires DIMouseBlock to stay a plain struct; a member with a constructor
    // or owned memory would be corrupted.
    std::memset(app->mouse.get(), 0, sizeof(DIMouseBlock));
    app->mouse->raw = SUCCEEDED(hr) ? 1 : 0;
    const platform::input::input_settings settings = platform::input::system_input_settings();
    app->swap_buttons = settings.swap_buttons ? 1 : 0;
    // With a wheel the three values are 120, 60 and 59; without one they are all 0.
    app->wheel_delta = settings.wheel_present ? WHEEL_DELTA : 0;
    app->wheel_half_step = app->wheel_delta / 2;
    app->wheel_restart = app->wheel_half_step > 0 ? app->wheel_half_step - 1 : 0;
    return S_OK;
}

HRESULT DIApplication::SetKeyboardDevice() {
    DIApplication* app = g_DIApplication;
    if (!app)
        return E_FAIL;
    const HRESULT hr =
        RegisterRaw(HID_USAGE_GENERIC_KEYBOARD, u"DIApplication::SetKeyboardDevice", app->window);
    app->keyboard = std::make_unique<DIKeyboardBlock>();
    std::memset(app->keyboard.get(), 0, sizeof(DIKeyboardBlock));
    app->keyboard->raw = SUCCEEDED(hr) ? 1 : 0;
    const platform::input::input_settings settings = platform::input::system_input_settings();
    // A delay setting of 0 gives 0.25 s and 3 gives 1 s. A negative setting selects the default.
    app->repeat_delay =
        settings.keyboard_delay >= 0 ? (settings.keyboard_delay + 1) * 0.25 : kDefaultRepeatDelay;
    // The speed setting maps linearly to a rate, which is then inverted: 0 gives 1.2 / 2.5 = 0.48
    // s and 31 gives 1.2 / 30 = 0.04 s between repeats.
    app->repeat_interval = settings.keyboard_speed >= 0
                               ? 1.2 / (settings.keyboard_speed * 27.5 / 31.0 + 2.5)
                               : kDefaultRepeatInterval;
    return S_OK;
}

// Does nothing without an object, so it may be called twice. Devices are released before the pad
// layer stops, and the global pointer is cleared last, under the lock.
void DIApplication::Shutdown() {
    CCriticalSectionScope lock(InputLock());
    DIApplication* app = g_DIApplication;
    if (!app)
        return;
    if (app->keyboard) {
        if (app->keyboard->raw)
            platform::input::unregister_raw_input(HID_USAGE_GENERIC_KEYBOARD);
        app->keyboard.reset();
    }
    if (app->mouse) {
        if (app->mouse->raw)
            platform::input::unregister_raw_input(HID_USAGE_GENERIC_MOUSE);
        app->mouse.reset();
    }
    if (app->pad_device) {
        app->pad_device->unacquire();
        app->pad_device.reset();
    }
    app->xinput.reset();
    if (app->direct_input)
        platform::input::stop();
    delete app;
    g_DIApplication = nullptr;
}

int DIApplication::HandleMessage(void*, std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t lparam) {
    DIApplication* app = g_DIApplication;
    // Raw-input messages are reported as consumed even when there is no object to receive them.
    if (message == WM_INPUT)
        return app ? RawInput(*app, lparam) : 1;
    if (!app)
        return 0;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (app->keyboard && !app->keyboard->raw) {
                const auto bits = static_cast<std::uint32_t>(lparam);
                KeyFromMessage(*app, static_cast<std::uint32_t>(wparam), (bits >> 16) & 0xFF,
                               ((bits >> 24) & 1) != 0,
                               message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
            }
            break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
        case WM_MOUSEWHEEL:
            if (app->mouse && !app->mouse->raw)
                MouseMessage(*app, message, wparam, lparam);
            break;
        case WM_INPUTLANGCHANGE:
            // A new keyboard layout can give a scan code another virtual key, so lookups from the
            // old maps would be stale.
            RebuildScanCodeMaps();
            break;
        default:
            break;
    }
    return 0;
}

// Writes the bytes directly instead of through SetByte, so `changed` is not raised. Movement and
// wheel steps gathered since the last poll are discarded.
void DIApplication::RefreshKeyState(bool clear) {
    DIApplication* app = g_DIApplication;
    if (!app)
        return;
    std::uint8_t now[256];
    // Read even when clearing, because the loop over the keys needs the real state to tell which
    // taken keys have been released. A taken key still held keeps its mark.
    platform::input::async_key_state(now);
    if (app->mouse) {
        DIMouseState& live = app->mouse->state;
        live.x = 0;
        live.y = 0;
        live.wheel = 0;
        static constexpr std::uint32_t kButtonKeys[5] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON,
                                                         VK_XBUTTON1, VK_XBUTTON2};
        for (int b = 0; b < 5; ++b)
            live.buttons[b] = (!clear && (now[kButtonKeys[b]] & 0x80)) ? 0x80 : 0;
        for (int b = 5; b < 8; ++b)
            live.buttons[b] = 0;
    }
    if (app->keyboard) {
        std::uint8_t* keys = app->keyboard->keys;
        keys[0] = 0;
        std::array<bool, 256>& taken = TakenKeys();
        for (int vk = 1; vk < 256; ++vk) {
            const bool held = (now[vk] & 0x80) != 0;
            // A taken key stays up while it is held; released, it is no
            // longer taken.
            if (!held)
                taken[static_cast<std::size_t>(vk)] = false;
            keys[vk] = (!clear && held && !taken[static_cast<std::size_t>(vk)]) ? 0x80 : 0;
        }
    }
    // Polling at once brings the snapshot into line with the rewritten blocks, rather than leaving
    // the old state visible until the next regular poll.
    Poll(7);
}

void TakeAcceleratorKey(std::uint32_t vk, std::intptr_t lparam) {
    DIApplication* app = g_DIApplication;
    if (!app)
        return;
    const auto bits = static_cast<std::uint32_t>(lparam);
    // Uses the same mapping as the key reports, so the mark lands on the very byte that a later
    // repeat or release of the key will look up.
    const std::uint32_t key = KeyByte(vk, (bits >> 16) & 0xFF, ((bits >> 24) & 1) != 0);
    if (key == 0)
        return;
    // Marked before the byte goes up, and even without a keyboard block. Later down reports are
    // then dropped in KeyFromMessage until a release clears the mark.
    TakenKeys()[key] = true;
    if (app->keyboard)
        SetByte(app->keyboard->keys[key], false, *app);
}

bool DIApplication::IsKeyTriggered(std::uint32_t vk) {
    const DIApplication* app = g_DIApplication;
    if (!app || vk >= 256)
        return false;
    // True only on the change from up to down between two snapshots, so a key held over several
    // polls triggers once.
    return (app->keys[vk] & 0x80) != 0 && (app->previous_keys[vk] & 0x80) == 0;
}

// Reads the keys directly, not from the snapshot, so it works without the input object and ignores
// taken keys. Shift with the left button gives 4 + 1 = 5. The values are those of the Windows MK_
// flags.
std::uint32_t GetMouseKeyFlags() {
    std::uint8_t now[256];
    platform::input::async_key_state(now);
    struct flag_key {
        std::uint32_t vk;
        std::uint32_t flag;
    };
    static constexpr flag_key kFlags[] = {{VK_LBUTTON, 1},  {VK_RBUTTON, 2},  {VK_SHIFT, 4},
                                          {VK_CONTROL, 8},  {VK_MBUTTON, 16}, {VK_XBUTTON1, 32},
                                          {VK_XBUTTON2, 64}};
    std::uint32_t flags = 0;
    for (const flag_key& f : kFlags) {
        if (now[f.vk] & 0x80)
            flags |= f.flag;
    }
    return flags;
}

void ReportInputDevices() {
    const DIApplication* app = g_DIApplication;
    if (app && app->mouse) {
        LogPrintfW(u"Mouse: %s", app->mouse->raw ? kReadBySdl : kReadFromWindowMessages);
        if (app->swap_buttons)
            LogPrintfW(u"  Swap the left and right buttons.");
    } else {
        LogPrintfW(u"Mouse: Uninitialized.");
    }
    if (app && app->keyboard)
        LogPrintfW(u"Keyboard: %s", app->keyboard->raw ? kReadBySdl : kReadFromWindowMessages);
    else
        LogPrintfW(u"Keyboard: Uninitialized.");
    // Called even without an object, so the pad report must cope with a null global pointer.
    DIApplication::ReportDevices();
}
