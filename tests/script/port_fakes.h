/*
 * Keeps the prepared answers and the record of calls in plain public fields, so a test writes some
 * before it drives the scenario and reads others after. Nothing resets itself: counters and lists
 * grow until the test clears them or compares them with an earlier value. Few calls feed back into
 * the answers; opening and closing the history window do, through backlog_shown. Install hands out
 * pointers to this object, so it has to stay alive while code asks through the ports.
 */
#pragma once

// Scenario neighbours for tests: one object that answers as a test sets it
// and counts what the scenario asks, installed into the scenario's ports
// (all but the layers and the effects, which keep their plain answers, and
// the links, which are the scenario's own links and touch areas).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ports.h"
#include "script/scenario_links.h"
#include "script/state/choice_port.h"
#include "script/state/dialog_port.h"
#include "script/state/frame_menu_port.h"
#include "script/state/history_port.h"
#include "script/state/link_port.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"
#include "script/state/system_window_port.h"
#include "script/state/voice_port.h"

namespace scenario_testing {

class FakeNeighbours : public HistoryPort,
                       public VoicePort,
                       public SnapshotPort,
                       public ChoicePort,
                       public FrameMenuPort,
                       public SystemWindowPort,
                       public DialogPort {
public:
    // History.
    bool backlog_shown = false;
    // Set by hand: recording or committing messages does not raise it, so a test that needs a
    // filled history has to say so.
    std::size_t entries = 0;
    std::vector<std::u16string> speakers;
    std::vector<std::u16string> lines;
    int dumps = 0;
    int backlog_clears = 0;
    // The shut-down's calls to the neighbours, in order.
    std::vector<std::string> calls;
    // Three commits, one of them under `DisableRecord`, give 3 here and 2 in recorded_commits.
    int commits = 0;
    int recorded_commits = 0;              // commits made while `DisableRecord` was off
    std::vector<std::u16string> recorded;  // whole messages
    // Voices.
    bool voices_playing = false;
    // Returned as it stands; it does not count down by itself.
    std::uint32_t voice_wait = 0;
    int voice_stops = 0;
    std::vector<std::u16string> played_voices;
    std::vector<std::u16string> replayed_voices;
    int back_voice_updates = 0;
    // Snapshot and read records.
    bool message_read = false;
    int snapshot_updates = 0;
    int snapshot_triggers = 0;
    // Choices, replay, menus.
    bool choice_open = false;
    bool replaying = false;
    // Starts out true, unlike the other switches, so that a fresh object reports no visible menus.
    bool menus_hidden = true;
    bool frame_menu_holds = false;
    // System windows.
    bool system_window = false;
    // Besides answering SaveOrLoadMenuOpen, this makes OpenSaveMenu and OpenLoadMenu return false.
    bool save_load_menu = false;
    bool can_open_menu = false;
    bool quick_save = false;
    std::vector<std::u16string> seen_pictures;  // SetMeFlag
    // OpenSaveMenu, OpenLoadMenu: "save"/"load", " script", " tabs".
    std::vector<std::string> menus_opened;
    // Dialogs.
    int variable_dialogs = 0;

    // Each port is a separate base class, so the type is spelled out in every call and the pointer
    // is converted to the matching base. A base added to the class needs a line here too, or its
    // port will not reach this object.
    void Install() {
        InstallPort<HistoryPort>(this);
        InstallPort<VoicePort>(this);
        InstallPort<LinkPort>(&ScenarioLinkPort());
        InstallPort<SnapshotPort>(this);
        InstallPort<ChoicePort>(this);
        InstallPort<FrameMenuPort>(this);
        InstallPort<SystemWindowPort>(this);
        InstallPort<DialogPort>(this);
    }

    bool BacklogShown() override { return backlog_shown; }
    std::size_t BacklogEntries() override { return entries; }
    void OpenBacklog() override { backlog_shown = true; }
    void CloseBacklog() override { backlog_shown = false; }
    // Leaves both references untouched, so the caller's number and flag come back as they were.
    void UpdateBacklog(POINT, double&, bool&) override {}
    void DrawBacklog() override {}
    // The view is copied into a string of its own, so the record stays valid after the caller's
    // text is gone.
    void BacklogSetSpeaker(std::u16string_view name) override { speakers.emplace_back(name); }
    void BacklogAppendLine(std::u16string_view line) override { lines.emplace_back(line); }
    void BacklogSetStyle(const FontSpec&) override {}
    void BacklogSetFace(std::u16string_view) override {}
    void BacklogAddVoice(std::u16string_view) override {}
    // The flag is read at the moment of the commit; switching it later does not change the counts.
    void CommitBacklogEntry() override {
        ++commits;
        if (!GetSystemFlag(kFlagDisableRecord))
            ++recorded_commits;
    }
    void BacklogRecordMessage(std::u16string_view message) override {
        recorded.emplace_back(message);
    }
    void DumpBacklog() override { ++dumps; }
    // Counts and logs the call but keeps speakers, lines and recorded, so a test can still read
    // what was written before the clearing.
    void ClearBacklog() override {
        ++backlog_clears;
        calls.emplace_back("ClearBacklog");
    }

    bool VoicesPlaying() override { return voices_playing; }
    // Shares one field with VoicesPlaying, so a test cannot make the two answers differ.
    bool FirstVoicePlays() override { return voices_playing; }
    std::uint32_t VoiceWait() override { return voice_wait; }
    // Leaves voices_playing as it is; a test that wants silence afterwards has to clear the field
    // itself.
    void StopAllVoices() override {
        ++voice_stops;
        calls.emplace_back("StopAllVoices");
    }
    void UpdateBackVoices(double) override { ++back_voice_updates; }
    SpeakerStyle Speaker(std::u16string_view) override { return {}; }
    void PlayVoice(std::u16string_view name) override { played_voices.emplace_back(name); }
    // Empty names are skipped, and the result tells whether at least one name was left: an empty
    // name followed by v1 records v1 and gives true, while a list of empty names, or no names,
    // gives false. The names go to replayed_voices, not to played_voices.
    bool ReplayVoices(std::span<const std::u16string> names) override {
        bool any = false;
        for (const std::u16string& name : names) {
            if (!name.empty()) {
                replayed_voices.push_back(name);
                any = true;
            }
        }
        return any;
    }

    void SaveSnapshotTrigger() override { ++snapshot_triggers; }
    void UpdateSnapshotState() override { ++snapshot_updates; }
    bool MessageWasRead() override { return message_read; }
    void RecordReadPosition(std::string_view, std::int32_t, std::int32_t) override {}
    void WriteReadRecordsIfAsked() override {}

    bool ChoiceOpen() override { return choice_open; }
    bool Replaying() override { return replaying; }
    void CountPage() override {}

    bool FrameMenuHolds() override { return frame_menu_holds; }
    bool AllMenusHidden() override { return menus_hidden; }

    bool SystemWindowOpen() override { return system_window; }
    void SetMeFlag(std::u16string_view file) override { seen_pictures.emplace_back(file); }
    bool SaveOrLoadMenuOpen() override { return save_load_menu; }
    bool CanOpenSystemMenu() override { return can_open_menu; }
    bool QuickSaveExists() override { return quick_save; }
    bool ToggleSystemMenu() override { return false; }
    // Reports whether a window was open but leaves system_window set, so a second call gives the
    // same answer until the test changes the field.
    bool CloseSystemWindows() override {
        calls.emplace_back("CloseSystemWindows");
        return system_window;
    }
    void ForceCloseSystemWindows() override { calls.emplace_back("ForceCloseSystemWindows"); }
    // The attempt is noted before the answer is formed, so a refused call is listed too. From the
    // script without tabs the entry reads "save script". Success does not set save_load_menu, so a
    // second call succeeds as well.
    bool OpenSaveMenu(bool from_script, bool mode_tabs) override {
        menus_opened.push_back(std::string("save") + (from_script ? " script" : "") +
                               (mode_tabs ? " tabs" : ""));
        return !save_load_menu;
    }
    bool OpenLoadMenu(bool from_script) override {
        menus_opened.push_back(std::string("load") + (from_script ? " script" : ""));
        return !save_load_menu;
    }
    void QuickSave() override {}
    void QuickLoad() override {}

    void OpenVariableDialog() override { ++variable_dialogs; }
    // Stays false even after OpenVariableDialog; the count in variable_dialogs is the trace to
    // check.
    bool VariableDialogOpen() override { return false; }
    void RefreshVariableDialog() override {}
};

}  // namespace scenario_testing
