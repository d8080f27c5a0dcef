#include "app/main_window.h"

#include <algorithm>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/store/registry.h"
#include "base/text/product_info.h"
#include "device/gfx/backend.h"
#include "device/gfx/gl_backend.h"
#include "device/input/input_devices.h"
#include "platform/path.h"
#include "platform/win32_input.h"

namespace {

bool CloseMainWindow(void* window) {
    // Win32 destroys the window here; ours stays (hidden) until the device
    // that draws into it is gone, and the loop ends at once.
    platform::window::show_window(window, SW_HIDE);
    Shell.Quitting = true;
    platform::window::post_quit_message(0);
    return true;
}

}  // namespace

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

std::intptr_t MainWndProc(void* window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam) {
    if (g_DIApplication && DIApplication::HandleMessage(window, message, wparam, lparam) != 0)
        return 0;
    if (message != WM_CREATE && message != WM_DESTROY) {
        if (CProcess* top = CProcess::Top();
            top && top->HandleMessage(window, message, wparam, lparam) == 0) {
            return 0;
        }
    }
    switch (message) {
        case WM_CREATE:
            platform::window::set_title(window, GetProductInfo());
            return 0;
        case WM_CLOSE:
        case kMsgCloseNow:
            CloseMainWindow(window);
            return 0;
        case WM_COMMAND:
            if ((wparam & 0xFFFF) == kCmdExit)
                platform::window::post_message(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_DESTROY:
            Shell.Quitting = true;
            return 0;
        default:
            return 0;
    }
}

std::string InstanceLockPath() {
    return platform::user_config_folder() + "/VelmarchWorks/orbelle_4_trial/instance.lock";
}

void* CreateMainWindow() {
    if (!platform::window::acquire_instance(InstanceLockPath()))
        return nullptr;  // another copy runs: it keeps the window
    platform::window::create_params params;
    params.width = Shell.ScreenWidth;
    params.height = Shell.ScreenHeight;
    // Only the OpenGL back end draws into the window (a test's recorder does
    // not).
    params.drawable = &gfx::CurrentEntryPoints() == &gfx::OpenGlEntryPoints();
    // A stored position wins over the centre, kept on the primary screen.
    RECT stored{};
    std::uint32_t size = 0;
    if (RegReadValue(u"main", u"WindowRect", &stored, sizeof(stored), &size) &&
        size == sizeof(stored)) {
        const platform::window::size screen = platform::window::primary_screen_size();
        params.x = std::max(0, std::min(stored.left, screen.width - params.width));
        params.y = std::max(0, std::min(stored.top, screen.height - params.height));
    }
    std::string error;
    void* window = platform::window::create_window(params, MainWndProc, &error);
    if (!window) {
        platform::window::release_instance();
        return nullptr;
    }
    platform::window::show_window(window, SW_SHOW);
    return window;
}

void DestroyMainWindow() {
    if (Shell.MainWindow) {
        platform::window::destroy_window(Shell.MainWindow);
        Shell.MainWindow = nullptr;
    }
    platform::window::release_instance();
}
