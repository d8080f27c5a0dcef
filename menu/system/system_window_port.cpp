/*
 * Answers the main window's and the scenario's questions about system windows, and carries out
 * their requests, by passing them on to one shared set of flows. The two port classes hold almost
 * no logic: requests go to ProgramSystemFlows(), while simple queries read the window stack or
 * look for an open box directly. The flows object is built when some caller first asks for it, not
 * when the ports are installed. Since both ports reach the same flows and the same stack, they
 * agree on what is open.
 */
#include "menu/system/system_window_port.h"

#include "app/main_window.h"
#include "app/shell_hooks.h"
#include "app/window_ports.h"
#include "base/slot_commands.h"
#include "menu/save/save_flow.h"
#include "menu/save/save_menu.h"
#include "menu/system/system_flows.h"
#include "menu/system/system_menu.h"
#include "menu/system/system_voice.h"
#include "menu/system/system_window.h"
#include "platform/window.h"
#include "script/state/scenario_state.h"
#include "script/state/system_window_port.h"

namespace menu2 {
namespace {

// Refreshes the slot table before reading it, so the answer does not rest on an older reading.
// Both ports use this for QuickSaveExists, so each such query costs a refresh.
bool SlotZeroSaved(SaveFlow& saves) {
    saves.RefreshSaveSlots(false);
    return saves.Table().slots[0].valid;
}

class SystemWindowAnswers final : public SystemMenuPort {
public:
    void SaveOrLoadByCommand(void*, std::int32_t command, std::int32_t ask) override {
        ProgramSystemFlows().SaveOrLoadByCommand(command, ask, 0);
    }
    void AskQuit(void*) override { ProgramSystemFlows().AskQuit(); }
    void AskReturnToTitle(void*) override { ProgramSystemFlows().AskReturnToTitle(); }
    // The menu2:: prefix matters: inside the class the bare name finds this method, which would
    // then call itself without end.
    bool IsQuitBoxOpen() override { return menu2::IsQuitBoxOpen(); }
    bool ToggleSystemMenu() override { return ProgramSystemFlows().ToggleSystemMenu(); }
    bool CanOpenSystemMenu() override { return ProgramSystemFlows().CanOpenSystemMenu(); }
    bool IsSaveLoadMenuOpen() override { return menu2::IsSaveLoadMenuOpen(); }
    bool IsMessageBoxOpen() override { return FirstMessageBox() != nullptr; }
    bool SystemWindowOpen() override { return !system_window_stack().empty(); }
    bool QuickSaveExists() override { return SlotZeroSaved(ProgramSaveFlow()); }
    // The menu bar's slot items show the slot table each time it opens.
    void UpdateSaveMenu(WindowMenu& menu) override {
        ::UpdateSaveMenu(ProgramSaveFlow(), &model_);
        ApplySaveMenuModel(model_, menu);
    }

private:
    // Remembered by the program's save flow, which refreshes it after each
    // save; lives as long as the program, as the port does.
    SaveMenuModel model_ = MakeSaveMenuModel();
};

// The scenario's keys and buttons.
class ScenarioSystemWindows final : public SystemWindowPort {
public:
    bool SystemWindowOpen() override { return !system_window_stack().empty(); }
    void SetMeFlag(std::u16string_view file) override { SystemWindowPort::Plain().SetMeFlag(file); }
    bool SaveOrLoadMenuOpen() override { return IsSaveLoadMenuOpen(); }
    bool CanOpenSystemMenu() override { return ProgramSystemFlows().CanOpenSystemMenu(); }
    bool QuickSaveExists() override { return SlotZeroSaved(ProgramSaveFlow()); }
    bool ToggleSystemMenu() override { return ProgramSystemFlows().ToggleSystemMenu(); }
    bool CloseSystemWindows() override { return ProgramSystemFlows().CloseSessionWindows(false); }
    void ForceCloseSystemWindows() override { ProgramSystemFlows().CloseAllSystemWindows(); }
    bool OpenSaveMenu(bool from_script, bool mode_tabs) override {
        return ProgramSystemFlows().OpenSaveMenu(from_script, mode_tabs);
    }
    bool OpenLoadMenu(bool from_script) override {
        return ProgramSystemFlows().OpenLoadMenu(from_script);
    }
    void QuickSave() override {
        // Quick save and quick load use the same command entry as the main window's port, with the
        // third argument -1 here where that port passes 0.
        ProgramSystemFlows().SaveOrLoadByCommand(kSaveSlotCommandFirst, -1, -1);
    }
    void QuickLoad() override {
        ProgramSystemFlows().SaveOrLoadByCommand(kLoadSlotCommandFirst, 1, -1);
    }
};

}  // namespace

SystemFlows& ProgramSystemFlows() {
    static SystemFlows flows(ProgramSaveFlow(), ProgramAnswerShell());
    // Runs once, after flows is built, because the factory is made from flows itself. Nothing
    // called in here may ask for ProgramSystemFlows(), since entering a static's initialiser again
    // while it is still running is undefined.
    static const bool wired = [] {
        flows.system_menu_disabled = [] { return GetSystemFlag(kFlagDisableSystemMenu); };
        flows.factory = MakeSystemWindowFactory(flows);
        return true;
    }();
    (void)wired;
    return flows;
}

void InstallSystemWindowPorts() {
    ShellHooks().frame.system_window_open.Set([] { return !system_window_stack().empty(); });
    // Static because the port is installed by address and must outlive this call.
    static SystemWindowAnswers port;
    InstallPort<SystemMenuPort>(&port);
    static ScenarioSystemWindows scenario;
    InstallPort<SystemWindowPort>(&scenario);
}

}  // namespace menu2
