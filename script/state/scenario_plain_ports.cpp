// The plain answers of the scenario's ports: what the scenario sees of a
// neighbour that the program does not have.

#include "app/shell_hooks.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "script/host/scenario_link.h"
#include "script/state/choice_port.h"
#include "script/state/dialog_port.h"
#include "script/state/frame_menu_port.h"
#include "script/state/history_port.h"
#include "script/state/layer_port.h"
#include "script/state/link_port.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"
#include "script/state/system_window_port.h"
#include "script/state/voice_port.h"

namespace {

// Shows an empty, closed backlog whatever is sent to it: entries, voices and styles are dropped,
// so the count stays 0 even after a commit. UpdateBacklog leaves the two values passed by
// reference as they were.
class NoHistory final : public HistoryPort {
public:
    bool BacklogShown() override { return false; }
    std::size_t BacklogEntries() override { return 0; }
    void OpenBacklog() override {}
    void CloseBacklog() override {}
    void UpdateBacklog(POINT, double&, bool&) override {}
    void DrawBacklog() override {}
    void BacklogSetSpeaker(std::u16string_view) override {}
    void BacklogSetFace(std::u16string_view) override {}
    void BacklogAddVoice(std::u16string_view) override {}
    void BacklogAppendLine(std::u16string_view) override {}
    void BacklogSetStyle(const FontSpec&) override {}
    void CommitBacklogEntry() override {}
    void BacklogRecordMessage(std::u16string_view) override {}
    void DumpBacklog() override {}
    void ClearBacklog() override {}
};

// Reports silence: nothing plays and the wait is 0, even straight after PlayVoice. Speaker gives a
// default style for each name, and ReplayVoices answers false even for a list with entries.
class NoVoices final : public VoicePort {
public:
    bool VoicesPlaying() override { return false; }
    bool FirstVoicePlays() override { return false; }
    std::uint32_t VoiceWait() override { return 0; }
    void StopAllVoices() override {}
    void UpdateBackVoices(double) override {}
    SpeakerStyle Speaker(std::u16string_view) override { return {}; }
    void PlayVoice(std::u16string_view) override {}
    bool ReplayVoices(std::span<const std::u16string>) override { return false; }
};

// Without layers the screen is the background colour.
class NoLayers final : public LayerPort {
public:
    void DrawScenarioLayers() override {
        // Both the application and its device may be absent, in which case nothing is cleared. A
        // count of 0 with a null list clears the whole target, and depth goes back to 1, the far
        // end.
        if (g_D3DApplication && g_D3DApplication->device)
            g_D3DApplication->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                                            Scenario().background, 1.0f, 0);
    }
    void RunPeriodicLayerStep() override {}
    void RunLayerPrograms(double) override {}
    void UpdateLayerAnimations(double) override {}
    // Without layers a commit only empties the queued steps.
    void StartLayerAnimation(std::u16string_view, std::int32_t) override {
        // The steps belong to the scenario state, not to this port, so they would stay queued
        // after the commit if nobody emptied them here.
        Scenario().steps.clear();
    }
};

// No link exists or waits for a selection. HandleLinkMessage answers 1 for each message without
// looking at it, unlike the other answers here, so it must not be turned into 0 for uniformity.
class NoLinks final : public LinkPort {
public:
    bool LinksExist() override { return false; }
    bool LinkSelectionPending() override { return false; }
    void ReleaseLinkCancelLock() override {}
    int HandleLinkMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 1; }
    void RunTouchAreas(double) override {}
};

// Each message counts as unread, and stays so after RecordReadPosition, because the position is
// dropped. The window bar sees this through its host's MessageWasRead.
class NoSnapshot final : public SnapshotPort {
public:
    void SaveSnapshotTrigger() override {}
    void UpdateSnapshotState() override {}
    bool MessageWasRead() override { return false; }
    void RecordReadPosition(std::string_view, std::int32_t, std::int32_t) override {}
    void WriteReadRecordsIfAsked() override {}
};

// No choice is ever open or replaying, and pages are not counted.
class NoChoices final : public ChoicePort {
public:
    bool ChoiceOpen() override { return false; }
    bool Replaying() override { return false; }
    void CountPage() override {}
};

// The two answers differ but agree in meaning: without menus none can hold the scenario, and all
// of them are hidden. Answering false to the second would claim that a menu is showing.
class NoFrameMenus final : public FrameMenuPort {
public:
    bool FrameMenuHolds() override { return false; }
    bool AllMenusHidden() override { return true; }
};

// Whether a system window is open stays the shell's frame hook's answer.
class NoSystemWindows final : public SystemWindowPort {
public:
    bool SystemWindowOpen() override {
        // The hook is tested before it is called, so one that was not set counts as no window
        // open. It is looked up on each call, so a hook installed later takes effect.
        const auto& hook = ShellHooks().frame.system_window_open;
        return hook && hook();
    }
    // The one command of this class that still acts: gallery marks are passed on although there is
    // no system window.
    void SetMeFlag(std::u16string_view file) override { MarkGallerySeen(file); }
    bool SaveOrLoadMenuOpen() override { return false; }
    bool CanOpenSystemMenu() override { return false; }
    bool QuickSaveExists() override { return false; }
    bool ToggleSystemMenu() override { return false; }
    bool CloseSystemWindows() override { return false; }
    void ForceCloseSystemWindows() override {}
    // False tells the caller that no menu opened. Quick saving and loading have no result, so
    // those requests end silently.
    bool OpenSaveMenu(bool, bool) override { return false; }
    bool OpenLoadMenu(bool) override { return false; }
    void QuickSave() override {}
    void QuickLoad() override {}
};

// The variable dialog never opens, so VariableDialogOpen stays false even after
// OpenVariableDialog.
class NoDialogs final : public DialogPort {
public:
    void OpenVariableDialog() override {}
    bool VariableDialogOpen() override { return false; }
    void RefreshVariableDialog() override {}
};

}  // namespace

// Each Plain() returns one shared object, made on its first call and kept until the program ends.
// The classes have no fields, so sharing one carries nothing over between callers.
HistoryPort& HistoryPort::Plain() {
    static NoHistory port;
    return port;
}
VoicePort& VoicePort::Plain() {
    static NoVoices port;
    return port;
}
// NoLayers takes the background colour from the scenario state at each draw, so a changed colour
// shows without touching this object.
LayerPort& LayerPort::Plain() {
    static NoLayers port;
    return port;
}
LinkPort& LinkPort::Plain() {
    static NoLinks port;
    return port;
}
SnapshotPort& SnapshotPort::Plain() {
    static NoSnapshot port;
    return port;
}
ChoicePort& ChoicePort::Plain() {
    static NoChoices port;
    return port;
}
FrameMenuPort& FrameMenuPort::Plain() {
    static NoFrameMenus port;
    return port;
}
// This object is not wholly inert: it still asks the shell's hook and marks the gallery.
SystemWindowPort& SystemWindowPort::Plain() {
    static NoSystemWindows port;
    return port;
}
DialogPort& DialogPort::Plain() {
    static NoDialogs port;
    return port;
}
