#include "app/main_window.h"

#include <algorithm>

#include "app/screen_mode.h"
#include "app/shell_state.h"
#include "app/window_menu.h"
#include "base/log.h"
#include "base/system/dpi.h"
#include "base/text/product_info.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gl_backend.h"
#include "platform/display.h"
#include "platform/path.h"
#include "platform/win32_input.h"

const std::vector<platform::window::accelerator>& MainAccelerators() {
    using platform::window::accelerator;
    static const std::vector<accelerator> table = {
        {VK_F1, false, false, false, kCmdDisguise},
        {VK_F1 + 2, false, false, false, kCmdFastForward},              // F3
        {VK_F1 + 3, false, false, false, kCmdAutoFeed},                 // F4
        {VK_F1 + 4, false, false, false, kCmdReRead},                   // F5
        {VK_F1 + 5, false, false, false, kCmdSystemMenu},               // F6
        {VK_F1 + 6, false, false, false, 41011},                        // F7
        {VK_F1 + 7, false, false, false, 41012},                        // F8
        {VK_F1 + 8, false, false, false, 41013},                        // F9
        {VK_F1 + 9, false, false, false, 41014},                        // F10
        {VK_F1 + 10, false, false, false, 41015},                       // F11
        {VK_F1 + 11, false, false, false, kCmdSaveScreenshot},          // F12
        {VK_F1 + 11, false, true, false, kCmdSaveAndUploadScreenshot},  // Ctrl+F12
        {VK_RETURN, false, false, true, kCmdSwitchScreenMode},          // Alt+Enter
        {VK_F1 + 3, false, false, true, kCmdExit},                      // Alt+F4
        {'I', true, false, false, 41016},                               // Shift+I
    };
    return table;
}

std::string InstanceLockPath() {
    return platform::user_config_folder() + "/VelmarchWorks/orbelle_4_trial/instance.lock";
}

void* CreateMainWindow() {
    if (!platform::window::acquire_instance(InstanceLockPath()))
        return nullptr;  // another copy runs: it keeps the window
    // The main menu is made once and kept for the whole run.
    if (!Shell.MainMenu)
        Shell.MainMenu = LoadMainMenu();
    // The windowed frame of a client of the screen size at the primary
    // monitor's density, centred on the primary screen or at the stored
    // position kept inside the primary monitor.
    RECT frame{0, 0, Shell.ScreenWidth, Shell.ScreenHeight};
    const std::uint32_t dpi = GetMonitorDpi(platform::monitor_handle(0), nullptr).x;
    const D3DPRESENT_PARAMETERS* present =
        g_D3DApplication ? &g_D3DApplication->present_parameters : nullptr;
    const bool windowed = !present || present->Windowed != 0;
    // A windowed main window shows the menu as its menu bar.
    const bool has_menu = windowed && Shell.MainMenu != nullptr;
    AdjustWindowRectForDpi(&frame, kWindowedStyle, has_menu, kWindowedExStyle, dpi);
    const std::int32_t width = frame.right - frame.left;
    const std::int32_t height = frame.bottom - frame.top;
    const platform::window::size screen = platform::window::primary_screen_size();
    std::int32_t left = (screen.width - width) / 2;
    std::int32_t top = (screen.height - height) / 2;
    const RECT primary = PrimaryMonitorRect();
    if (RECT stored{}; ReadStoredWindowRect(&stored)) {
        const RECT kept = ClampToMonitor(stored.left, stored.top, width, height, primary);
        left = kept.left;
        top = kept.top;
    }

    platform::window::create_params params;
    params.width = Shell.ScreenWidth;
    params.height = Shell.ScreenHeight;
    params.x = std::max(0, left);
    params.y = std::max(0, top);
    // Only the OpenGL back end draws into the window (a test's recorder does
    // not).
    params.drawable = &gfx::CurrentEntryPoints() == &gfx::OpenGlEntryPoints();
    std::string error;
    void* window = platform::window::create_window(params, MainWndProc, &error);

    Shell.WindowedFlag = windowed ? 1 : 0;
    Shell.MonitorRect = Shell.WindowedFlag ? primary : AdapterMonitorRect();
    if (!window) {
        LogPrintfW(u"%s: %s", u"CreateMainWindow", error);
        platform::window::release_instance();
        return nullptr;
    }
    if (has_menu)
        platform::window::set_menu(window, Shell.MainMenu.get(), dpi);
    // The frame is the window system's: now that the window exists, its
    // outer top-left goes where it was meant to be.
    const RECT outer = platform::window::window_rect(window);
    const platform::window::point client = platform::window::client_to_screen(window, {0, 0});
    platform::window::move_window(window, left + (client.x - outer.left),
                                  top + (client.y - outer.top));
    platform::window::show_window(window, SW_SHOW);
    platform::window::set_system_cursor(platform::window::system_cursor::none);
    if (g_D3DApplication)
        g_D3DApplication->present_parameters.hDeviceWindow = window;
    return window;
}

void DestroyMainWindow() {
    if (Shell.MainWindow) {
        // Shut-down: the message loop has ended (or never ran), so the
        // window's end posts no quit message for a loop to come.
        Shell.WindowGone = true;
        platform::window::destroy_window(Shell.MainWindow);
        Shell.MainWindow = nullptr;
        // The device layer forgets it too: a device made later (a test's
        // next shell) never draws into a window that is gone.
        D3DApp::SetMainWindow(nullptr);
    }
    platform::window::release_instance();
}
