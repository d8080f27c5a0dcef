// The scenario as the main window reaches it (app/window_ports.h): its
// system flags, the skip and auto modes of the message window, the backlog,
// the frame menus' state, the restart and the voices.

#include "app/shell_hooks.h"
#include "app/window_ports.h"
#include "script/host/script_run.h"
#include "script/menus/frame_menu.h"
#include "script/scenario_process.h"
#include "script/state/history_port.h"
#include "script/state/scenario_state.h"
#include "script/state/voice_port.h"

namespace {

class ScenarioWindowAnswers final : public ScenarioWindowPort {
public:
    bool SystemFlag(int n) override { return GetSystemFlag(n); }
    void ToggleFastForward() override {
        if (WindowBar* bar = Scenario().bar.get())
            bar->ToggleSkip();
    }
    void ToggleAutoFeed() override {
        if (WindowBar* bar = Scenario().bar.get())
            bar->ToggleAuto();
    }
    void OpenBacklog() override {
        if (WindowBar* bar = Scenario().bar.get())
            bar->OpenBacklogFromWindow();
    }
    bool BacklogOpen() override { return History().BacklogShown(); }
    std::size_t BacklogEntries() override { return History().BacklogEntries(); }
    bool OlderMenusHidden() override { return AreAllMenusHidden(); }
    // The frame menus take their share through the shell's window hook and
    // never end a message.
    bool MenuWindowHook(void*, std::uint32_t, std::uintptr_t, std::intptr_t) override {
        return false;
    }
    // The state dump belongs to the save points and is not built yet.
    void DumpState() override { LogAbsentHookOnce("scenario_state_dump"); }
    void RestartScript() override { ::RestartScript(); }
    void StopAnimationSoundsAndVoices() override { Voices().StopAllVoices(); }
};

}  // namespace

void InstallScenarioWindowPort() {
    static ScenarioWindowAnswers port;
    InstallPort<ScenarioWindowPort>(&port);
}
