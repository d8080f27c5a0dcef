/*
 * Builds the process-wide dialog objects and connects them to the program's ports and hook slots.
 * InstallShellDialogs does the wiring; the configuration functions above it supply callbacks that
 * read the program's settings, main window, device and music window when they are called, not when
 * they are installed. The Process functions create their object on first use and return the same
 * one from then on. Installed ports and hooks refer to these objects after InstallShellDialogs
 * returns, so everything they point to has static lifetime.
 */
#include "shell/shell_install.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "app/cursor.h"
#include "app/dialog_box.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/text_input.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/ports.h"
#include "base/system/dpi.h"
#include "base/text/font_descriptions.h"
#include "base/text/product_info.h"
#include "base/work_buffer.h"
#include "device/dialog/dialog_backends.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/sound/ds_sound.h"
#include "device/sound/music_player.h"
#include "gamedata/common/script_variables.h"
#include "platform/display.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/disguise.h"
#include "shell/disguise_memo.h"
#include "shell/disguise_port.h"
#include "shell/language_dialog.h"
#include "shell/message_page.h"
#include "shell/other_page.h"
#include "shell/safe_start.h"
#include "shell/shell_dialog_port.h"
#include "shell/sound_pages.h"
#include "shell/startup_dialog.h"
#include "shell/text_input_window.h"
#include "shell/update_check.h"
#include "shell/update_check_port.h"
#include "shell/variable_dialog.h"

namespace shell {

namespace {

// Over the device once it exists; before it, in a window of their own
// sized to the first dialog; without a window system, nowhere (the dialogs
// still run, and answer by default).
std::unique_ptr<platform::dialog::backend> MakeBackend(
    const platform::dialog::dialog_template& first) {
    // Checked on each call, so a backend made before the device exists gets a window and a later
    // one gets the overlay.
    if (g_D3DApplication && g_D3DApplication->device) {
        auto overlay = std::make_unique<gfx::DialogOverlayBackend>(
            g_D3DApplication->device, Shell.MainWindow, [](platform::dialog::point client) {
                // Dialogs work in back buffer coordinates, while the point comes in client
                // coordinates; the two differ when the picture is scaled.
                const POINT p = ClientToBackBuffer(POINT{client.x, client.y});
                return platform::dialog::point{p.x, p.y};
            });
        // A frame the game draws while a dialog is open (a setting that
        // shows at once) lies under the dialogs.
        overlay->FollowFrames([] { return Shell.Frame.draw_count; });
        return overlay;
    }
    // Dialog units become pixels as a quarter of the average character width and an eighth of the
    // character height. Without a font, 6 and 14 stand in: a dialog of 361 by 152 units gives 361
    // * 6 / 4 = 541 plus 48, so 589 wide, and 152 * 14 / 8 = 266 plus 14 and 64, so 344 high.
    const platform::dialog::font_ptr font = ProgramTemplateFont(first.font_points);
    const int bx = font ? font->average_width() : 6;
    const int by = font ? font->height() : 14;
    const int width = first.units.width() * bx / 4 + 48;
    const int height = first.units.height() * by / 8 + by + 64;
    // The window is at least 320 by 200, however small the first dialog is.
    auto window = std::make_unique<gfx::DialogWindowBackend>(
        GetProductInfo(), platform::dialog::size{std::max(width, 320), std::max(height, 200)});
    if (window->ok())
        return window;
    // Reached when the window could not be made; callers still get a backend, never null.
    return std::make_unique<platform::dialog::headless_backend>();
}

DialogShellConfig ProgramConfig() {
    DialogShellConfig config;
    // Held by pointer, so later changes to the settings are seen.
    config.settings = &Settings;
    config.clock = GetHighResolutionTime;
    config.refresh_work_buffers = RefreshWorkStringBuffer;
    // The main window is looked up at each call because it may not exist yet when the
    // configuration is made.
    config.dpi_scale = [] { return GetWindowDpiScale(Shell.MainWindow).x; };
    config.main_window = [] { return Shell.MainWindow; };
    config.template_font = ProgramTemplateFont;
    config.make_backend = MakeBackend;
    return config;
}

// The variable list's window: a window of its own at the lower right of
// the display's usable bounds, over the script variables.
VariableDialogConfig ProgramVariableDialogConfig() {
    VariableDialogConfig config;
    config.template_font = ProgramTemplateFont;
    config.dpi_scale = [] { return GetWindowDpiScale(Shell.MainWindow).x; };
    config.make_window =
        [](const std::u16string& title, platform::dialog::size size, platform::dialog::point at,
           std::function<std::intptr_t(void*, std::uint32_t, std::uintptr_t, std::intptr_t)>
               procedure) -> std::unique_ptr<platform::dialog::backend> {
        gfx::DialogWindowOptions options;
        // A position left of or above the origin is moved to it: (-20, 30) becomes (0, 30).
        options.x = std::max(0, at.x);
        options.y = std::max(0, at.y);
        options.resizable = true;
        // An owned window: never behind the game's.
        options.on_top = true;
        // The options are moved into the window on the next line, so the procedure must be set
        // before that.
        options.procedure = std::move(procedure);
        auto window = std::make_unique<gfx::DialogWindowBackend>(title, size, std::move(options));
        // Failure is reported as null here; there is no headless fallback as in MakeBackend.
        if (!window->ok())
            return nullptr;
        return window;
    };
    config.work_area = [] {
        // Display 0 is asked each time; without an answer a 1280 by 720 area at the origin is
        // assumed.
        const auto area = platform::display_usable_bounds(0);
        if (!area)
            return platform::dialog::rect{0, 0, 1280, 720};
        return platform::dialog::rect{area->left, area->top, area->right, area->bottom};
    };
    config.activate_main_window = [](platform::dialog::backend& window) {
        // Only a window of its own can be shown without focus; for another kind of backend this
        // does nothing.
        if (auto* own = dynamic_cast<gfx::DialogWindowBackend*>(&window))
            own->ShowWithoutFocus(Shell.MainWindow);
    };
    config.value_of = [](const std::string& name) { return GetScriptVar(name); };
    return config;
}

// The notice before the device: the window system runs for it alone.
int OfferSafeStartNotice(DialogShell& shell) {
    // The window system must be started before the notice and stopped after it. If the start
    // fails, the reason is logged and -1 returned without showing anything, so there is nothing to
    // stop.
    std::string error;
    if (!platform::window::start(&error)) {
        LogPrintfWQueued(u"%s: %s", u"SafeStartDlgProc", error);
        return -1;
    }
    const std::intptr_t result = RunSafeStart(shell);
    platform::window::stop();
    return static_cast<int>(result);
}

// The disguises over the program's window, sound layer and settings.
DisguiseEnv ProgramDisguiseEnv() {
    DisguiseEnv env;
    env.dialogs = &ProcessDialogShell();
    env.main_window = [] { return Shell.MainWindow; };
    env.windowed = [] { return Shell.WindowedFlag != 0; };
    env.setting = [](const char* name) {
        // Two settings are known here: any name other than "WindowDisguiseType" yields the full
        // screen type.
        return std::string_view(name) == "WindowDisguiseType" ? Settings.WindowDisguiseType
                                                              : Settings.FullScreenDisguiseType;
    };
    env.attenuation_cap = [] { return DSSound::AttenuationCap(); };
    env.set_attenuation_cap = [](std::int32_t cap) { DSSound::SetAttenuationCap(cap); };
    // The music window can be absent. Reading the ceiling then gives 10000, and the setters below
    // do nothing.
    env.music_ceiling = [] {
        const MusicWindow* music = GetMusicWindow();
        return music ? music->LevelCap() : 10000;
    };
    env.set_music_ceiling = [](std::int32_t ceiling) {
        if (MusicWindow* music = GetMusicWindow())
            music->SetLevelCap(ceiling);
    };
    env.music_volume = [] { return GetMasteredMusicVolume(); };
    env.music_set_volume = [](std::int32_t level) {
        if (MusicWindow* music = GetMusicWindow())
            music->Send(MUSIC_SET_VOLUME, static_cast<WPARAM>(level), 0);
    };
    env.music_pause = [](std::int32_t flag) {
        if (MusicWindow* music = GetMusicWindow())
            music->Send(MUSIC_PAUSE, static_cast<WPARAM>(flag), 0);
    };
    env.enable_dialog_box = [](bool enable) {
        return static_cast<std::int32_t>(EnableDialogBox(enable));
    };
    env.product_title = [] { return std::u16string(GetProductInfo()); };
    env.window_title = [](void* window) { return platform::window::title(window); };
    env.set_window_title = [](void* window, const std::u16string& title) {
        platform::window::set_title(window, title);
    };
    // The window system keeps no class icons: the id is the record.
    env.swap_main_icon = [](std::int32_t icon) {
        // Returns the icon that was set before, so the caller can put it back. The first call
        // returns kGameIcon, and a second call returns the id given to the first.
        static std::int32_t current = kGameIcon;
        return std::exchange(current, icon);
    };
    env.system_yes_no = [](void* owner, const std::u16string& text, const std::u16string& caption) {
        // The second button, No, is the default, so a stray Enter doesn't confirm.
        return platform::window::message_box(owner, text, caption, MB_YESNO | MB_DEFBUTTON2);
    };
    // The window system has no window menu: nothing to grey.
    env.system_menu_move = [](bool) {};
    env.activate_main_window = [] { platform::window::set_foreground_window(Shell.MainWindow); };
    env.memo_path = MemoPath;
    return env;
}

}  // namespace

DisguiseHost& ProcessDisguise() {
    // ProgramDisguiseEnv calls ProcessDialogShell, so the shell is complete before the host and is
    // destroyed after it.
    static DisguiseHost host(ProgramDisguiseEnv());
    return host;
}

platform::dialog::font_ptr ProgramTemplateFont(float points) {
    // Works on a copy, so the language's shared font description keeps its own height.
    FontSpec description = *GetDialogFontSpec();
    // A negative lfHeight asks for the character height rather than the cell height, which is what
    // a point size measures.
    description.logfont.lfHeight = -platform::dialog::points_to_pixels(points);
    return MakeDialogFontOf(description);
}

DialogShell& ProcessDialogShell() {
    static DialogShell shell(ProgramConfig());
    return shell;
}

const OnlineDialogsConfig& ProgramOnlineDialogs() {
    static const OnlineDialogsConfig config = DefaultOnlineDialogs();
    return config;
}

UpdateChecker& ProcessUpdateChecker() {
    // Both arguments are finished before the checker is, so at exit the checker is destroyed
    // first.
    static UpdateChecker checker(ProcessDialogShell(), ProgramOnlineDialogs());
    return checker;
}

void InstallShellDialogs() {
    DialogShell& shell = ProcessDialogShell();
    // Static because the port is installed by address and used long after this function returns.
    static ShellDialogsPort port(shell, ProgramOnlineDialogs());
    InstallPort<ShellDialogPort>(&port);
    // `shell` is a reference to the process's static object, so capturing it by reference stays
    // valid after the return. The other hooks below rely on the same.
    ShellHooks().window.text_input_dialog.Set([&shell](void* owner, TextInputDialog& dialog) {
        return RunTextInputDialog(shell, owner, dialog);
    });
    // The settings sheet's "Sound" and "Voice" pages over the program's
    // settings and levels.
    static SoundPages sound_pages(shell, ProgramSoundSources());
    // The index is the page's place in the array: 0 sound, 1 message, 2 voice, 3 other settings.
    // Each entry pairs the template number with a maker, which runs anew for each page window.
    // `sound_pages` is static and so needs no capture; it keeps the volume state between windows.
    shell.pages()[0] = {143, [] { return sound_pages.MakeVolumePage(); }};
    shell.pages()[2] = {148, [] { return sound_pages.MakeVoicePage(); }};
    // The "Message" and "Other Settings" pages over the program's settings,
    // scenario, cursor and device.
    shell.pages()[1] = {137, [&shell] { return MakeMessagePage(shell, ProgramMessageSources()); }};
    shell.pages()[3] = {133, [&shell] { return MakeOtherPage(shell, ProgramOtherSources()); }};
    ShellHooks().dialogs.safe_start.Set([&shell] { return OfferSafeStartNotice(shell); });
    ShellHooks().dialogs.choose_language.Set(
        [&shell] { return static_cast<int>(ShowLanguageDialog(shell, nullptr, true)); });
    ShellHooks().dialogs.relaunch.Set([] { return RelaunchProgram(); });
    ShellHooks().dialogs.startup_configuration.Set(
        [&shell] { return RunStartupConfiguration(shell); });
    // Start-up's check: no owner.
    ShellHooks().dialogs.check_update.Set(
        [] { return ProcessUpdateChecker().CheckForUpdate(nullptr); });
    // The start-up settings page's check: the page owns its questions.
    struct PageUpdateCheck final : UpdateCheckPort {
        bool check(void* owner) override { return ProcessUpdateChecker().CheckForUpdate(owner); }
    };
    static PageUpdateCheck page_check;
    InstallPort<UpdateCheckPort>(&page_check);
    static DisguiseWindowPort disguise(ProcessDisguise());
    InstallPort<DisguisePort>(&disguise);
    ShellHooks().frame.disguise_up.Set([] { return ProcessDisguise().current() != nullptr; });
    ShellHooks().frame.disguise_after_draw.Set([] { return ProcessDisguise().AfterDraw(); });
    ShellHooks().window.disguise_window_resized.Set([] {
        // There may be no disguise up when the window is resized.
        if (TDISGUISE* up = ProcessDisguise().current())
            up->OnWindowResized();
    });
    // Clears the colour target only, leaving depth and stencil alone; without a device there is
    // nothing to clear.
    ProcessDisguise().clear_target() = [](std::uint32_t argb) {
        if (g_D3DApplication && g_D3DApplication->device)
            g_D3DApplication->device->Clear(0, nullptr, D3DCLEAR_TARGET, argb, 1.0f, 0);
    };
    // Static, since both the port and the shutdown hook refer to it later.
    static VariableDialog variables(ProgramVariableDialogConfig());
    InstallPort<DialogPort>(&variables);
    // Its window goes before the window system stops.
    ShellHooks().script.shutdown_scenario.Add([] { variables.Close(); });
}

}  // namespace shell
