// The start-up dialog of the program: its settings, displays, archives,
// rendition host, folders and key-tool launcher, and the start-up hook
// that shows it before the main window exists.

#include <chrono>
#include <memory>
#include <thread>

#include "app/display_settings.h"
#include "app/settings.h"
#include "app/web_links.h"
#include "app/window_menu.h"
#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "base/log.h"
#include "base/text/product_info.h"
#include "platform/child_process.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/shell_open.h"
#include "platform/window.h"
#include "shell/dialog_shell.h"
#include "shell/startup_dialog.h"
#include "shell/web_rendition.h"

namespace shell {

namespace {

class ProcessLauncher final : public KeyToolLauncher {
public:
    // An empty `native` (a path that did not convert) ends the test before spawn_process is
    // reached, so nothing is started and `why` stays empty in the log line. `*process` is written
    // on success alone; after false the caller must not use it.
    bool Start(const std::u16string& program, const std::u16string& command_line,
               std::int64_t* process) override {
        const std::string native = platform::utf16_to_utf8(program, true).value_or("");
        // The command line's last word is the window's number.
        const std::size_t space = command_line.find_last_of(u' ');
        // For `tool 1234` this is `1234`. Without a space the number is empty, and the child still
        // receives one argument, an empty one.
        const std::u16string number =
            space == std::u16string::npos ? u"" : command_line.substr(space + 1);
        int pid = 0;
        std::string why;
        if (native.empty() ||
            !platform::spawn_process(native, {platform::utf16_to_utf8(number, true).value_or("")},
                                     &pid, &why)) {
            LogPrintfW(u"%s: %s \"%s\"", u"CreateProcessW", why, program);
            return false;
        }
        *process = pid;
        return true;
    }
    bool Exited(std::int64_t process) override {
        // The cast undoes the widening from the int pid in Start, so `process` has to be a value
        // that Start delivered.
        return platform::process_exited(static_cast<int>(process));
    }
    void Close(std::int64_t process) override {
        // An ended child was reaped by Exited; one still running is reaped
        // when it ends.
        if (!platform::process_exited(static_cast<int>(process)))
            platform::release_process(static_cast<int>(process));
    }
};

}  // namespace

std::unique_ptr<KeyToolLauncher> MakeProcessLauncher() {
    return std::make_unique<ProcessLauncher>();
}

// The lambdas hold `shell` by reference, so it must outlive the returned config. The provider and
// the launcher travel as raw pointers; they are function statics so that the pointers stay valid
// after this function returns. The provider is built on the first call, with that call's shell,
// and reused afterwards.
StartupDialogConfig ProgramStartupDialog(DialogShell& shell) {
    StartupDialogConfig config;
    const auto open = [](const std::u16string& target) { return platform::shell_open(target); };
    config.info.settings = &Settings;
    config.info.url = [](bool webview) { return BuildInfoURL(ProgramInfoUrlSources(), webview); };
    // Being static, `design` can be used by the lambda below without a capture and is still there
    // when the page asks for the size.
    static InfoPageSize design(ReadProgramDesignPicture);
    config.info.design_size = [] { return design.Get(); };
    config.info.dpi_of = [&shell](handle) {
        // The scale is read at each call rather than stored, and is 1.0 while the shell has no
        // dialog system.
        const float scale = shell.system() ? shell.system()->dpi_scale() : 1.0f;
        return DpiPair{scale, scale};
    };
    config.info.open = open;
    config.info.browser_for = [&shell](platform::dialog::dialog_system&, handle host) {
        return MakeRenditionBrowser(shell, host, ProgramRenditionSources());
    };
    config.settings = ProgramStartupSettings(shell);
    config.load_display_settings = [] { LoadDisplaySettings(); };
    config.windowed_modes_empty = [] { return ProcessDisplaySettings().windowed.empty(); };
    config.archive_events = GetPakArchiveEvents;
    static const std::unique_ptr<WebEnvironmentProvider> provider =
        MakeRenditionProvider(shell, ProgramRenditionSources());
    config.provider = provider.get();
    // An empty path stands for failure; the buffer is read only after the name was built
    // successfully.
    config.data_folder_base = []() -> std::filesystem::path {
        char16_t buffer[1024] = {};
        if (FAILED(CreateWriteFileNameToBuffer(buffer, std::size(buffer), GetWriteKindTable(), 5,
                                               u"..\\Common"))) {
            return {};
        }
        return std::filesystem::path(platform::to_native(buffer));
    };
    config.product_name = GetProductInfo();
    config.open = open;
    config.manual_path = [] {
        std::u16string path;
        return GetWebLinkUrl(kCmdManual, &path) ? path : std::u16string();
    };
    // A tool that is not found, or a path that does not convert, gives an empty string, which
    // ProcessLauncher::Start refuses. Both returns must be std::u16string, because the lambda's
    // return type is deduced from them.
    config.key_tool_path = [] {
        const char16_t* path = CreateFileName(GetReadKindTable(), 0, u"padconfig");
        if (!path)
            return std::u16string();
        return platform::utf8_to_utf16(platform::to_native(path)).value_or(u"");
    };
    static const std::unique_ptr<KeyToolLauncher> launcher = MakeProcessLauncher();
    config.launcher = launcher.get();
    return config;
}

int RunStartupConfiguration(DialogShell& shell) {
    std::string error;
    if (!platform::window::start(&error)) {
        LogPrintfW(u"%s: %s", u"StartupDialogProc", error);
        return -1;
    }
    // Static, so that the environment slot and the data folder are kept for a second opening in
    // the same run.
    static StartupDialogState state;
    if (platform::window::headless()) {
        // Nobody sees the dialog: it is answered as its default button
        // would be, once Start can be pressed.
        shell.SetDriver([&shell] {
            platform::dialog::dialog_system* system = shell.system();
            const handle dialog = system ? system->find_dialog(kStartupDialog) : nullptr;
            // WM_COMMAND goes straight to the dialog, and a disabled button would not hold it
            // back, so the button's state has to be tested here.
            if (dialog && system->is_enabled(system->item(dialog, kStartButton))) {
                system->send_message(dialog, WM_COMMAND, kStartButton, 0);
                return;
            }
            // The pause keeps the waiting for the archives from occupying a processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    const std::intptr_t result = shell.RunModal(
        kStartupDialog, nullptr, MakeStartupDialog(shell, ProgramStartupDialog(shell), state), 0);
    // The driver is removed before the window system stops, so it cannot answer a dialog that is
    // opened later.
    if (platform::window::headless())
        shell.SetDriver({});
    platform::window::stop();
    return static_cast<int>(result);
}

}  // namespace shell
