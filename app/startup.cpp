// Program start-up, in the order the rest of the program relies on, and the
// common shut-down path.

#include "app/startup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/cursor.h"
#include "app/display_settings.h"
#include "app/frame.h"
#include "app/frame_overlay.h"
#include "app/main_window.h"
#include "app/pad_settings.h"
#include "app/screen_mode.h"
#include "app/screen_size.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/window_menu_draw.h"
#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "base/hook_tables.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "base/ports.h"
#include "base/store/registry.h"
#include "base/store/save_file.h"
#include "base/system/system_report.h"
#include "base/text/font_descriptions.h"
#include "base/text/localized_text.h"
#include "base/text/product_info.h"
#include "base/work_buffer.h"
#include "device/common/game_view.h"
#include "device/common/shell_values.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "device/model/d3d_mesh.h"
#include "device/sound/direct_sound.h"
#include "device/sound/music_player.h"
#include "device/text/d3d_font.h"
#include "platform/input_pads.h"
#include "platform/path.h"
#include "platform/window.h"

namespace {

constexpr const char16_t* kMainSection = u"main";

// The interface font: the monospace description with height 25 at program
// start, the localisation's interface description once the device exists.
FontSpec InterfaceFontRecord{};

const char16_t* SystemText(std::uint32_t id) {
    const char16_t* text = LocalizedTextTable::get(TextTable::system, id);
    return text ? text : u"";
}

bool StoredDword(const char16_t* name, std::int32_t* value) {
    std::uint32_t size = 0;
    return RegReadValue(kMainSection, name, value, sizeof(*value), &size) && size == sizeof(*value);
}

// The safe start after an unclean exit, offered before anything else is
// set up. False when the program ends at once.
bool OfferSafeStart() {
    std::int32_t quit = 0;
    if (!StoredDword(u"SafetyQuit", &quit) || quit == 0)
        return true;
    std::int32_t pause = 0;
    if (StoredDword(u"SafetyPause", &pause) && pause != 0) {
        Settings.PauseInactive = 1;
        RegWriteDword(1, kMainSection, u"PauseInactive");
    }
    const auto& safe_start = ShellHooks().dialogs.safe_start;
    if (!safe_start) {
        LogPrintfWQueued(u"The safe-start notice is not available; starting normally.");
        return true;
    }
    return safe_start() != 2;
}

// The message for a start without data: one log line per line of it, then
// the message box (its text on stderr when headless).
void ReportMissingData(const std::u16string& message) {
    std::size_t begin = 0;
    bool first = true;
    while (begin <= message.size()) {
        const std::size_t end = std::min(message.find(u'\n', begin), message.size());
        const std::u16string_view line(message.data() + begin, end - begin);
        LogPrintfW(first ? u"error: %s" : u"%s", line);
        first = false;
        begin = end + 1;
    }
    platform::window::message_box(nullptr, message, u"orbelle_4", MB_ICONERROR);
}

// The log file starts empty for each run.
void EmptyLogFile() {
    const char16_t* path = GetLogFilePath();
    if (!path || !*path)
        return;
    // The user's folder for the game may not exist yet on a first run.
    const std::filesystem::path file(platform::to_native(path));
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream truncate(file, std::ios::binary | std::ios::trunc);
}

// The temporaries that saves cut short by a crash left in the save and
// settings folders.
void RemoveStaleTemporaries() {
    std::u16string save = CreateWriteFileName(GetWriteKindTable(), 1, 0);
    const std::size_t cut = save.find_last_of(u'\\');
    save.resize(cut == std::u16string::npos ? 0 : cut);
    for (const std::u16string& folder : {save, RegStoreFolder()}) {
        if (!folder.empty())
            RemoveStaleSaveTemporaries(folder);
    }
}

// The input devices and the "[Input]" section, once the window exists (the
// devices are tied to it).
void StartInput(void* window) {
    LogPrintfW(u"\r\n[Input]");
    DIApplication::Initialize(window);
    DIApplication::SetMouseDevice();
    DIApplication::SetKeyboardDevice();
    if (ReadPadSettings().enabled) {
        const PadIdentity chosen = ReadPadIdentity(ReadPadState());
        HRESULT hr = S_FALSE;
        if (chosen.kind == PadIdentityKind::xinput) {
            hr = DIApplication::SetPadDevice(nullptr, chosen.xinput_user);
        } else if (chosen.kind == PadIdentityKind::device) {
            platform::input::device_guid guid;
            guid.bytes = chosen.identity;
            hr = DIApplication::SetPadDevice(&guid, 0);
        } else {
            // The automatic choice: the first pad with the standard
            // controller layout or else the first attached game controller;
            // failing that, standard-layout pad 0.
            hr = DIApplication::SetPadDevice(nullptr, 4);
            if (FAILED(hr) || hr == S_FALSE)
                hr = DIApplication::SetPadDevice(nullptr, 0);
        }
        Shell.PadAvailable = SUCCEEDED(hr);
    }
    ReportInputDevices();
    LogPrintfW(u"");
}

// The headless run: counts the loop's frames, saves the last one and closes
// the window.
void InstallFrameLimit(LaunchOptions options) {
    if (options.frame_limit == 0)
        return;
    if (options.screenshot.empty() && platform::window::headless()) {
        // A run without a display still leaves a picture of what it drew.
        options.screenshot = platform::to_native(GetWriteRootFolder(1) + u"ss\\headless.png");
    }
    auto count = std::make_shared<std::uint32_t>(0);
    ShellHooks().frame.after_frame.Add([count, options]() {
        if (++*count != options.frame_limit)
            return;
        if (!options.screenshot.empty())
            SaveBackBufferPng(options.screenshot);
        platform::window::post_message(Shell.MainWindow, kMsgCloseNow, 0, 0);
    });
}

bool font_callback_added = false;

// Shut-down, common path: also the target of every failure after the
// safe-start notice.
void ShutDown() {
    ScriptHostHooks& script = ShellHooks().script;
    script.shutdown_scenario();
    script.shutdown_script_engine();
    Shell.Quitting = true;
    ReleaseCursor();
    ReleaseFrameOverlay();
    ReleaseMenuFont();
    DestroyAllFonts();
    if (font_callback_added) {
        D3D_RemoveDeviceCallback(RestoreFontTextures, nullptr);
        font_callback_added = false;
    }
    GDIPLUS::Shutdown();
    DIApplication::Shutdown();
    delete g_D3DApplication;
    // The device is gone, so the window it drew into may go now; sound
    // comes last.
    DestroyMainWindow();
    DestroyMusicWindow();
    if (DirectSound* sound = g_DirectSound) {
        sound->Shutdown();
        delete sound;
        g_DirectSound = nullptr;
    }
    ShellHooks().frame.after_frame.Clear();
    platform::window::stop();
}

// Everything after the safe start and the log, in order: archives, the
// system report, settings and language, the window, sound, the device,
// input, fonts, then the entry script. False when start-up failed and
// shut-down follows.
bool StartUp() {
    MountPakArchives(CreateFileName(GetReadKindTable(), 0, u"*.pak"));
    // The video layer tells the desktop and its modes for the screen size.
    std::string video_error;
    const bool video_started = platform::window::start(&video_error);
    const ScreenSize* chosen = ChooseScreenSize();
    Shell.ScreenWidth = chosen->width;
    Shell.ScreenHeight = chosen->height;
    Shell.MonitorRect = PrimaryMonitorRect();
    if (video_started)
        platform::window::stop();
    GetSystemInformation();
    WriteLogHeader();
    LogAbsentPorts();
    LogEmptyHookSlots();
    ShellHooks().dialogs.log_startup_report();
    RemoveStaleTemporaries();

    std::int32_t d3d9on12 = 0;
    StoredDword(u"D3D9On12", &d3d9on12);
    if (!Shell.D3D9On12Available)
        d3d9on12 = 0;
    if (!D3D_CreateDirect3D(d3d9on12 != 0))
        return false;

    LoadStartupSettings(Shell.D3D9On12Available);
    if (!SettleLanguage())
        return false;
    LoadCursorTable();
    if (!SettleNetworkConsent())
        return false;

    StartupDialogHooks& dialogs = ShellHooks().dialogs;
    int configured = -1;
    if (dialogs.startup_configuration) {
        configured = dialogs.startup_configuration();
    } else {
        LogPrintfW(
            u"The start-up configuration dialog is not available; using the stored "
            u"settings.");
    }
    if (configured == 2)
        return false;
    // A dialog that did not open did not load the display settings, which
    // give the device its present parameters: start-up does it instead.
    if (configured == -1) {
        // The desktop's modes are read from the window system.
        const bool started = platform::window::start(nullptr);
        LoadDisplaySettings();
        if (started)
            platform::window::stop();
    }

    Shell.InterfaceFontHeight = InterfaceFontHeightFor(Shell.ScreenWidth, Shell.ScreenHeight);
    dialogs.load_message_font();

    RegWriteDword(1, kMainSection, u"SafetyQuit");
    std::string error;
    if (!platform::window::start(&error)) {
        LogPrintfW(u"%s: %s", u"CreateMainWindow", error);
        return false;
    }
    Shell.MainWindow = CreateMainWindow();
    if (!Shell.MainWindow)
        return false;
    D3DApp::SetMainWindow(Shell.MainWindow);

    LogPrintfW(u"\r\n[DirectSound]");
    DirectSound::Initialize();
    CreateMusicWindow();

    LogPrintfW(u"\r\n[Direct3D]");
    std::int32_t shader_enable = 1;
    StoredDword(u"ShaderEnable", &shader_enable);
    D3D_ShaderEnableSetting = shader_enable;
    StoredDword(u"CharReduce", &Settings.CharReduce);
    StoredDword(u"FieldReduce", &Settings.FieldReduce);
    StoredDword(u"HWCursor", &Settings.HWCursor);
    if (FAILED(D3DApp::SetDevice(nullptr, D3DDEVTYPE_HAL))) {
        platform::window::message_box(Shell.MainWindow, SystemText(47), SystemText(235),
                                      MB_ICONERROR);
        return false;
    }
    gfx::Device* device = g_D3DApplication->device;
    if ((g_D3DApplication->caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) == 0) {
        Settings.MipMap = 0;
        MipMap = 0;
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);

    ComputeContentRect(Shell.ScreenWidth, Shell.ScreenHeight);
    Shell.ContentRectSet = true;
    GameViewRect = Shell.ContentRect;
    DisplayScale = static_cast<float>(Shell.ScreenScale);

    StartInput(Shell.MainWindow);

    if (!GDIPLUS::Initialize() || !g_D3DApplication || !g_D3DApplication->device)
        return false;
    if (!font_callback_added) {
        D3D_AddDeviceCallback(RestoreFontTextures, nullptr);
        font_callback_added = true;
    }
    SetInterfaceFont();
    LoadTextureFilterSettings();
    ShellHooks().frame.load_menu_frames();

    ScriptHostHooks& script = ShellHooks().script;
    script.init_script_variables();
    LoadVoiceSettings();
    if (script.start_entry_script) {
        script.start_entry_script("top");
    } else {
        LogPrintfW(u"No script host: the loop runs without a script.");
    }
    Shell.ScriptStarted = true;
    LoadMainAccelerators();
    return true;
}

}  // namespace

const FontSpec& GetInterfaceFontRecord() {
    return InterfaceFontRecord;
}

void SetInterfaceFont() {
    if (const FontSet* set = GetInterfaceFontSpec()) {
        InterfaceFontRecord = (*set)[1];
        InterfaceFontRecord.logfont.lfHeight = Shell.InterfaceFontHeight;
    }
    if (const auto& select = ShellHooks().frame.select_cursor)
        select(0);
}

bool SettleLanguage() {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    if (!info || info->languages.empty())
        return true;
    if (info->languages.size() == 1) {
        const std::uint16_t id = info->languages.front().langid;
        if (id != 0) {
            RegWriteDword(id, kMainSection, u"Language");
            Settings.Language = id;
        }
        return true;
    }
    std::int32_t stored = 0;
    if (StoredDword(u"Language", &stored) && stored >= 1 && stored <= 65535)
        return true;
    StartupDialogHooks& dialogs = ShellHooks().dialogs;
    if (!dialogs.choose_language) {
        LogPrintfW(u"The language dialog is not available; playing in %s.", info->caption);
        return true;
    }
    switch (dialogs.choose_language()) {
        case 1:
            if (dialogs.relaunch && dialogs.relaunch())
                return false;
            // Mend: a failed relaunch is logged as well as shown; the run
            // goes on in the old language.
            LogPrintfW(u"%s: %s", u"SettleLanguage", u"the program could not be started again");
            platform::window::message_box(nullptr, SystemText(245), GetProductInfo(),
                                          MB_ICONWARNING);
            return true;
        case 2:
            return false;
        default:
            return true;
    }
}

bool SettleNetworkConsent() {
    if (!RegValueExists(kMainSection, u"ConnectNetwork")) {
        const int answer = platform::window::message_box(nullptr, SystemText(112), SystemText(237),
                                                         MB_YESNO | MB_ICONINFORMATION);
        Settings.ConnectNetwork = answer == IDYES ? 1 : 0;
        RegWriteDword(static_cast<std::uint32_t>(Settings.ConnectNetwork), kMainSection,
                      u"ConnectNetwork");
    }
    if (!RegValueExists(kMainSection, u"AutoUpdate")) {
        Settings.AutoUpdate = Settings.ConnectNetwork;
        RegWriteDword(static_cast<std::uint32_t>(Settings.AutoUpdate), kMainSection, u"AutoUpdate");
    }
    if (Settings.ConnectNetwork != 0 && Settings.AutoUpdate != 0) {
        const auto& check = ShellHooks().dialogs.check_update;
        if (check && check())
            return false;
    }
    return true;
}

void InstallShellFrameHooks() {
    FrameHooks& frame = ShellHooks().frame;
    frame.set_screen_mode.Set(SetScreenMode);
    frame.select_cursor.Set(SetCursorShape);
    frame.update_cursor.Add([](double step) {
        UpdateCursor(step);
        CursorAutoMove(step);
    });
    frame.draw_cursor.Add(DrawSoftwareCursor);
    frame.draw_frame_overlay.Add(DrawFrameOverlay);
    ShellHooks().window.update_present_parameters.Set(UpdatePresentParameters);
}

int RunApplication(const LaunchOptions& options) {
    // COM and the 9-on-12 probe have nothing to do on this system.
    Shell.D3D9On12Available = false;
    InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
    if (!options.no_data_message.empty()) {
        // Without data there is no game: a black window that only logs a
        // missing script would leave the person guessing.
        EmptyLogFile();
        ReportMissingData(options.no_data_message);
        return 1;
    }
    if (!OfferSafeStart())
        return 0;
    EmptyLogFile();
    InterfaceFontRecord = (*GetMonospaceFontSpec())[0];
    InterfaceFontRecord.logfont.lfHeight = 25;

    InstallFrameLimit(options);
    InstallShellFrameHooks();
    if (StartUp()) {
        RunMessageLoop();
        RefreshWorkStringBuffer();
        RegWriteDword(0, kMainSection, u"SafetyQuit");
    }
    ShutDown();
    return 0;
}
