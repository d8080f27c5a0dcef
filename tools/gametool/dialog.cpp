// gametool dialog: one of the program's dialog templates shown on its own,
// with its procedure where the shell has one (128 the About box, 130 the
// screen-mode notice, 131 the settings sheet, 134 the safe-start notice, 136
// the text input, 144 the start-up dialog at its tab over sample displays,
// 146 the start-up settings page in a frame of its own over sample
// displays, 235 the language choice; 147, the update download, at a chosen
// progress): its windows listed, or drawn into a picture.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/display_settings.h"
#include "app/settings.h"
#include "app/text_input.h"
#include "base/system/system_report.h"
#include "command.h"
#include "device/dialog/dialog_backends.h"
#include "platform/dialog/dialog_dump.h"
#include "platform/dialog/dialog_system.h"
#include "platform/format.h"
#include "platform/png_writer.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "shell/about_box.h"
#include "shell/dialog_shell.h"
#include "shell/dialog_utilities.h"
#include "shell/display_controls.h"
#include "shell/language_dialog.h"
#include "shell/message_page.h"
#include "shell/options_sheet.h"
#include "shell/other_page.h"
#include "shell/safe_start.h"
#include "shell/screen_mode_notice.h"
#include "shell/shell_install.h"
#include "shell/sound_pages.h"
#include "shell/startup_dialog.h"
#include "shell/startup_settings_page.h"
#include "shell/system_page.h"
#include "shell/text_input_window.h"
#include "shell/update_check.h"
#include "shell/web_rendition.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Makes one dialog template of the program without the game, over default settings and sample
// sources, and lists its windows, draws it into a picture, or both. The backend is headless unless
// a shot is wanted; then a real window is opened and its pixels are read back. After the options
// are checked, a dialog shell is set up, the dialog's number picks its procedure and any extra
// set-up, and the dialog is created, driven by messages into the wanted state, presented, written
// out and destroyed. Everything the dialog points to is a local declared before it and outlives
// it; the window system stops last.
int dialog_show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The topic is built on first use, and the show function fetches its usage message from here.
const topic_t& dialog_topic() {
    static const topic_t topic{
        "dialog",
        "the program's dialog templates (128 the About box, 129 the variable list, 130 the "
        "screen-mode notice, 131 the settings sheet, 134 the safe-start notice, 136 the text "
        "input, 142 the screenshot upload, 144 the start-up dialog, 146 the start-up settings "
        "page, 147 the update "
        "download, 235 the language choice as on the first run)",
        {{"show",
          "N [--tab I] [--mode M] [--progress P] [--sample] [--detail] [--full-screen] [--drop] "
          "[--no-back-voices] [--volume-window] [--dump] [--shot FILE.png] "
          "[--program-folder DIR]",
          "make dialog N as the program does, without the game (--tab: the settings sheet's tab "
          "0-4, the Message page with its preview a quarter of a second on, the Other Settings "
          "page over a sample machine, the sheet's values kept in a temporary store; or the "
          "start-up dialog's, 0 the notice page and 1 the settings page; --mode: the "
          "screen-mode notice's failed mode, 1 window, 0 full screen; "
          "--progress: the update download's per-mille 0-1000 of a 1.5 MB file, without "
          "a download; --sample: the System Information page shows a fixed sample machine, not "
          "this one; --detail: that page in its detailed view; 146 shows two sample displays and "
          "keeps its settings in a temporary store of its own: --full-screen checks its Full "
          "Screen box, --drop opens its resolution list; --no-back-voices: the Sound page "
          "as without \"backvoice.pak\", else as with it; --volume-window: the Voice page with "
          "its first character's volume window open); --dump lists its windows (id, "
          "kind, text, state, rectangle in pixels), --shot draws it into a PNG (the dialog and a "
          "margin of 8 pixels)",
          dialog_show}},
        "show"};
    return topic;
}

// The shot: the dialog's outer rectangle and 8 pixels around it.
bool WriteShot(const platform::image& frame, const platform::dialog::rect& dialog,
               const std::string& path, std::ostream& err) {
    // The margin is clipped at the frame's edges: a dialog from 100 to 400 is cut from 92 to 408,
    // one that starts at 5 is cut from 0.
    const int left = std::max(0, dialog.left - 8);
    const int top = std::max(0, dialog.top - 8);
    const int right = std::min(static_cast<int>(frame.width), dialog.right + 8);
    const int bottom = std::min(static_cast<int>(frame.height), dialog.bottom + 8);
    // An empty cut, as for a dialog wholly beyond the frame, is reported here, before its size is
    // cast to unsigned for the writer.
    if (right <= left || bottom <= top) {
        err << "gametool dialog: the dialog lies outside its window\n";
        return false;
    }
    std::vector<std::uint32_t> cut;
    // The width is widened before the multiplication, so the product is not formed in int.
    cut.reserve(static_cast<std::size_t>(right - left) * (bottom - top));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            cut.push_back(frame.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    }
    std::string why;
    if (!platform::write_png(path, static_cast<std::uint32_t>(right - left),
                             static_cast<std::uint32_t>(bottom - top), cut, false, &why)) {
        err << "gametool dialog: cannot write \"" << path << "\": " << why << "\n";
        return false;
    }
    return true;
}

// A fixed machine for the System Information page, so that its pictures
// are the same everywhere.
shell::SystemPageSources SampleMachine() {
    // Built once and kept for the whole program, because the system source hands out its address.
    static const SystemInformation info = [] {
        SystemInformation i{};
        const std::string cpu = "Sample Processor 8 Core @ 3.60GHz";
        // copy adds no terminator. The record starts zeroed and one element is held back, so the
        // name always ends in a zero.
        cpu.copy(i.processor_name, sizeof i.processor_name - 1);
        i.cpu_frequency = 360000;
        i.memory.total_phys = 16ull << 30;
        const std::u16string os = u"Sample Linux 12 (x86_64) Linux 6.1.0";
        os.copy(i.os_name, std::size(i.os_name) - 1);
        return i;
    }();
    shell::SystemPageSources sources;
    sources.system = [] { return &info; };
    sources.drives = [] {
        return std::vector<platform::drive_entry>{
            {"/", "/dev/sda1", platform::kDriveFixed | platform::kDriveRoot},
            {"/tmp", "tmpfs", platform::kDriveFixed | platform::kDriveTemporary}};
    };
    // Both drives report the same space, 120 GiB free of 500 GiB; only the root drive gets a
    // label.
    sources.drive_space = [](const platform::drive_entry& drive, platform::drive_space* space) {
        space->label = drive.mount_point == "/" ? u"system" : u"";
        space->free_bytes = 120ull << 30;
        space->total_bytes = 500ull << 30;
        return true;
    };
    sources.read_log = [] {
        return std::optional<std::u16string>(
            u"\r\n[Information]\r\nCPU Vendor:      SampleVendor\r\nCPU Frequency:   "
            u"3.60GHz\r\nOS:              Sample Linux 12\r\nMemory:          16.00GB\r\n");
    };
    // The version packs four 16-bit parts into 64 bits, highest first: this one is 23.1.4.1000,
    // the sound device below 2.30.5.0.
    sources.adapter = [] {
        return shell::DeviceVersion{u"Sample Graphics Adapter",
                                    23ull << 48 | 1ull << 32 | 4ull << 16 | 1000};
    };
    sources.sound_devices = [] {
        return std::vector<shell::DeviceVersion>{
            {u"Sample Sound Device", 2ull << 48 | 30ull << 32 | 5ull << 16}};
    };
    return sources;
}

// The "Message" page over this run's settings; the font chooser lists the
// installed families.
shell::MessagePageSources SampleMessageSources(ShellSettings& settings) {
    shell::MessagePageSources sources;
    // The page gets a pointer to the caller's settings, so they must outlive it.
    sources.settings = &settings;
    return sources;
}

// The "Other Settings" page over a sample machine: a window, a device with
// every filter up to anisotropy 16 and shaders, three cursors (the third
// settled at start-up) and 16 GiB of memory.
shell::OtherPageSources SampleOtherSources(ShellSettings& settings) {
    shell::OtherPageSources sources;
    sources.settings = &settings;
    sources.windowed = [] { return true; };
    sources.texture_caps = [] { return shell::TextureFilterCaps{0x07000700u, 16}; };
    sources.pixel_shaders = [] { return true; };
    sources.vertex_shaders = [] { return true; };
    sources.cursor_names = [] {
        return std::vector<std::u16string>{u"System", u"Classic", u"Standard"};
    };
    sources.startup_cursor_image = [] { return std::int32_t{2}; };
    // The shift is done in 64 bits; 16 GiB does not fit into an int.
    sources.total_memory = [] { return std::uint64_t{16} << 30; };
    return sources;
}

// Two sample displays for the start-up settings page, so that its pictures
// are the same everywhere: a 1920x1080 desktop and a 2560x1440 one.
class SampleDisplays final : public DisplayDevice {
public:
    std::uint32_t AdapterCount() override { return 2; }
    bool AdapterMode(std::uint32_t adapter, std::uint32_t format, std::uint32_t index,
                     DisplayMode* mode) override {
        // The last number of each mode is its adapter. Each list contains the mode that
        // DesktopMode reports for the same adapter, so keep the two in step when changing either.
        static const std::vector<DisplayMode> first = {
            {800, 600, 60, 22, 0},   {1024, 768, 60, 22, 0}, {1280, 720, 60, 22, 0},
            {1280, 1024, 60, 22, 0}, {1600, 900, 60, 22, 0}, {1920, 1080, 60, 22, 0},
            {1920, 1080, 144, 22, 0}};
        static const std::vector<DisplayMode> second = {
            {1280, 720, 60, 22, 1}, {2560, 1080, 60, 22, 1}, {2560, 1440, 60, 22, 1}};
        const std::vector<DisplayMode>& modes = adapter == 0 ? first : second;
        // An index past the list's end returns false and leaves the output untouched, so a caller
        // can count up from 0 until it fails. Adapters above 1 were pointed at the second list
        // just before and are refused here.
        if (format != 22 || adapter > 1 || index >= modes.size())
            return false;
        *mode = modes[index];
        return true;
    }
    std::optional<DisplayMode> DesktopMode(std::uint32_t adapter) override {
        if (adapter > 1)
            return std::nullopt;
        return adapter == 0 ? DisplayMode{1920, 1080, 60, 22, 0}
                            : DisplayMode{2560, 1440, 60, 22, 1};
    }
    std::optional<MonitorRectangle> Monitor(std::uint32_t adapter) override {
        if (adapter > 1)
            return std::nullopt;
        // The second monitor stands to the right of the first: it starts at 1920, and its width of
        // 2560 takes it to 4480.
        return adapter == 0 ? MonitorRectangle{0, 0, 1920, 1080}
                            : MonitorRectangle{1920, 0, 4480, 1440};
    }
    bool D3D9On12Available() override { return false; }
    bool D3D9On12InUse() override { return false; }
    bool RemakeDirect3D(bool) override { return true; }
    bool DeviceTypeUsable(std::int32_t type) override { return type == 1; }
    bool CanRenderWindowed() override { return true; }
    bool FullColorAvailable() override { return true; }
    bool DiscardSwapEffect() override { return true; }
    // One depth value is accepted, and below it one multisample value, whatever the other argument
    // says.
    bool DepthAccepted(std::uint32_t, std::uint32_t depth) override { return depth == 75; }
    bool MultisampleAccepted(std::uint32_t, std::uint32_t type) override { return type == 0; }
};

// A settings store in a folder of its own for as long as the page shows.
class ScratchStore {
public:
    // Points XDG_CONFIG_HOME at a temporary folder, so settings looked up through that variable
    // land there while the object lives. The process number in the name keeps runs at the same
    // time apart.
    ScratchStore() {
        std::error_code ec;
        folder_ = std::filesystem::temp_directory_path(ec) /
                  ("gametool-146-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_, ec);
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    // The environment is put back before the folder goes, so the variable never names a removed
    // folder. A variable that was not set before is unset again, not left empty.
    ~ScratchStore() {
        if (old_)
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // With an error code the removal reports its failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // A copy would restore the variable and remove the folder a second time, while the first
    // object may still be in use.
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

private:
    std::filesystem::path folder_;
    std::optional<std::string> old_;
};

int dialog_show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--tab", "--mode", "--progress", "--shot", "--program-folder"},
                         "gametool dialog show", parsed, err,
                         {"--dump", "--sample", "--detail", "--full-screen", "--drop",
                          "--no-back-voices", "--volume-window"})) {
        return 2;
    }
    std::int32_t number = 0;
    if (parsed.positional.size() != 1 || !parse_int32_argument(parsed.positional[0], number))
        return usage_error(dialog_topic(), dialog_topic().verbs[0], err);
    // The range is what keeps the later lookup in the sheet's page table in bounds. The start-up
    // dialog shares the option but acts only on 1; any other value leaves it on its notice page.
    std::int32_t tab = 0;
    if (!parsed.option("--tab").empty() &&
        (!parse_int32_argument(parsed.option("--tab"), tab) || tab < 0 || tab > 4)) {
        err << "gametool dialog: --tab takes 0 to 4\n";
        return 2;
    }
    std::int32_t mode = 0;
    if (!parsed.option("--mode").empty() &&
        (!parse_int32_argument(parsed.option("--mode"), mode) || mode < 0 || mode > 1)) {
        err << "gametool dialog: --mode takes 0 or 1\n";
        return 2;
    }
    // An option left out keeps the 0 set here; a given text must parse before it is compared.
    std::int32_t progress = 0;
    if (!parsed.option("--progress").empty() &&
        (!parse_int32_argument(parsed.option("--progress"), progress) || progress < 0 ||
         progress > 1000)) {
        err << "gametool dialog: --progress takes 0 to 1000\n";
        return 2;
    }
    if (!parsed.option("--program-folder").empty())
        open_game_files(parsed.option("--program-folder"));
    const std::string shot = parsed.option("--shot");

    // The window and the headless backend are both declared outside the shell's block, since the
    // shell keeps using whichever one the pointer below selects.
    std::unique_ptr<gfx::DialogWindowBackend> window;
    platform::dialog::headless_backend headless;
    platform::dialog::backend* backend = &headless;
    std::string why;
    bool video = false;
    if (!shot.empty()) {
        if (!platform::window::start(&why)) {
            err << "gametool dialog: no window system: " << why << "\n";
            return 1;
        }
        // Remembers that the window system is running, so that the end of the function stops it
        // only then.
        video = true;
        window = std::make_unique<gfx::DialogWindowBackend>(u"gametool dialog",
                                                            platform::dialog::size{1280, 720});
        if (!window->ok()) {
            err << "gametool dialog: no window to draw in: " << window->error() << "\n";
            // The window goes before the window system is stopped, as at the function's end.
            window.reset();
            platform::window::stop();
            return 1;
        }
        // Asked for before anything is drawn, because the picture is read back after the frame has
        // been presented.
        window->KeepPixels(true);
        backend = window.get();
    }

    // The run starts from the defaults, not from the user's stored settings.
    ShellSettings settings = DefaultShellSettings();
    // The message page's preview runs on this clock.
    double clock = 0.0;
    shell::DialogShellConfig config;
    config.settings = &settings;
    // The clock is captured by reference, so advancing the local variable later moves the time the
    // shell sees.
    config.clock = [&clock] { return clock; };
    config.template_font = shell::ProgramTemplateFont;
    config.backend = backend;
    int status = 0;
    {
        shell::DialogShell dialogs(config);
        // The sound pages over this run's own settings and levels.
        StartupVolumeLevels levels = ComputeStartupVolumeLevels(settings);
        shell::SoundPageSources sound_sources;
        sound_sources.settings = &settings;
        sound_sources.levels = &levels;
        const bool back_voices = !parsed.flag("--no-back-voices");
        sound_sources.back_voice_pack = [back_voices] { return back_voices; };
        shell::SoundPages sound_pages(dialogs, sound_sources);
        // The slots follow the sheet's tabs: 0 volume, 1 message, 2 voice, 3 other settings, 4
        // system information. Each entry pairs a template number with a function that makes the
        // page on demand; these functions hold references to locals, which must live as long as
        // the shell.
        dialogs.pages()[0] = {143, [&sound_pages] { return sound_pages.MakeVolumePage(); }};
        dialogs.pages()[2] = {148, [&sound_pages] { return sound_pages.MakeVoicePage(); }};
        dialogs.pages()[1] = {137, [&dialogs, &settings] {
                                  return shell::MakeMessagePage(dialogs,
                                                                SampleMessageSources(settings));
                              }};
        dialogs.pages()[3] = {133, [&dialogs, &settings] {
                                  return shell::MakeOtherPage(dialogs,
                                                              SampleOtherSources(settings));
                              }};
        // Without --sample the slot is left as the shell set it up, and the page shows the real
        // machine.
        if (parsed.flag("--sample"))
            dialogs.pages()[4] = {
                135, [&dialogs] { return shell::MakeSystemPage(dialogs, SampleMachine()); }};
        const platform::dialog::dialog_template* t = dialogs.templates().find(number);
        if (!t) {
            err << "gametool dialog: no template " << number << "\n";
            status = 1;
        } else {
            platform::dialog::dialog_system* system = dialogs.Begin(*t);
            TextInputDialog text_input(nullptr);
            // Stays empty for a template without a branch below, such as 147; the dialog is then
            // created without a procedure of its own.
            platform::dialog::procedure_fn procedure;
            std::intptr_t param = 0;
            if (number == 131) {
                procedure = shell::MakeSheetProcedure(dialogs);
                // The sheet's creation parameter tells it which page to open, given as that page's
                // command. The tab was limited to 0 to 4 above.
                param = shell::kOptionsPages[tab].command;
            } else if (number == 136) {
                procedure = shell::MakeTextInputProcedure(dialogs, text_input);
            } else if (number == 128) {
                procedure = shell::MakeAboutProcedure(dialogs);
            } else if (number == 130) {
                procedure = shell::MakeScreenModeNoticeProcedure(dialogs);
                param = mode;
            } else if (number == 134) {
                procedure = shell::MakeSafeStartProcedure(dialogs);
            } else if (number == 235) {
                procedure = shell::MakeLanguageProcedure(dialogs);
                param = 1;
            }
            // The page lies in a frame of its own, as in the start-up dialog.
            std::unique_ptr<ScratchStore> store;
            // The displays and the state are declared outside the branches because the page
            // configurations keep pointers to them until the dialog is destroyed.
            SampleDisplays displays;
            DisplaySettingsState display_state;
            // The start-up dialog over the sample displays, with the notice
            // page of the program folder shown by the rendition host.
            shell::StartupDialogState startup_state;
            std::unique_ptr<shell::WebEnvironmentProvider> provider;
            // The environment's data folder, for as long as the dialog shows.
            const std::filesystem::path scratch_folder =
                std::filesystem::temp_directory_path() /
                ("gametool-144-" + std::to_string(::getpid()));
            if (number == 144) {
                // The store has to be in place before the dialog is created, so that nothing it
                // saves reaches the user's settings.
                store = std::make_unique<ScratchStore>();
                shell::StartupDialogConfig c;
                shell::InfoUrlSources url = shell::ProgramInfoUrlSources();
                // Changed on a local copy, which the lambda below captures by value.
                url.connect_network = false;
                c.info.settings = &settings;
                c.info.url = [url](bool webview) { return shell::BuildInfoURL(url, webview); };
                // Shared ownership lets every copy of the lambda use the same page-size object and
                // keeps it alive as long as one copy remains.
                auto design =
                    std::make_shared<shell::InfoPageSize>(shell::ReadProgramDesignPicture);
                c.info.design_size = [design] { return design->Get(); };
                // Opening an address starts nothing and just answers 42. The rendition host gets
                // the same function below, so a link followed there opens nothing either.
                c.info.open = [](const std::u16string&) { return 42; };
                c.settings.settings = &settings;
                c.settings.display = &display_state;
                c.settings.device = &displays;
                c.settings.standard_size = [] { return ScreenSize{1280, 720}; };
                c.settings.language_count = [] { return std::size_t{2}; };
                c.product_name = u"orbelle_4";
                shell::RenditionSources sources = shell::ProgramRenditionSources();
                sources.open = c.info.open;
                provider = shell::MakeRenditionProvider(dialogs, sources);
                // The configuration takes a bare pointer; the owner is declared outside this
                // branch so that the provider outlives the dialog.
                c.provider = provider.get();
                c.data_folder_base = [&scratch_folder] { return scratch_folder / "Common"; };
                procedure = shell::MakeStartupDialog(dialogs, c, startup_state);
            }
            // An empty frame that only 146 uses: its page template needs a parent window, which
            // the start-up dialog would otherwise provide.
            platform::dialog::dialog_template page_frame;
            page_frame.number = 9146;
            page_frame.caption = u"Settings";
            page_frame.units = platform::dialog::units(0, 0, 353, 229);
            // The pages write what they changed when they close: never into
            // the user's own settings.
            if (number == 146 || number == 131)
                store = std::make_unique<ScratchStore>();
            // A shell that could not begin gives no dialog, which is reported further down. The
            // procedure is moved into the new dialog and must not be used after this.
            const platform::dialog::handle dialog =
                !system         ? nullptr
                : number == 146 ? system->create_dialog(page_frame, nullptr, {}, 0)
                                : system->create_dialog(*t, nullptr, std::move(procedure), param);
            platform::dialog::handle page = nullptr;
            if (dialog && number == 144) {
                // The tabs come once the environment settled, the notice's
                // address once its navigation is shown.
                const auto pump = [&](const std::function<bool()>& done) {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    while (!done() && std::chrono::steady_clock::now() < until) {
                        platform::window::message m;
                        if (platform::window::peek_message(&m, true)) {
                            platform::window::dispatch_message(m);
                        } else {
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        }
                    }
                };
                const platform::dialog::handle tabs = system->item(dialog, shell::kStartupTabs);
                // The outcome is not returned: if the two tabs do not appear in time, the dialog
                // is shown as far as it got.
                pump([&] { return system->tab_count(tabs) == 2; });
                if (tab == 1) {
                    // On Win32, selecting a tab from code sends no TCN_SELCHANGE, so the
                    // notification is sent by hand to make the dialog change its page. The header
                    // is a local, which is enough because the message is handled before the call
                    // returns.
                    system->tab_select(tabs, 1);
                    platform::dialog::notify_header change{
                        tabs, static_cast<std::uintptr_t>(shell::kStartupTabs), TCN_SELCHANGE};
                    system->send_message(dialog, WM_NOTIFY, shell::kStartupTabs,
                                         reinterpret_cast<std::intptr_t>(&change));
                }
                // Another 300 ms of messages let the page finish what it started; this lies well
                // inside the pump's limit of five seconds.
                const auto later =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                pump([&] { return std::chrono::steady_clock::now() >= later; });
            }
            if (dialog && number == 146) {
                shell::StartupSettingsConfig config;
                config.settings = &settings;
                config.display = &display_state;
                config.device = &displays;
                config.standard_size = [] { return ScreenSize{1280, 720}; };
                config.language_count = [] { return std::size_t{2}; };
                // The page is created as a child of the frame, so the frame must exist first and
                // takes the page with it when it is destroyed.
                page = system->create_dialog(*t, dialog,
                                             shell::MakeStartupSettingsPage(dialogs, config), 0);
                if (page && parsed.flag("--full-screen")) {
                    // Checking the box only sets its state. The command after it is what a click
                    // would send, and the page reacts to that; the order matters because the
                    // handler can then read the new state.
                    system->check_button(page, shell::kFullScreenCheck, BST_CHECKED);
                    system->send_message(page, WM_COMMAND,
                                         static_cast<std::uintptr_t>(shell::kFullScreenCheck), 0);
                }
                if (page && parsed.flag("--drop"))
                    system->send_message(system->item(page, shell::kResolutionList), WM_LBUTTONDOWN,
                                         0, 0);
            }
            if (!dialog) {
                err << "gametool dialog: dialog " << number << " could not be made\n";
                status = 1;
            } else {
                // The page the settings sheet currently shows; the sheet's steps below are left
                // out when there is none.
                const platform::dialog::handle page = dialogs.sheet().page;
                if (number == 131 && tab == 1 && page) {
                    // The preview a quarter of a second on: the sample part
                    // shown.
                    clock += 0.25;
                    system->send_message(page, WM_TIMER, shell::kPreviewTimer, 0);
                }
                // The same pair as for the Full Screen box: set the state, then send the command
                // that a click would send.
                if (number == 131 && parsed.flag("--detail") && page) {
                    system->check_button(page, shell::kSysDetailToggle, BST_CHECKED);
                    system->send_message(page, WM_COMMAND, shell::kSysDetailToggle, 0);
                }
                if (number == 147) {
                    // The dialog as a download shows it; no worker runs.
                    constexpr std::uint64_t kSize = 1536 * 1024;
                    system->set_text(dialog, platform::format(shell::ApplicationText(152), "Update",
                                                              1, 5, u'b'));
                    // The bar's range is the per-mille scale of --progress, so the number can be
                    // used as the position unchanged. The range is set before the progress is
                    // shown.
                    system->progress_set_range(system->item(dialog, shell::kDownloadProgress), 0,
                                               1000);
                    // The bytes received follow from the per-mille value: 500 gives 786,432.
                    // Multiplying in 64 bits before the division keeps the fraction.
                    shell::ShowDownloadProgress(*system, dialog, "setup.exe",
                                                kSize * static_cast<std::uint64_t>(progress) / 1000,
                                                kSize, progress);
                }
                platform::dialog::handle shown = dialog;
                // Testing for the button limits this path to a sheet tab that has it; on other
                // tabs the flag changes nothing and the usual output below runs.
                if (number == 131 && parsed.flag("--volume-window") && page &&
                    system->item(page, shell::kVoiceButtonBase)) {
                    // The window of the first character, opened as its button
                    // opens it, drawn over the sheet and then closed.
                    const platform::dialog::handle button =
                        system->item(page, shell::kVoiceButtonBase);
                    const platform::dialog::rect r = system->screen_rect(button);
                    const bool wanted_shot = static_cast<bool>(window);
                    // The volume window is open only while the command sent below is being
                    // handled, so its listing and picture must be taken from inside, by this
                    // driver. It does nothing until window 149 exists.
                    system->set_driver([&] {
                        const platform::dialog::handle popup = system->find_dialog(149);
                        if (!popup)
                            return;
                        // Presented first, so that the pixels read below include the popup.
                        system->present();
                        if (parsed.flag("--dump"))
                            out << platform::dialog::dump_window(*system, dialog)
                                << platform::dialog::dump_window(*system, popup);
                        if (wanted_shot) {
                            platform::image frame;
                            if (!window->ReadPixels(&frame) ||
                                !WriteShot(frame, system->window_rect(dialog), shot, err)) {
                                status = 1;
                            } else {
                                out << "wrote " << shot << "\n";
                            }
                        }
                        // Reached after a failed shot too; without it the popup would stay open
                        // and the command below would not come back.
                        system->end_dialog(popup, 0);
                    });
                    // The pointer rests on the button, where the window
                    // centres itself.
                    platform::window::message m{};
                    m.window = backend->input_window();
                    m.id = WM_MOUSEMOVE;
                    // The middle of the button: edges at 100 and 140 give 120.
                    const int x = (r.left + r.right) / 2;
                    const int y = (r.top + r.bottom) / 2;
                    // A mouse message carries y in the upper 16 bits and x in the lower. For x 120
                    // and y 50 that is 3276920. The masks keep a negative coordinate from spilling
                    // into the other half.
                    m.lparam = static_cast<std::intptr_t>((y & 0xFFFF) << 16 | (x & 0xFFFF));
                    system->translate_input(m);
                    // Has the form of a button's own command: the control's number in the first
                    // parameter, its handle in the second.
                    system->send_message(page, WM_COMMAND,
                                         static_cast<std::uintptr_t>(shell::kVoiceButtonBase),
                                         reinterpret_cast<std::intptr_t>(button));
                    // The driver refers to locals of this block, so it is taken out before they
                    // go.
                    system->set_driver({});
                    // Marks the output as done, so the general listing and shot below are skipped.
                    shown = nullptr;
                }
                system->present();
                if (parsed.flag("--dump") && shown)
                    out << platform::dialog::dump_window(*system, dialog);
                // A window exists only when --shot was given, so a run that just lists never reads
                // pixels.
                if (window && shown) {
                    platform::image frame;
                    platform::dialog::rect area = system->window_rect(dialog);
                    if (page && parsed.flag("--drop")) {
                        // The dropped list may reach below the frame.
                        const platform::dialog::rect list =
                            system->combo_list_rect(system->item(page, shell::kResolutionList));
                        area.bottom = std::max(area.bottom, list.bottom);
                    }
                    if (!window->ReadPixels(&frame) || !WriteShot(frame, area, shot, err)) {
                        status = 1;
                    } else {
                        out << "wrote " << shot << "\n";
                    }
                }
                // Destroyed by hand while the temporary store, the provider and the sample
                // displays still exist, so what the pages write on closing goes to the temporary
                // store.
                system->destroy_window(dialog);
            }
            // The environment's data folder goes once the dialog is destroyed. A removal that
            // fails is ignored and does not change the exit code.
            if (number == 144) {
                std::error_code ec;
                std::filesystem::remove_all(scratch_folder, ec);
            }
        }
    }
    // The shell's block has ended, so nothing draws through the window any more; it is closed
    // before the window system stops.
    window.reset();
    if (video)
        platform::window::stop();
    return status;
}

// Registers the topic during static initialization, before any command is looked up.
const topic_registrar dialog_registrar(dialog_topic());

}  // namespace
}  // namespace gametool
