/*
 * Switches the main window and the graphics device between a framed window (mode 0), exclusive
 * full screen (mode 1) and a borderless window over the monitor (mode 2), and keeps the window's
 * place in the settings store. SetScreenMode leads: it writes the wanted present parameters, lets
 * SwitchWindowMode restyle and place the window, resets the device and then puts the window right.
 * Shell's WindowedFlag and the device's present parameters are the shared state, and the
 * parameters must be set before the window is switched.
 */
#include "app/screen_mode.h"

#include <algorithm>
#include <array>

#include "app/cursor.h"
#include "app/dialog_box.h"
#include "app/main_window.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/store/registry.h"
#include "base/system/dpi.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {

constexpr const char16_t* kScreenMainKey = u"main";

RECT FromDisplay(const platform::display_rect_t& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

std::int32_t Width(const RECT& r) {
    return r.right - r.left;
}
std::int32_t Height(const RECT& r) {
    return r.bottom - r.top;
}

std::uint32_t WindowDpi(void* window) {
    return GetMonitorDpi(nullptr, window).x;
}

// The windowed frame of a client of the screen size at `dpi`, with the main
// menu's strip when there is a main menu.
RECT WindowedFrame(std::uint32_t dpi) {
    RECT frame{0, 0, Shell.ScreenWidth, Shell.ScreenHeight};
    AdjustWindowRectForDpi(&frame, kWindowedStyle, Shell.MainMenu != nullptr, kWindowedExStyle,
                           dpi);
    return frame;
}

// Centred on the primary screen; halves round toward zero.
POINT CentredOnPrimary(std::int32_t width, std::int32_t height) {
    const platform::window::size screen = platform::window::primary_screen_size();
    return POINT{(screen.width - width) / 2, (screen.height - height) / 2};
}

}  // namespace

// Grows a client rectangle to its outer window rectangle by measuring the border of the live main
// window. Before that window exists no border is added, only the menu strip when one is asked for.
bool AdjustWindowRectForDpi(RECT* rect, std::uint32_t style, bool has_menu, std::uint32_t ex_style,
                            std::uint32_t dpi) {
    static_cast<void>(ex_style);
    if (!rect)
        return false;
    if ((style & WS_CAPTION) != 0 && Shell.MainWindow) {
        // The window system draws the frame; its size is known once the main
        // window exists.
        const RECT outer = platform::window::window_rect(Shell.MainWindow);
        const platform::window::size client = platform::window::client_size(Shell.MainWindow);
        const platform::window::point top_left =
            platform::window::client_to_screen(Shell.MainWindow, {0, 0});
        // The client area starts below the menu bar, so the bar's present height is taken out of
        // the top border. The strip is added separately below, at the DPI asked for, and would
        // otherwise count twice.
        std::int32_t strip = 0;
        if (platform::window::get_menu(Shell.MainWindow))
            strip = platform::window::menu_bar_height(WindowDpi(Shell.MainWindow));
        // An outer left edge at 100 with the client starting at 108 gives a border of 8.
        const std::int32_t left = top_left.x - outer.left;
        const std::int32_t top = top_left.y - outer.top - strip;
        const std::int32_t right = outer.right - (top_left.x + client.width);
        const std::int32_t bottom = outer.bottom - (top_left.y + client.height);
        // A negative border is taken as 0, so the rectangle can grow here but never shrink.
        rect->left -= std::max(0, left);
        rect->top -= std::max(0, top);
        rect->right += std::max(0, right);
        rect->bottom += std::max(0, bottom);
    }
    if (has_menu)
        rect->top -= platform::window::menu_bar_height(dpi);
    return true;
}

RECT PrimaryMonitorRect() {
    if (const auto bounds = platform::display_bounds(0))
        return FromDisplay(*bounds);
    const platform::window::size screen = platform::window::primary_screen_size();
    return RECT{0, 0, screen.width, screen.height};
}

// Falls back to the primary monitor when the window's display, or the bounds of that display,
// cannot be found.
RECT WindowMonitorRect(void* window) {
    if (const auto index = platform::window_display_index(window)) {
        if (const auto bounds = platform::display_bounds(*index))
            return FromDisplay(*bounds);
    }
    return PrimaryMonitorRect();
}

RECT AdapterMonitorRect() {
    // The device's adapter number is used directly as the display index; without an application it
    // is 0.
    const int adapter = g_D3DApplication ? static_cast<int>(g_D3DApplication->adapter) : 0;
    if (const auto bounds = platform::display_bounds(adapter))
        return FromDisplay(*bounds);
    return PrimaryMonitorRect();
}

bool ReadStoredWindowRect(RECT* rect) {
    std::array<std::uint8_t, 16> bytes{};
    std::uint32_t size = 0;
    // A value of any other length is treated like an absent one. `rect` is then left untouched, so
    // callers keep the centred position they prepared.
    if (!RegReadValue(kScreenMainKey, u"WindowRect", bytes.data(), bytes.size(), &size) ||
        size != bytes.size()) {
        return false;
    }
    std::int32_t values[4];
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = 0;
        // The bytes are stored low first, so they are gathered from the highest down: 10 00 00 00
        // gives 16, and FF FF FF FF gives -1. Negative edges, as on a monitor left of the primary
        // one, therefore survive.
        for (int b = 3; b >= 0; --b)
            v = v << 8 | bytes[4 * i + b];
        values[i] = static_cast<std::int32_t>(v);
    }
    *rect = RECT{values[0], values[1], values[2], values[3]};
    return true;
}

void WriteStoredWindowRect(const RECT& rect) {
    const std::int32_t values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i) {
        const auto v = static_cast<std::uint32_t>(values[i]);
        // The same byte order as ReadStoredWindowRect expects; the two must change together.
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    RegWriteValue(kScreenMainKey, u"WindowRect", REG_BINARY, bytes.data(), bytes.size());
}

RECT ClampToMonitor(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    const RECT& monitor) {
    // The far edge is pulled in first and the near edge is applied last, so a window larger than
    // the monitor keeps its top left corner visible. On a monitor from 0 to 1920, a width of 800
    // at 1500 moves to 1120.
    left = std::max(monitor.left, std::min(left, monitor.right - width));
    top = std::max(monitor.top, std::min(top, monitor.bottom - height));
    return RECT{left, top, left + width, top + height};
}

void SaveWindowRect() {
    void* window = Shell.MainWindow;
    // The place is stored only for a visible, windowed main window; a minimized, hidden or
    // full-screen one would replace the useful position with a meaningless one.
    if (!Shell.ContentRectSet || !Shell.WindowedFlag || !window ||
        platform::window::is_minimized(window) || !platform::window::is_visible(window)) {
        return;
    }
    WriteStoredWindowRect(platform::window::window_rect(window));
}

void RestoreWindowRect() {
    void* window = Shell.MainWindow;
    if (!Shell.WindowedFlag || !window)
        return;
    const RECT current = platform::window::window_rect(window);
    const std::int32_t width = Width(current);
    const std::int32_t height = Height(current);
    const RECT monitor = WindowMonitorRect(window);
    POINT at = CentredOnPrimary(width, height);
    // Only the stored corner is used; the size stays that of the window as it is now.
    if (RECT stored{}; ReadStoredWindowRect(&stored))
        at = POINT{stored.left, stored.top};
    // Clamped to the monitor the window is on at present, so a corner stored on another monitor is
    // pulled onto this one.
    platform::window::set_window_rect(window, ClampToMonitor(at.x, at.y, width, height, monitor));
}

void FitWindowToDpi(std::uint32_t dpi) {
    void* window = Shell.MainWindow;
    if (!Shell.WindowedFlag || !window)
        return;
    // A DPI of 0 asks for the window's own.
    if (dpi == 0)
        dpi = WindowDpi(window);
    const RECT frame = WindowedFrame(dpi);
    const RECT current = platform::window::window_rect(window);
    // The top left corner stays put and the window is touched only if its size really changes.
    if (Width(frame) != Width(current) || Height(frame) != Height(current)) {
        platform::window::set_window_rect(
            window, RECT{current.left, current.top, current.left + Width(frame),
                         current.top + Height(frame)});
    }
    const FrameHooks& frame_hooks = ShellHooks().frame;
    if (frame_hooks.disguise_up && frame_hooks.disguise_up()) {
        const auto& resized = ShellHooks().window.disguise_window_resized;
        if (resized) {
            resized();
        } else {
            LogAbsentHookOnce("disguise_window_resized");
        }
    }
}

// Gives the window the look, menu and place of `mode` without resetting the device. It reads
// Windowed from the present parameters, so the caller must have set that first: mode 0 yields a
// framed window only while Windowed is non-zero, and mode 2 never does.
void SwitchWindowMode(std::int32_t mode) {
    void* window = Shell.MainWindow;
    const D3DPRESENT_PARAMETERS* pp =
        g_D3DApplication ? &g_D3DApplication->present_parameters : nullptr;
    const bool present_windowed = !pp || pp->Windowed != 0;
    const bool windowed = mode != 2 && present_windowed;
    // Set before the window is tested, so the flag is right even when there is no window yet.
    Shell.WindowedFlag = windowed ? 1 : 0;
    if (!window)
        return;
    const std::uint32_t dpi = WindowDpi(window);
    platform::window::set_window_look(window, !windowed, !windowed);
    platform::window::set_menu(window, windowed ? Shell.MainMenu.get() : nullptr, dpi);

    RECT target{0, 0, Shell.ScreenWidth, Shell.ScreenHeight};
    if (windowed) {
        // Must follow the change of look and menu above, because the frame is measured on the live
        // window.
        const RECT frame = WindowedFrame(dpi);
        const std::int32_t width = Width(frame);
        const std::int32_t height = Height(frame);
        POINT at = CentredOnPrimary(width, height);
        if (RECT stored{}; ReadStoredWindowRect(&stored))
            at = POINT{stored.left, stored.top};
        const platform::window::size screen = platform::window::primary_screen_size();
        // Kept on the primary screen, with the zero edge applied last: on a screen 1920 wide, a
        // width of 1300 stored at 900 moves to 620.
        at.x = std::max(0, std::min(at.x, screen.width - width));
        at.y = std::max(0, std::min(at.y, screen.height - height));
        target = RECT{at.x, at.y, at.x + width, at.y + height};
        // The corrected place is stored at once, so RestoreWindowRect, which runs after the device
        // reset, starts from this one and not from the old value.
        WriteStoredWindowRect(target);
    } else if (mode == 2) {
        target = Shell.MonitorRect;
    } else if (mode == 1) {
        const RECT monitor = AdapterMonitorRect();
        target = RECT{monitor.left, monitor.top, monitor.left + Shell.ScreenWidth,
                      monitor.top + Shell.ScreenHeight};
    }
    platform::window::set_window_rect(window, target);
    platform::window::show_window(window, SW_SHOWNORMAL);
    platform::window::set_foreground_window(window);

    const auto& update = ShellHooks().window.update_present_parameters;
    if (update) {
        update();
    } else {
        LogAbsentHookOnce("update_present_parameters");
    }
    // Placed again after the hook, so that the borderless window ends up with the full monitor
    // rectangle.
    if (mode == 2 && !windowed)
        platform::window::set_window_rect(window, target);
}

// Not the same as a clear WindowedFlag: in mode 2 the flag is 0 while the device itself still runs
// windowed.
bool DeviceIsExclusiveFullscreen() {
    return g_D3DApplication && g_D3DApplication->device &&
           g_D3DApplication->present_parameters.Windowed == 0;
}

// Changes the screen mode and resets the device to match. False means the switch was refused or
// the reset failed; only a failed reset leaves a request in Shell.
bool SetScreenMode(std::int32_t mode) {
    D3DApplication* app = g_D3DApplication;
    // Mode 2 can only be entered from exclusive full screen; asked for from anywhere else it
    // becomes mode 0.
    if (mode == 2 && !DeviceIsExclusiveFullscreen())
        mode = 0;
    if (DeviceIsExclusiveFullscreen()) {
        if (Shell.MainWindow && platform::window::get_menu(Shell.MainWindow)) {
            ShowHardwareCursor(true, true);
            platform::window::set_menu(Shell.MainWindow, nullptr, 0);
            platform::window::draw_menu_bar(Shell.MainWindow);
            EnableDialogBox(false);
        }
        // Without this flag the device stays in exclusive full screen, but a menu that was showing
        // has already been taken down.
        if ((app->check_flags & 2u) == 0)
            return false;
    }
    if (!app || !app->device)
        return false;
    // Direct3D 9 cannot reset a device while it reports itself lost, so this leaves before the
    // present parameters are touched.
    if (app->device->TestCooperativeLevel() == D3DERR_DEVICELOST)
        return false;
    DIApplication::SetAcquire(7, false);

    // A reference into the application, so SwitchWindowMode below sees the new Windowed value.
    D3DPRESENT_PARAMETERS& pp = app->present_parameters;
    const std::int32_t old_windowed = pp.Windowed;
    // Only mode 1 is exclusive; mode 2 is a windowed device whose back buffer has the size of the
    // monitor.
    pp.Windowed = mode != 1 ? 1 : 0;
    if (mode == 2) {
        pp.BackBufferWidth = static_cast<std::uint32_t>(Width(Shell.MonitorRect));
        pp.BackBufferHeight = static_cast<std::uint32_t>(Height(Shell.MonitorRect));
    } else {
        pp.BackBufferWidth = static_cast<std::uint32_t>(Shell.ScreenWidth);
        pp.BackBufferHeight = static_cast<std::uint32_t>(Shell.ScreenHeight);
    }
    SwitchWindowMode(mode);
    // Copied after SwitchWindowMode, so that any change its hook made to the parameters is part of
    // the reset.
    D3DPRESENT_PARAMETERS requested = pp;
    if (FAILED(app->Reset(&requested))) {
        app->present_parameters.Windowed = old_windowed;
        // Leaves the wanted direction behind: 1 for mode 1 or 2, -1 for mode 0.
        Shell.ResetRequest = mode != 0 ? 1 : -1;
        return false;
    }
    // Each of these two tests its own mode, RestoreWindowRect the windowed flag and
    // RefreshFullscreenWindow the exclusive device, so both can be called whatever the mode.
    RestoreWindowRect();
    RefreshFullscreenWindow();
    RenewDialogBoxMode();
    platform::window::invalidate_all_windows();
    if (g_DIApplication)
        platform::window::post_message(Shell.MainWindow, kMsgReacquireInput, 0, 0);
    return true;
}

bool ToggleScreenMode() {
    // From mode 2 this also leads back to the framed window, since the flag is 0 there.
    return SetScreenMode(Shell.WindowedFlag ? 1 : 0);
}

void RefreshFullscreenWindow() {
    void* window = Shell.MainWindow;
    if (!DeviceIsExclusiveFullscreen() || !window)
        return;
    const RECT monitor = AdapterMonitorRect();
    const RECT current = platform::window::window_rect(window);
    // Only the corner is corrected, the size is kept; the device is reset only after such a move.
    if (current.left != monitor.left || current.top != monitor.top) {
        platform::window::set_window_rect(
            window, RECT{monitor.left, monitor.top, monitor.left + Width(current),
                         monitor.top + Height(current)});
        g_D3DApplication->Reset(nullptr);
    }
    // Taking the strip away and back (or the other way) repaints the frame.
    const std::uint32_t dpi = WindowDpi(window);
    // Remembered so that the window ends with the menu state it had on entry.
    void* menu = platform::window::get_menu(window);
    platform::window::set_menu(window, menu ? nullptr : Shell.MainMenu.get(), dpi);
    platform::window::draw_menu_bar(window);
    platform::window::set_menu(window, menu, dpi);
    platform::window::draw_menu_bar(window);
}

bool IsFullscreenOnFirstAdapter() {
    // Mode 2 counts as full screen here, and a missing application counts as the first adapter.
    return !Shell.WindowedFlag && (!g_D3DApplication || g_D3DApplication->adapter == 0);
}
