/*
 * Keeps the script's current save point and runs the script ahead with the sound muted, either to
 * get back to a saved page or to reach the next choice. ScriptSave starts a new save point: it
 * resets the page count and the choice records and asks for a snapshot. LoadReplay steps the
 * script until the saved number of pages has passed again, SkipToNextChoice until something
 * interactive is met. Both mute, clear the replay state, set the replaying flag, step under
 * MayStep's limits and finish through EndReplay. The shared SavePointState reaches the choice code
 * through InstallSavePoints, and DumpScenarioState writes the whole situation to the log.
 */
#include "script/save_points.h"

#include <string>
#include <vector>

#include "app/process.h"
#include "base/log.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "gamedata/common/script_variables.h"
#include "platform/format.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/menus/frame_menu.h"
#include "script/menus/select_menu.h"
#include "script/message/window_display.h"
#include "script/scenario_links.h"
#include "script/scenario_page.h"
#include "script/stage/scenario_music.h"
#include "script/stage/scenario_voices.h"
#include "script/state/frame_menu_port.h"
#include "script/state/history_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/system_window_port.h"

namespace {

constexpr std::int32_t kMutedCap = -10000;

// Writes the muted cap straight into the sound device (sounds playing keep
// their level, every level set meanwhile is muted) and sets the saved cap
// back through DSSound::SetAttenuationCap on every way out.
class MutedSound {
public:
    // The old cap is read before the body overwrites the ceiling.
    MutedSound() : saved_(DSSound::AttenuationCap()) {
        if (g_DirectSound)
            g_DirectSound->master_ceiling = kMutedCap;
    }
    ~MutedSound() { Restore(); }
    MutedSound(const MutedSound&) = delete;
    MutedSound& operator=(const MutedSound&) = delete;
    void Restore() {
        // EndReplay restores early and the destructor calls this again; the flag keeps that second
        // call from undoing a cap set in between.
        if (restored_)
            return;
        restored_ = true;
        DSSound::SetAttenuationCap(saved_);
    }

private:
    std::int32_t saved_;
    bool restored_ = false;
};

// Whether the replay may take another step; logs why not.
bool MayStep(const char* what, std::int32_t steps_without_page) {
    // Fetched anew for every step, since the step before may have emptied the script stack.
    const ScriptEngine* engine = GetScriptEngine();
    if (!engine || engine->stack.empty()) {
        LogPrintf("%s: the script ended before the saved position", what);
        return false;
    }
    if (ScriptErrorCount() != 0) {
        LogPrintf("%s: a script error stopped the replay", what);
        return false;
    }
    // Counts steps in a row without a new page, so a long script passes as long as pages keep
    // coming, while a loop that never shows one is stopped.
    if (steps_without_page >= kReplayStepLimit) {
        LogPrintf("%s: no page after %d script steps; the replay stops", what,
                  static_cast<int>(steps_without_page));
        return false;
    }
    return true;
}

void ClearReplayState(SavePointState& p) {
    // Choices made since the save point are answered from the first record again. The target is
    // zeroed below, so LoadReplay has to set its own after this call.
    ScenarioChoices().replay_position = 0;
    p.skip_to_choice = false;
    p.interactive_met = false;
    p.target = 0;
}

void ForgetMusicRequest() {
    if (ScenarioMusic* music = InstalledScenarioMusic())
        music->ForgetRemembered();
}

// Steps 3 and 4 of the replays: the music request carried out, the cap
// back, the looped sounds started again.
void EndReplay(SavePointState& p, MutedSound& muted) {
    p.replaying = false;
    p.target = 0;
    ScenarioMusic* music = InstalledScenarioMusic();
    if (music)
        music->PlayRemembered();
    muted.Restore();
    // Loops restart only after the cap is back, because a level set under the muted cap would be
    // muted as well.
    if (music)
        music->RestartLoops();
}

// The title cut to its field: at most 63 units, a leading "*" dropped, never
// half of a surrogate pair.
std::u16string SavePointTitle(std::u16string_view title) {
    if (!title.empty() && title.front() == u'*')
        title.remove_prefix(1);
    if (title.size() > kSavePointTitleUnits) {
        std::size_t cut = kSavePointTitleUnits;
        // If the last unit that fits is the first half of a surrogate pair, it goes too, leaving
        // 62 units instead of 63.
        if (title[cut - 1] >= 0xD800 && title[cut - 1] <= 0xDBFF)
            --cut;
        title = title.substr(0, cut);
    }
    return std::u16string(title);
}

const std::u16string& Dashes() {
    static const std::u16string dashes(44, u'-');
    return dashes;
}

// One line of the dump, written whether logging is on or not.
void Line(const std::u16string& line) {
    WriteLogText(line.c_str(), true);
}

// The names of the system flags in table order.
struct FlagName {
    std::int32_t flag;
    const char* name;
};
constexpr FlagName kFlagNames[] = {
    {kFlagLoadEnable, "LoadEnable"},
    {kFlagSaveEnable, "SaveEnable"},
    {kFlagRestartEnable, "RestartEnable"},
    {kFlagMsgAutoMode, "MsgAutoMode"},
    {kFlagDisableSkip, "DisableSkip"},
    {kFlagDisableLog, "DisableLog"},
    {kFlagDisableRecord, "DisableRecord"},
    {kFlagDisableSystemMenu, "DisableSystemMenu"},
    {kFlagDisableInput, "DisableInput"},
    {kFlagDisableSavePoint, "DisableSavePoint"},
    {kFlagDisableSelSkip, "DisableSelSkip"},
    {kFlagSSUploadEnable, "SSUploadEnable"},
    {kFlagMsgSkipFlag, "MsgSkipFlag"},
    {kFlagSkipRender, "SkipRender"},
    {kFlagMsgUpper, "MsgUpper"},
    {kFlagFaceRight, "FaceRight"},
    {kFlagMultiMsg, "MultiMsg"},
    {kFlagCancelLoadSkip, "CancelLoadSkip"},
    {kFlagEnableRealtimeScene, "EnableRealtimeScene"},
    {kFlagStrictWaitSkipped, "StrictWaitSkipped"},
    {kFlagMsgSkipMode, "MsgSkipMode"},
    {kFlagDisableCtrlSkip, "DisableCtrlSkip"},
    {kFlagThumbnailMosaic, "ThumbnailMosaic"},
    {kFlagDebugMsgFlag, "DebugMsgFlag"},
};

// The choice menu that is open: the newest choice menu in the menu list.
CSelectMenu* OpenChoiceMenu() {
    if (!ScenarioChoices().selecting)
        return nullptr;
    const std::list<CMenu*>& menus = FrameMenuGlobals().menus;
    // Newer menus of other kinds fail the cast and are passed over.
    for (auto it = menus.rbegin(); it != menus.rend(); ++it)
        if (auto* select = dynamic_cast<CSelectMenu*>(*it))
            return select;
    return nullptr;
}

}  // namespace

SavePointState& SavePoints() {
    static SavePointState state;
    return state;
}

void InstallSavePoints() {
    // The pointer stays valid until the program ends, because SavePoints returns a static object.
    ScenarioChoices().replay = &SavePoints();
}

// The installed replay pointer and the choice records are left as they are.
void ResetSavePointsForTesting() {
    SavePointState& p = SavePoints();
    p.replaying = false;
    p.skip_to_choice = false;
    p.interactive_met = false;
    p.target = 0;
    p.no_label = false;
    p.title.clear();
    p.pages = 0;
}

void ScriptSave(std::u16string_view title, std::string_view label, bool flag) {
    SavePointState& p = SavePoints();
    // A save command met again during a replay must not act: it would zero the page count the
    // replay runs on and clear the recorded choices.
    if (p.SceneReplaying())
        return;
    const ScriptEngine* engine = GetScriptEngine();
    // Only a script at the bottom of the stack may save. A nested one logs itself and its caller
    // and leaves the present save point untouched.
    if (engine && engine->stack.size() > 1) {
        const ScriptStackEntry& top = engine->stack.back();
        const ScriptStackEntry& caller = engine->stack[engine->stack.size() - 2];
        LogPrintfW(u"Save: warning. save nest(%d) \"%s\" [%S]",
                   static_cast<int>(engine->stack.size()), top.name.c_str(), top.label.c_str());
        LogPrintfW(u"                     caller \"%s\" [%S]", caller.name.c_str(),
                   caller.label.c_str());
        return;
    }
    p.title = SavePointTitle(title);
    // Choices and pages are counted from the newest save point, so both start afresh here, even if
    // saving is disabled and no snapshot follows.
    ScenarioChoices().records.clear();
    p.pages = 0;
    p.no_label = label.empty();
    if (!GetSystemFlag(kFlagSaveEnable))
        return;
    // The copies supply the terminating zero that a string view need not have. The snapshot gets
    // the full title, not the shortened one, and null for an empty label.
    const std::u16string given(title);
    const std::string label_text(label);
    const std::optional<std::int32_t> taken = SaveLoad().TakeSnapshot(
        given.c_str(), label_text.empty() ? nullptr : label_text.c_str(), flag, false, 0);
    if (!taken)
        LogPrintf("Save: no save code; the save point keeps no snapshot");
}

// False means only that there is no script engine; a replay that stopped early still returns true.
bool LoadReplay() {
    if (!GetScriptEngine())
        return false;
    SavePointState& p = SavePoints();
    if (p.pages == 0)
        return true;
    // The saved count becomes the goal and the counter starts again: with 5 saved pages, pages
    // goes to 0 and the steps bring it back up to 5.
    const std::int32_t target = p.pages;
    MutedSound muted;
    p.pages = 0;
    ClearReplayState(p);
    p.replaying = true;
    // Set after ClearReplayState, which zeroes it.
    p.target = target;
    // With no request left over, only music that the replayed script asks for plays at the end.
    ForgetMusicRequest();

    ScenarioState& s = Scenario();
    // `InterruptSkip` from the replayed script ends the replay at the next
    // message, which then shows as the last one would.
    s.replay_stop_request = false;
    std::int32_t steps_without_page = 0;
    while (p.pages < p.target && MayStep("LoadReplay", steps_without_page)) {
        const std::int32_t before = p.pages;
        RunScenarioScriptStep();
        steps_without_page = p.pages != before ? 0 : steps_without_page + 1;
        // Steps that leave no page in the current slot have nothing to commit or show.
        if (!s.Current().HoldsPage())
            continue;
        if (s.replay_stop_request && p.pages < p.target) {
            LogPrintf("LoadReplay: stopped by the script at page %d of %d",
                      static_cast<int>(p.pages), static_cast<int>(p.target));
            s.replay_stop_request = false;
            // Lowering the target ends the loop and sends this page through the last-page branch
            // below. Stopped at page 3 of 8, the target becomes 3 and page 3 is shown.
            p.target = p.pages;
        }
        if (p.pages < p.target) {
            // Recording is off just for this commit of a page passed over. The old value is put
            // back because the script may have set the flag itself.
            const bool old = SetSystemFlag(kFlagDisableRecord, true);
            History().CommitBacklogEntry();
            SetSystemFlag(kFlagDisableRecord, old);
        } else {
            // The last page is committed under the script's own flag setting, and its window
            // appears without a fade.
            History().CommitBacklogEntry();
            if (ShowMessageWindowNow(s.display))
                RefreshMessagePlanes();
        }
    }
    EndReplay(p, muted);
    // 5. Background voices that hold lines play again.
    if (ScenarioVoices* voices = InstalledScenarioVoices()) {
        // Channels may be null, and those without lines keep their enabled state.
        for (auto& [number, channel] : voices->Channels())
            if (channel && !channel->lines.empty())
                channel->enabled = true;
    }
    return true;
}

bool SkipToNextChoice() {
    const ScriptEngine* engine = GetScriptEngine();
    // All these tests come before the sound is muted or any state changes, so a refused skip has
    // no effect. The skip needs the scenario on top, no window, menu, backlog, choice or link mode
    // in the way, and both input and this skip allowed.
    if (!engine || !CProcess::IsTop("Script") || SystemWindows().SystemWindowOpen() ||
        SystemWindows().SaveOrLoadMenuOpen() || GetSystemFlag(kFlagDisableInput) ||
        GetSystemFlag(kFlagDisableSelSkip) || History().BacklogShown() ||
        !FrameMenus().AllMenusHidden() || ScenarioChoices().selecting || ScenarioLinks().link_mode)
        return false;

    SavePointState& p = SavePoints();
    MutedSound muted;
    // Unlike LoadReplay, this keeps the page count: the skipped pages add to the save point's
    // total, so a later replay runs through them too.
    ClearReplayState(p);
    p.replaying = true;
    p.skip_to_choice = true;
    // The music that plays goes on unless the skipped part changes it (a
    // cleared request would stop it at the end), and a new track plays even
    // though "MusicNo" already names it.
    const std::int32_t music_before = GetScriptVar("MusicNo");
    ScenarioMusic* music = InstalledScenarioMusic();
    if (music)
        music->Remember({music_before, 0, 100});

    std::int32_t steps_without_page = 0;
    // The flag is raised while the script is being stepped; MayStep ends the loop if the script
    // finishes, fails or shows no page for too long.
    while (!p.interactive_met && MayStep("SkipToNextChoice", steps_without_page)) {
        // The page is committed before the step that moves past it, so the one on screen when the
        // skip began also enters the backlog.
        if (Scenario().Current().HoldsPage() && !History().BacklogShown() &&
            !GetSystemFlag(kFlagDisableRecord))
            History().CommitBacklogEntry();
        const std::int32_t before = p.pages;
        RunScenarioScriptStep();
        steps_without_page = p.pages != before ? 0 : steps_without_page + 1;
    }
    // Compares only the first and last track: going from 3 to 7 sets the restart, going from 3 to
    // 7 and back to 3 does not.
    if (music && music->Remembered().number != music_before)
        music->SetRestart();
    EndReplay(p, muted);
    // Also returned when MayStep cut the skip short before a choice.
    return true;
}

void DumpScenarioState() {
    // Most lines go to the log whether logging is on or not; the lines
    // marked below only while it is on (`DebugMsgFlag`).
    const bool log_on = GetSystemFlag(kFlagDebugMsgFlag);
    // 1-2. The automatic save.
    AutoSaveInfo info;
    // The file name is printed whatever the result; the details below only when the information
    // was found.
    const bool have = SaveLoad().AutosaveInfo(&info);
    Line(platform::format(u"AutoSave   : %s", info.file.c_str()));
    if (log_on)
        Line(Dashes());
    if (have) {
        Line(platform::format(u"size       : %u", info.size));
        Line(platform::format(u"version    : %u", info.version));
        // Eight bits, eight bits and sixteen bits from the top: 0x01020003 prints as 1.2.3.
        Line(platform::format(u"ProductVer : %u.%u.%u", (info.product_version >> 24) & 0xFFu,
                              (info.product_version >> 16) & 0xFFu,
                              info.product_version & 0xFFFFu));
        Line(platform::format(u"ProductName: %S", info.product_name.c_str()));
        Line(platform::format(u"filename   : %S", info.script_name.c_str()));
        Line(platform::format(u"label      : %S", info.label.c_str()));
    }
    // 3. The flags set, in table order.
    std::u16string flags = u"Flags      :";
    for (const FlagName& f : kFlagNames) {
        if (GetSystemFlag(f.flag))
            flags += platform::format(u" %S", f.name);
    }
    // The replay state is not a system flag, so it has no row in the table and is added by hand.
    if (SavePoints().SceneReplaying())
        flags += u" Loading";
    Line(flags);
    Line(u"");
    // 4-5. The process stack from the bottom, each line indented further.
    const CProcess::Stack& processes = CProcess::GetStack();
    const ScriptEngine* engine = GetScriptEngine();
    // Without an engine this is 0, which also keeps the loop below from following the null
    // pointer.
    const std::size_t entries = engine ? engine->stack.size() : 0;
    Line(platform::format(u"ProcessStack: %d", static_cast<int>(processes.size())));
    Line(platform::format(u"ScriptStack: %d", static_cast<int>(entries)));
    Line(Dashes());
    std::string indent;
    // Counts the "Script" processes met so far: the first from the bottom belongs to the lowest
    // script stack entry, the second to the next.
    std::size_t scenario_index = 0;
    for (const CProcess* process : processes) {
        if (process->IsName("Script")) {
            // A scenario process without its stack entry shows empty names.
            std::u16string file;
            std::string label;
            if (scenario_index < entries) {
                file = engine->stack[scenario_index].name;
                label = engine->stack[scenario_index].label;
            }
            ++scenario_index;
            // The formats differ on purpose: indent and label are narrow strings and take %S, file
            // is a 16-bit string and takes %s.
            Line(platform::format(u"%S|- %S \"%s\" [%S]", indent.c_str(), process->Name().c_str(),
                                  file.c_str(), label.c_str()));
        } else {
            Line(platform::format(u"%S|- %S", indent.c_str(), process->Name().c_str()));
        }
        indent += "  ";
    }
    // 6. The message window (log only).
    if (log_on) {
        Line(u"");
        Line(u"ScreenInfo");
        Line(Dashes());
        History().DumpBacklog();
    }
    // 7. The open choice.
    if (CSelectMenu* menu = OpenChoiceMenu()) {
        Line(u"<select>");
        for (std::int32_t i = 0; i < menu->ItemCount(); ++i)
            Line(menu->GetItem(i).text);
    }
    Line(u"");
}
