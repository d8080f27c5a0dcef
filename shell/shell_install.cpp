#include "shell/shell_install.h"

#include <algorithm>
#include <memory>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/text_input.h"
#include "base/clock.h"
#include "base/ports.h"
#include "base/system/dpi.h"
#include "base/text/font_descriptions.h"
#include "base/text/product_info.h"
#include "base/work_buffer.h"
#include "device/dialog/dialog_backends.h"
#include "device/gfx/d3d_application.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/shell_dialog_port.h"
#include "shell/text_input_window.h"

namespace shell {

namespace {

// Over the device once it exists; before it, in a window of their own
// sized to the first dialog; without a window system, nowhere (the dialogs
// still run, and answer by default).
std::unique_ptr<platform::dialog::backend> MakeBackend(
    const platform::dialog::dialog_template& first) {
    if (g_D3DApplication && g_D3DApplication->device) {
        return std::make_unique<gfx::DialogOverlayBackend>(
            g_D3DApplication->device, Shell.MainWindow, [](platform::dialog::point client) {
                const POINT p = ClientToBackBuffer(POINT{client.x, client.y});
                return platform::dialog::point{p.x, p.y};
            });
    }
    const platform::dialog::font_ptr font = ProgramTemplateFont(first.font_points);
    const int bx = font ? font->average_width() : 6;
    const int by = font ? font->height() : 14;
    const int width = first.units.width() * bx / 4 + 48;
    const int height = first.units.height() * by / 8 + by + 64;
    auto window = std::make_unique<gfx::DialogWindowBackend>(
        GetProductInfo(), platform::dialog::size{std::max(width, 320), std::max(height, 200)});
    if (window->ok())
        return window;
    return std::make_unique<platform::dialog::headless_backend>();
}

DialogShellConfig ProgramConfig() {
    DialogShellConfig config;
    config.settings = &Settings;
    config.clock = GetHighResolutionTime;
    config.refresh_work_buffers = RefreshWorkStringBuffer;
    config.dpi_scale = [] { return GetWindowDpiScale(Shell.MainWindow).x; };
    config.main_window = [] { return Shell.MainWindow; };
    config.template_font = ProgramTemplateFont;
    config.make_backend = MakeBackend;
    return config;
}

}  // namespace

platform::dialog::font_ptr ProgramTemplateFont(float points) {
    FontSpec description = *GetDialogFontSpec();
    description.logfont.lfHeight = -platform::dialog::points_to_pixels(points);
    return MakeDialogFontOf(description);
}

DialogShell& ProcessDialogShell() {
    static DialogShell shell(ProgramConfig());
    return shell;
}

void InstallShellDialogs() {
    DialogShell& shell = ProcessDialogShell();
    static ShellDialogsPort port(shell);
    InstallPort<ShellDialogPort>(&port);
    ShellHooks().window.text_input_dialog.Set(
        [&shell](void* owner, TextInputDialog& dialog) {
            return RunTextInputDialog(shell, owner, dialog);
        });
}

}  // namespace shell
