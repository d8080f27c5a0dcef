#include "script/scenario_reset.h"

#include <new>

#include "app/process.h"
#include "app/settings.h"
#include "base/log.h"
#include "device/model/d3d_skinning.h"
#include "device/texture/d3d_image_cache.h"
#include "gamedata/common/script_variables.h"
#include "script/backlog/read_records.h"
#include "script/host/scenario_link.h"
#include "script/host/script_call.h"
#include "script/host/script_engine.h"
#include "script/layers/save_snapshot.h"
#include "script/menus/frame_menu.h"
#include "script/save_points.h"
#include "script/scenario_choices.h"
#include "script/scenario_links.h"
#include "script/scenario_page.h"
#include "script/scenario_touch.h"
#include "script/stage/scenario_music.h"
#include "script/state/click_wait_icon.h"
#include "script/state/history_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_effects.h"
#include "script/state/scenario_state.h"
#include "script/state/system_window_port.h"
#include "script/state/voice_port.h"

namespace {

// Every process above the bottom one is told to end (its fourth operation)
// and loses the shut-down's reference, from the top down. A process that
// another owner still holds (the system windows' process while the box that
// asked for a load is answered) keeps its place for that owner to end; the
// ones below it end all the same. `keep_bottom` false ends the bottom one
// too: it is then a mode that lay over the scenario process the stack began
// with (the title a load was asked for on), not the program's base.
void EndUpperProcesses(bool keep_bottom) {
    CProcess::Stack& stack = CProcess::GetStack();
    const std::size_t first = keep_bottom ? 1 : 0;
    for (std::size_t i = stack.size(); i-- > first;) {
        if (i >= stack.size())
            continue;
        CProcess* process = stack[i];
        process->Idle();
        if (process->ref_count > 1) {
            --process->ref_count;
            LogPrintf("ShutdownScenario: process \"%s\" is still held; it stays on the stack",
                      process->Name().c_str());
            continue;
        }
        delete process;
    }
}

// The "Script" processes mirror the script stack's entries, which the engine's
// shut-down has just destroyed: none may outlive its entry.
void EndScriptProcesses() {
    CProcess::Stack& stack = CProcess::GetStack();
    for (std::size_t i = stack.size(); i-- > 0;) {
        if (i < stack.size() && stack[i]->IsName("Script"))
            delete stack[i];
    }
}

// The flags and values that a new scenario starts from, so that a restart or
// a load runs as on a fresh start whatever the last script switched.
void ResetScenarioValues(ScenarioState& s) {
    s.background = 0xFF000000u;
    for (std::int32_t flag : {kFlagLoadEnable, kFlagSaveEnable, kFlagRestartEnable})
        SetSystemFlag(flag, true);
    WindowBarState& m = s.Modes();
    for (std::int32_t flag :
         {kFlagDisableSkip, kFlagDisableCtrlSkip, kFlagDisableInput, kFlagDisableLog,
          kFlagDisableRecord, kFlagDisableSavePoint, kFlagDisableSelSkip, kFlagMsgAutoMode,
          kFlagMsgSkipFlag, kFlagSkipRender, kFlagCancelLoadSkip, kFlagEnableRealtimeScene,
          kFlagThumbnailMosaic})
        SetSystemFlag(flag, false);
    // The skip flag's call toggles the latch: both are cleared afterwards.
    m.skip_now = false;
    m.skip_latch = false;
    m.page_wait = false;
    m.remembered_page_wait = false;
    ScenarioLinkState& links = ScenarioLinks();
    links.link_mode = false;
    links.cancel_lock = false;
    m.opacity = Settings.MsgBtnAutoHide ? 0.0 : 1.0;
    s.error = s.error != 0 ? -1 : 0;
    m.auto_remembered = false;
    s.remembered_auto_wait = 0;
    m.auto_wait = 0;
    s.deadline = 0.0;
    links.pending = 0;
    s.wheel = s.input.wheel_rest;
    s.steps.clear();
    s.curtain = 0.0;
    SetSystemFlag(kFlagSSUploadEnable, false);
}

}  // namespace

void InitScriptVariables(bool reset, bool keep_game_data) {
    if (!GetScriptEngine())
        InitScriptEngine();
    GetScriptVariableTable().clear();
    SaveLoad().LoadGlobal();
    SaveSnapshots().requests.clear();
    CollectScriptGarbage();
    if (reset && !keep_game_data)
        ResetAllGameData();
    ScriptValueList args;
    args.AddBoolean(reset);
    CallScriptFunction(GetScriptEngine(), "initialized", nullptr, 0, &args);
    CollectScriptGarbage();
}

void StopScenarioSounds() {
    if (ScenarioMusic* music = InstalledScenarioMusic())
        music->StopScenarioSounds();
}

void ShutdownScenario() {
    ScenarioState& s = Scenario();
    // 1. Skinning work, the restart request, the system windows.
    if (D3D_SkinWorkersRunning() > 0)
        D3D_WaitSkinWorkersIdle();
    s.restart_request = false;
    SystemWindows().ForceCloseSystemWindows();
    // The bottom of the stack stays only when it is not a scenario process.
    // When it is one (the entry script's first process), it ends with the
    // script engine below like every scenario process, and the modes left
    // on the stack all end further down (EndUpperProcesses, the bottom
    // included).
    const CProcess::Stack& stack = CProcess::GetStack();
    const bool bottom_stays = !stack.empty() && !stack.front()->IsName("Script");
    // 2. The script engine and the display. The scenario processes go with
    // the script stack's entries, wherever they stand (the first one may be
    // the bottom of the process stack).
    ShutdownScriptEngine();
    EndScriptProcesses();
    s.keep_layers_once = false;
    ClearScenarioDisplay(true);
    // 3. The snapshot.
    ClearSaveSnapshot();
    // 4. The history and the page's timing.
    History().ClearBacklog();
    s.page.events.Clear();
    s.pending_advance = false;
    s.page_wait_seconds = 0.0;
    // 5. Text defaults and the click-wait icon.
    s.page.draw_time = -1.0;
    s.page.has_draw_point = false;
    s.text_draw_x = s.text_draw_y = 0x7FFFFFFF;
    s.page.columns = 28;
    s.icon_enabled = true;
    s.icon_follow_text = false;
    s.icon_suppressed = false;
    // 6. The modes above the bottom of the stack.
    EndUpperProcesses(bottom_stays);
    // 7. Effects, game data, touch areas, frame menus.
    Effects().clear_all();
    ResetAllGameData();
    ClearTouchAreas();
    DeleteAllMenus();
    // 8. Flags and values.
    ResetScenarioValues(s);
    // 9. Sounds, then a fresh script side ("initialized" gets true).
    if (ScenarioMusic* music = InstalledScenarioMusic())
        music->StopScenarioMusic();
    Voices().StopAllVoices();
    StopScenarioSounds();
    InitScriptVariables(true, true);
    // 10. Read marks, curtain, image cache and what is left over.
    GetReadRecords().ForgetCurrentMessage();
    s.curtain = 0.0;
    D3D_ClearImageCache();
    for (MessageSlot& slot : s.slots)
        slot.queue.clear();
    s.steps.clear();
    s.step_time = 0.0;
    ScenarioChoiceState& choices = ScenarioChoices();
    choices.records.clear();
    choices.replay_position = 0;
    ChoiceReplayInUse().pages = 0;
}

void ResetScenarioForTesting() {
    ScenarioState& s = Scenario();
    for (MessageSlot& slot : s.slots)
        slot.ReleaseObjects();
    ReleaseClickWaitIcon();
    DestroyWindowButtons();
    ClearFontCache();
    s.~ScenarioState();
    new (&s) ScenarioState();
    GetButtonBar() = ButtonBar();
    ResetScenarioLinksForTesting();
    ClearTouchAreas();
    ResetSaveSnapshotForTesting();
    ResetSavePointsForTesting();
}
