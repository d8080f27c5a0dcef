/*
 * Gives the shell's main window its answers about system windows when no save, load or quit flow
 * stands behind them. Queries about open boxes and windows are still answered from the real window
 * state, whereas requests only leave a log entry, apart from quitting, which closes the window.
 * Queries about opening the menu or a quick save say no.
 */
#include "menu/system_window_port.h"

#include "app/main_window.h"
#include "app/shell_hooks.h"
#include "app/window_ports.h"
#include "menu/system_window.h"
#include "platform/window.h"

namespace menu2 {
namespace {

class SystemWindowAnswers final : public SystemMenuPort {
public:
    void SaveOrLoadByCommand(void*, std::int32_t, std::int32_t) override { Absent(); }
    // Without the quit question the request closes at once, as before.
    void AskQuit(void* window) override {
        Absent();
        platform::window::post_message(window, kMsgCloseNow, 0, 0);
    }
    void AskReturnToTitle(void*) override { Absent(); }
    bool IsQuitBoxOpen() override { return menu2::IsQuitBoxOpen(); }
    bool ToggleSystemMenu() override {
        Absent();
        return false;
    }
    bool CanOpenSystemMenu() override { return false; }
    bool IsSaveLoadMenuOpen() override { return menu2::IsSaveLoadMenuOpen(); }
    bool IsMessageBoxOpen() override { return FirstMessageBox() != nullptr; }
    bool SystemWindowOpen() override { return !system_window_stack().empty(); }
    bool QuickSaveExists() override { return false; }
    void UpdateSaveMenu(WindowMenu&) override {}

private:
    // The requests share one hook name, so they are logged as a single absent feature.
    static void Absent() { LogAbsentHookOnce("system_menu_flows"); }
};

}  // namespace

void InstallSystemWindowPorts() {
    ShellHooks().frame.system_window_open.Set([] { return !system_window_stack().empty(); });
    static SystemWindowAnswers port;
    // Only system_menu is filled in; the other members keep their defaults.
    WindowPorts ports;
    ports.system_menu = &port;
    InstallWindowPorts(ports);
}

}  // namespace menu2
