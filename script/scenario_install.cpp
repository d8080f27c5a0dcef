// The scenario's place in the script host and the shell: the process hook,
// the scenario's side of the script step and the shell's script hooks.

#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "base/ports.h"
#include "device/sprite/sprite.h"
#include "gamedata/common/script_variables.h"
#include "script/backlog/backlog.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/layers/save_snapshot.h"
#include "script/layers/scenario_layers.h"
#include "script/menus/frame_menu_install.h"
#include "script/save_points.h"
#include "script/scenario_choices.h"
#include "script/scenario_links.h"
#include "script/scenario_page.h"
#include "script/scenario_process.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_music.h"
#include "script/stage/scenario_voices.h"
#include "script/state/click_wait_icon.h"
#include "script/state/layer_port.h"
#include "script/state/message_font.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/voice_port.h"

namespace {

// Holds no data of its own: the overrides work on the shared ScenarioState or pass the call on, so
// the single instance made in InstallScenario is enough.
class Link final : public ScenarioLink {
public:
    ScriptEngineHook ProcessHook() override { return ScenarioProcessHook; }
    void ResetWheelAccumulator() override {
        ScenarioState& s = Scenario();
        s.wheel = s.input.wheel_rest;
    }
    // The leading :: picks the free function; without it this method would call itself without
    // end.
    void ShutdownScenario() override { ::ShutdownScenario(); }
    // Acts only while a page wait is on and the current display half is fully shown; otherwise the
    // page stays as it is.
    void LeavePageBeforeStep() override {
        ScenarioState& s = Scenario();
        WindowBarState& m = s.Modes();
        if (!m.page_wait || s.display.state[s.display.current & 1] != kDisplayShownCurrent)
            return;
        if (s.display.dual) {
            // With a dual display the wait is ended by hand here and LeaveScenarioPage is not
            // called.
            m.page_wait = false;
            m.auto_wait = 0;
            s.deadline = 0.0;
            // A zero error stays zero; every other value becomes -1.
            if (s.error != 0)
                s.error = -1;
            // Marks the slot that is not current: with current at 1, (1 + 1) & 1 gives slot 0.
            s.slots[(s.display.current + 1) & 1].page_counter = -1;
            if (Settings.VoiceSkip && Voices().VoicesPlaying())
                Voices().StopAllVoices();
            return;
        }
        LeaveScenarioPage(true);
    }
    void BeginScriptStep() override {
        ScenarioState& s = Scenario();
        s.Modes().auto_mode = false;
        s.Modes().skip_latch = false;
        s.step_time = 0.0;
    }
    double ScriptStepTime() override { return Scenario().step_time; }
    void UpdateLayerAnimations(double seconds) override { Layers().UpdateLayerAnimations(seconds); }
};

}  // namespace

void InstallScenario() {
    // Static because InstallPort is handed its address, which has to stay valid after this
    // function returns.
    static Link link;
    InstallScenarioLayers();
    InstallScenarioVoices();
    InstallScenarioMusic();
    InstallScenarioHistory();
    InstallFrameMenus();
    InstallScenarioChoices();
    InstallSavePoints();
    InstallScenarioLinks();
    InstallScenarioWindowPort();
    InstallPort<ScenarioLink>(&link);
    ScriptHostHooks& hooks = ShellHooks().script;
    hooks.start_entry_script.Set([](const char* label) { StartEntryScript(label); });
    // Answers false while there is no engine, so callers may ask before it exists or after it is
    // gone.
    hooks.has_script_stack.Set([] {
        const ScriptEngine* engine = GetScriptEngine();
        return engine && !engine->stack.empty();
    });
    // The flag is written after the shutdown call, so it ends up true whatever value the shutdown
    // left in it. InstallScenarioLinks adds its own reset to this same hook.
    hooks.shutdown_scenario.Add([] {
        ::ShutdownScenario();
        Scenario().flags[kFlagDisableSystemMenu] = true;
    });
    hooks.init_script_variables.Add([] { InitScriptVariables(true, false); });
    ShellHooks().frame.draw_snapshot_overlay.Add([] { DrawSnapshotOverlay(); });
    hooks.shutdown_script_engine.Add([] { ShutdownScriptEngine(); });
    ShellHooks().frame.draw_sprites.Add([] { ISprite::DrawAll(); });
    ShellHooks().dialogs.load_message_font.Add([] { LoadMessageFont(); });
}
