/*
 * Runs the scenario once per frame: it reads the input, lets the reader turn or hide pages, counts
 * the waits down and lets the script run when nothing holds it. In each frame input comes before
 * the waits, so an accepted advance can reach the script at once, and a closing phase runs even
 * behind another window of the program. A frame-wide busy flag keeps one input from acting twice.
 * Window messages take a separate path to the links, while script entries create and release the
 * process through the engine's hook. All of it shares the one scenario state with the page code.
 */
#include "script/scenario_process.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "app/settings.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "device/input/input_devices.h"
#include "device/sound/sound_by_name.h"
#include "device/texture/d3d_plane.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/scenario_page.h"
#include "script/state/choice_port.h"
#include "script/state/click_wait_icon.h"
#include "script/state/dialog_port.h"
#include "script/state/frame_menu_port.h"
#include "script/state/history_port.h"
#include "script/state/layer_port.h"
#include "script/state/link_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_effects.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"
#include "script/state/system_window_port.h"
#include "script/state/voice_port.h"

namespace {

constexpr int kCustomAdvance = 1;
constexpr int kCustomEnter = 4;
constexpr int kCustomEscape = 5;
constexpr int kVirtualKeyPadAccept = 0xC3;
// Used as the pointer's position while the main window is inactive.
constexpr std::int32_t kOutside = std::numeric_limits<std::int32_t>::min();

// Nine tenths of the range, so a range of 1000 needs 900. The minimum of 1 matters when the range
// is 0, where a resting stick would otherwise count as pushed.
std::int32_t StickThreshold(const ScenarioInput& in) {
    return std::max(1, in.stick_range * 9 / 10);
}

bool ProcessInputAllowed() {
    return !GetSystemFlag(kFlagDisableInput);
}

void PlaySe(const char16_t* name) {
    tavrin::sound::play(name, 1.0f, 0.0f);
}

// Nothing triggered any more for the rest of this frame (the key state was
// read again).
void ForgetTriggers(ScenarioInput& in) {
    // Making both key states equal removes the fresh presses but leaves held keys held.
    std::copy(std::begin(in.keys), std::end(in.keys), std::begin(in.previous_keys));
    in.left_triggered = in.right_triggered = false;
    for (bool& b : in.pad_triggered)
        b = false;
    if (g_DIApplication)
        DIApplication::RefreshKeyState(false);
}

// The planes' callbacks run only when HideMessageWindow reports that they are needed.
void HideWindow(bool at_once) {
    ScenarioState& s = Scenario();
    if (HideMessageWindow(s.display, at_once, Settings.AdvEffectEnable != 0))
        RefreshMessagePlanes();
}

void ShowWindow() {
    ScenarioState& s = Scenario();
    ShowMessageWindow(s.display, Settings.AdvEffectEnable != 0);
    SetClickWaitReady(true);
}

void StopVoicesOnSkip() {
    if (Settings.VoiceSkip && Voices().VoicesPlaying())
        Voices().StopAllVoices();
}

struct FrameFlags {
    bool busy = false;
};

// While links exist, the pad works them through keys.
void PadToKeys(ScenarioState& s, double dt) {
    const ScenarioInput& in = s.input;
    // The lock holds until SPACE and ESC are up and pad button 1 is not newly pressed, so the
    // press that was under way when the lock was set does not cancel the choice.
    if (!in.pad_triggered[1] && !in.KeyDown(VK_SPACE) && !in.KeyDown(VK_ESCAPE))
        Links().ReleaseLinkCancelLock();
    const std::int32_t t = StickThreshold(in);
    // One key per frame, buttons before the stick and vertical before horizontal: a stick pushed
    // diagonally up and left gives VK_UP.
    std::int32_t key = 0;
    if (in.pad_triggered[0] || in.pad_triggered[3])
        key = VK_RETURN;
    else if (in.pad_triggered[1])
        key = VK_SPACE;
    else if (in.stick_y <= -t)
        key = VK_UP;
    else if (in.stick_y >= t)
        key = VK_DOWN;
    else if (in.stick_x <= -t)
        key = VK_LEFT;
    else if (in.stick_x >= t)
        key = VK_RIGHT;
    s.repeat_timer = std::max(0.0, s.repeat_timer - dt);
    bool fresh = false;
    // A changed key acts at once, whatever time was left for the previous one. Letting go is a
    // change to 0, which posts nothing.
    if (key != s.repeat_key) {
        s.repeat_timer = 0.0;
        fresh = true;
        s.repeat_key = key;
    }
    // The first post is followed by the longer delay, later ones by the interval: with 0.5 and 0.1
    // seconds a held direction posts at about 0, 0.5, 0.6 and 0.7. The messages come back through
    // HandleMessage, the same way as real keys.
    if (key != 0 && (fresh || s.repeat_timer <= 0.0)) {
        if (Shell.MainWindow)
            platform::window::post_message(Shell.MainWindow, WM_KEYDOWN,
                                           static_cast<std::uintptr_t>(key), fresh ? 0x4001 : 1);
        s.repeat_timer = fresh ? in.repeat_delay : in.repeat_interval;
    }
    if (s.repeat_timer <= 0.0)
        s.repeat_key = 0;
}

// A right click counts only with the pointer inside; keys and pad buttons have no such condition.
bool CancelInput(const ScenarioInput& in) {
    return (in.right_triggered && in.cursor_inside) || in.KeyTriggered(VK_ESCAPE) ||
           in.KeyTriggered(VK_BACK) || in.KeyTriggered(VK_SPACE) ||
           in.CustomKeyTriggered(kCustomEscape) || in.pad_triggered[1] || in.pad_triggered[2];
}

// The reader turns the page (or shows the rest of it, or the window).
void Advance(ScenarioState& s, FrameFlags& f, bool by_wheel) {
    WindowBarState& m = s.Modes();
    bool inside = s.input.cursor_inside;
    s.bar->MovePointerOffButton(s.input.cursor, inside);
    // Cleared before the branches, so that only a wheel turn in this call can set it again.
    s.pending_advance = false;
    if (s.display.state[s.display.current] == kDisplayShownCurrent) {
        if (m.page_wait) {
            if (!s.page.events.AllMessageEventsDone()) {
                // The first advance on an unfinished page completes its text: the remaining glyphs
                // become due now and HandleInput fires them later in the same frame.
                s.page.events.MakeDue(s.page.clock);
                if (by_wheel) {
                    // A wheel turn goes one step further than a click: the flag makes HandleInput
                    // turn the page in a following frame without new input.
                    s.pending_advance = true;
                } else if (s.page_wait_seconds > 0.0) {
                    // The text no longer needs time, so only the page's own seconds remain: a 2
                    // second page set to 5000 ms by EndPage drops to 2000. Clearing the seconds
                    // lets this happen once per page.
                    m.auto_wait = Settings.MsgAutoNoVoiceToSkip && m.auto_mode
                                      ? 0u
                                      : static_cast<std::uint32_t>(s.page_wait_seconds * 1000.0);
                    s.page_wait_seconds = 0.0;
                }
            } else {
                LeaveScenarioPage(true);
                if (!s.input.left_down)
                    SelectCursorShape(0);
            }
        }
    } else {
        ShowWindow();
    }
    // An advance normally stops skipping. With MsgSkipLowCancel set and a choice open, the latch
    // is kept.
    if (!(Settings.MsgSkipLowCancel && Choices().ChoiceOpen()))
        m.skip_latch = false;
    f.busy = true;
    // Uses up the turn gathered so far, so one movement of the wheel does not turn another page in
    // the next frame.
    s.wheel = s.input.wheel_rest;
    // Advancing also ends a strict wait. The result is -1, whereas a deadline that runs out by
    // itself leaves 0.
    if (s.deadline != 0.0) {
        s.deadline = 0.0;
        s.error = -1;
    }
}

void HandleInput(ScenarioState& s, FrameFlags& f, bool system_window) {
    ScenarioInput& in = s.input;
    WindowBarState& m = s.Modes();
    const bool allowed = ProcessInputAllowed();
    // A cancel input, while the script has a cancel label.
    CScriptProcess* top = TopScriptProcess();
    if (allowed && m.page_wait && top && !top->cancel_label.empty() && CancelInput(in)) {
        // The script reads this mark through IsCancelInput. Clearing the page wait lets it run on
        // to do so, and the busy flag stops the same press from turning the page or hiding the
        // window.
        top->cancel_input = 1;
        PlaySe(u"se002");
        m.page_wait = false;
        s.wheel = in.wheel_rest;
        f.busy = true;
        ForgetTriggers(in);
    }
    // The stick counts once per push down.
    const std::int32_t t = StickThreshold(in);
    // With a threshold of 900, the positions 0, 950, 950, 0, 950 count in the second and the fifth
    // frame only; the stick must come back below the threshold in between.
    bool stick_down = false;
    if (in.stick_y >= t) {
        stick_down = s.stick_inside;
        s.stick_inside = false;
    } else {
        s.stick_inside = true;
    }
    // Turning the page.
    if (allowed && !f.busy && !system_window && !History().BacklogShown()) {
        const std::int32_t half = in.wheel_half_notch;
        const bool wheel_towards =
            in.main_window_active && s.wheel < -half && s.wheel_hold_off <= 0.0;
        const bool shown_current = s.display.state[s.display.current] == kDisplayShownCurrent;
        // ESC and BACK belong here only while the window is not fully shown, where Advance brings
        // it back. Advance then sets the busy flag, so the hiding code below does not take the
        // window away again in the same frame.
        const bool other =
            stick_down || s.pending_advance || (in.left_triggered && in.cursor_inside) ||
            (!shown_current && (in.KeyTriggered(VK_ESCAPE) || in.KeyTriggered(VK_BACK) ||
                                in.CustomKeyTriggered(kCustomEscape))) ||
            in.KeyTriggered(VK_RETURN) || in.KeyTriggered(kVirtualKeyPadAccept) ||
            in.CustomKeyTriggered(kCustomEnter) || in.KeyTriggered(VK_DOWN) ||
            in.KeyTriggered(VK_NUMPAD2) || in.CustomKeyTriggered(kCustomAdvance) ||
            in.pad_triggered[0] || in.pad_triggered[3];
        if (wheel_towards || other) {
            // A click or key in the same frame outranks the wheel, so the advance then completes
            // the text without also asking for the page turn.
            Advance(s, f, wheel_towards && !other);
        } else if (in.main_window_active && s.wheel > half && s.wheel_hold_off <= 0.0) {
            // A turn the other way is discarded. Left to add up, it would have to be wound back
            // before the wheel could advance again.
            s.wheel = in.wheel_rest;
        }
    }
    // The glyphs whose time has come.
    s.page.clock += s.frame_dt;
    if (!s.page.events.AllMessageEventsDone() && PrepareCurrentLayers())
        s.page.events.Fire(s.page.clock, true, s.Current().layers.half_height);
    // The mark waits only where the reader sees the finished page: not while
    // the window is hidden, nor under the backlog, a system window or a menu
    // (which would otherwise show it again every frame over them).
    SetClickWaitReady(s.page.events.AllMessageEventsDone() &&
                      s.display.state[s.display.current & 1] == kDisplayShownCurrent &&
                      !History().BacklogShown() && !system_window &&
                      !SystemWindows().SaveOrLoadMenuOpen() && FrameMenus().AllMenusHidden());
    // Hiding the window, or stopping skip and auto mode.
    if (allowed && !f.busy && !system_window &&
        (s.Current().HoldsPage() || History().BacklogShown()) &&
        ((in.right_triggered && in.cursor_inside) || in.KeyTriggered(VK_SPACE) ||
         in.KeyTriggered(VK_ESCAPE) || in.CustomKeyTriggered(kCustomEscape) ||
         in.pad_triggered[1])) {
        // While skip or auto mode runs, this input only stops them; the window and the backlog are
        // touched by the next press.
        if (!m.skip_latch && !m.auto_mode) {
            if (History().BacklogShown()) {
                History().CloseBacklog();
                PlaySe(u"se002");
            } else if (m.page_wait) {
                // Hide and show act on every slot at once; the current
                // slot's state decides.
                if (s.display.state[s.display.current & 1] == kDisplayShownCurrent)
                    HideWindow(false);
                else
                    ShowWindow();
                // Read after the change, so the mark follows the window's new state.
                SetClickWaitShown(s.display.state[s.display.current] == kDisplayShownCurrent);
                if (Settings.VoiceSkip)
                    Voices().StopAllVoices();
            }
        } else {
            m.skip_latch = false;
            if (m.auto_mode)
                s.bar->ToggleAuto();
        }
    }
}

// The waits, then one script step when nothing holds the scenario.
void WaitsAndScriptStep(ScenarioState& s, std::uint32_t elapsed_ms, bool system_window) {
    WindowBarState& m = s.Modes();
    const bool skip = m.skip_now;
    // Skip mode removes the curtain time at once; otherwise it runs down to 0 and holds the script
    // until then.
    s.curtain = skip ? 0.0 : std::max(0.0, s.curtain - s.frame_dt);
    if (!ProcessInputAllowed() || GetSystemFlag(kFlagDisableSkip))
        m.skip_latch = false;
    // These holds return before any countdown, so a timed page keeps its remaining time while a
    // menu or the backlog is open.
    if (s.curtain != 0.0 || Links().LinkSelectionPending() || FrameMenus().FrameMenuHolds() ||
        system_window || History().BacklogShown())
        return;
    // In auto mode the countdown does not start until the voices have ended.
    if (m.auto_mode && m.auto_wait > 0) {
        if (Voices().VoicesPlaying())
            return;
        Voices().StopAllVoices();
    }
    if (!skip) {
        // With 40 ms left and frames of 16 ms the rest goes to 24, then 8, and the third frame
        // ends the wait. What that frame has left over is not carried on.
        if (elapsed_ms < m.auto_wait) {
            m.auto_wait -= elapsed_ms;
            return;
        }
        if (m.auto_wait > 0) {
            m.auto_wait = 0;
            m.page_wait = false;
            // In dual mode the slot marked is the other one: (0 + 1) & 1 is 1 and (1 + 1) & 1 is
            // 0. LeaveScenarioPage gives the counter the same -1.
            MessageSlot& slot = s.display.dual ? s.slots[(s.display.current + 1) & 1] : s.Current();
            slot.page_counter = -1;
        }
        if (s.deadline != 0.0) {
            if (s.deadline > GetScenarioClock())
                return;
            s.deadline = 0.0;
            // 0 tells the script that the deadline ran out, as opposed to -1 for a wait that was
            // cut short.
            s.error = 0;
        }
    } else {
        // Skip drops both kinds of wait. A strict wait that could not be ended early has 0 here
        // and keeps it.
        m.auto_wait = 0;
        s.deadline = 0.0;
        if (s.error != 0)
            s.error = -1;
    }
    if (m.page_wait) {
        // Reached when auto mode meets a waiting page that has no countdown, such as when it is
        // switched on while the page stands. The page wait is exchanged for the interval, and the
        // script goes on once that has run out.
        if (m.auto_mode) {
            m.page_wait = false;
            m.auto_wait = static_cast<std::uint32_t>(std::max(0, Settings.MsgAutoInterval));
            s.remembered_auto_wait = m.auto_wait;
            m.auto_remembered = true;
            m.remembered_page_wait = true;
            StartModeAnimation();
            return;
        }
        // Without skip or auto mode the page stands until the reader's input clears the wait.
        if (!skip)
            return;
        if (History().BacklogShown()) {
            History().CloseBacklog();
            return;
        }
        LeaveScenarioPage(false);
        SelectCursorShape(0);
    }
    // From here nothing holds the scenario, so the remembered waits of the last page no longer
    // apply and are dropped before the script runs.
    m.auto_remembered = false;
    m.remembered_page_wait = false;
    s.remembered_auto_wait = 0;
    Snapshots().WriteReadRecordsIfAsked();
    if (Dialogs().VariableDialogOpen())
        Dialogs().RefreshVariableDialog();
    if (GetScriptEngine())
        RunScript();
}

// What runs every frame, also behind another window: animations, the
// snapshot, background voices, the hand-over to another mode, a restart.
void EndPhase(ScenarioState& s, double dt) {
    Layers().RunLayerPrograms(dt);
    // Must follow the glyph drawing and the layer programs, because PrepareCurrentLayers leaves
    // the message layers bound as the render target.
    ResetRenderTargetToBackBuffer();
    Snapshots().UpdateSnapshotState();
    Voices().UpdateBackVoices(dt);
    // Another mode has taken over the top of the stack. The layers survive only when that mode is
    // Camp. The latch keeps input still held on the way back from acting on the scenario until
    // LatchHeld finds none.
    if (!CProcess::IsTop("Script") && !CProcess::IsTop("SystemMenu") && CProcess::Top()) {
        ClearScenarioDisplay(!CProcess::IsTop("Camp"));
        s.input_latch = true;
    }
    if (s.restart_request) {
        // Cleared before the call, so a request made during the restart is kept for the next
        // frame.
        s.restart_request = false;
        RestartScript();
    }
}

// Directions are tested as held, the confirming and cancelling keys as newly pressed, and the
// stick by its distance to either side.
bool LatchHeld(const ScenarioInput& in) {
    static constexpr int kHeld[] = {VK_LEFT,    VK_RIGHT,   VK_UP,      VK_DOWN,
                                    VK_NUMPAD2, VK_NUMPAD4, VK_NUMPAD6, VK_NUMPAD8};
    for (int vk : kHeld)
        if (in.KeyDown(vk))
            return true;
    if (in.KeyTriggered(VK_RETURN) || in.KeyTriggered(kVirtualKeyPadAccept) ||
        in.CustomKeyTriggered(kCustomEnter) || in.KeyTriggered(VK_ESCAPE) ||
        in.KeyTriggered(VK_BACK) || in.CustomKeyTriggered(kCustomEscape))
        return true;
    const std::int32_t t = StickThreshold(in);
    if (std::abs(in.stick_x) >= t || std::abs(in.stick_y) >= t)
        return true;
    for (bool b : in.pad_triggered)
        if (b)
            return true;
    return false;
}

}  // namespace

// Used when a page is left by the reader, at once, or by skip mode, with the window's normal
// hiding. With page wait, countdown and deadline all cleared, WaitsAndScriptStep finds no wait of
// this page left.
void LeaveScenarioPage(bool at_once) {
    ScenarioState& s = Scenario();
    WindowBarState& m = s.Modes();
    s.Current().page_counter = -1;
    m.page_wait = false;
    m.auto_wait = 0;
    s.deadline = 0.0;
    if (s.error != 0)
        s.error = -1;
    HideWindow(at_once);
    StopVoicesOnSkip();
}

void HideScenarioWindow(bool at_once) {
    HideWindow(at_once);
}

// The name is what TopScriptProcess and the IsTop tests look for. TopScriptProcess casts on the
// name alone, so no other class may use it.
CScriptProcess::CScriptProcess() : CProcess("Script") {}

CScriptProcess::~CScriptProcess() = default;

int CScriptProcess::Update(double seconds) {
    ScenarioState& s = Scenario();
    const double dt = seconds;
    s.frame_dt = dt;
    // Read once at the start, so every later step of the frame sees the same presses;
    // ForgetTriggers is the one place that removes them early.
    ReadScenarioInput(s.input);
    ScenarioInput& in = s.input;
    WindowBarState& m = s.Modes();
    s.bar->Settings() =
        WindowBarSettings{Settings.MsgSkipUnseen != 0, Settings.MsgBtnAutoHide != 0,
                          Settings.CursorAutoMove != 0, Settings.PauseInactive != 0};
    FrameFlags f;
    // Timers.
    if (s.backlog_timer > 0.0) {
        // Input stays blocked through the busy flag while this timer runs.
        s.backlog_timer -= dt;
        f.busy = true;
    }
    if (s.wheel_hold_off > 0.0)
        s.wheel_hold_off -= dt;
    const bool system_window = SystemWindows().SystemWindowOpen();
    // The wheel.
    if (s.wheel_enable && in.wheel_half_notch > 0) {
        // Wheel movement that cannot be used is thrown away, so it does not turn a page once the
        // block ends.
        if (!ProcessInputAllowed() || f.busy || system_window)
            s.wheel = in.wheel_rest;
        else
            s.wheel += in.wheel;
    }
    // Effects.
    UpdateScenarioEffects(dt);
    // A frame of 0.0004 s counts as 1 ms and one of 0.0164 s as 16. Without the minimum, very
    // short frames would round to 0 and a countdown would never end.
    const std::uint32_t elapsed_ms =
        dt > 0.0 ? std::max<std::uint32_t>(1, static_cast<std::uint32_t>(dt * 1000.0)) : 0;
    // Another window of the program in front: only the end phase.
    if (!in.other_window_active) {
        // The variable dialog.
        if (in.windowed && !Dialogs().VariableDialogOpen() &&
            Shell.TypedChars.EndsWith(std::string_view("checkvar"))) {
            // Cleared so that the typed word opens the dialog once and not again in the next
            // frame.
            Shell.TypedChars.Clear();
            Dialogs().OpenVariableDialog();
        }
        // The click-wait icon.
        if (!s.click_icon && !(s.click_flags & 1u)) {
            // The icon needs the frame's positions, which SetMessageFrame sets to 0 whenever the
            // frame changes.
            if (s.Current().points[0].x == 0)
                PrepareWindowFrame();
            CreateClickWaitIcon();
        }
        // One active mode below (a battle the script is setting up).
        auto& stack = CProcess::GetStack();
        // Looks from the top for the first process that is neither the script nor the system menu
        // and updates it if it is active. The loop ends right after the call, so the iterator is
        // not used on a stack that Update may have changed.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            CProcess* p = *it;
            if (p->IsName("Script") || p->IsName("SystemMenu"))
                continue;
            if (!p->active)
                break;
            p->Update(dt);
            break;
        }
        // Touch areas and idle labels; the pad for links.
        Links().RunTouchAreas(dt);
        if (Links().LinksExist())
            PadToKeys(s, dt);
        // Pad button 3 toggles skip.
        if (!f.busy && !system_window && in.pad_triggered[3]) {
            // The busy flag matters here because HandleInput also takes button 3 as an advance;
            // without it the same press would turn the page.
            s.bar->ToggleSkip();
            f.busy = true;
        }
        // Skip state.
        const bool was = m.skip_now;
        // Settled once per frame for the waits and the page options. A change makes the frame
        // busy, so the input that caused it does nothing else.
        m.skip_now = s.bar->IsSkipRequested();
        if (m.skip_now != was)
            f.busy = true;
        if (!m.skip_now) {
            s.display.fade_time = std::max(0.0, s.display.fade_time - dt);
        } else {
            s.display.fade_time = 0.0;
            if (m.auto_mode) {
                // Skip and auto mode do not run together; skip wins.
                s.bar->ToggleAuto();
                f.busy = true;
            }
        }
        // The cursor.
        if (!in.main_window_active) {
            in.cursor = POINT{kOutside, kOutside};
            in.cursor_inside = false;
        }
        // The input latch.
        if (s.input_latch && !LatchHeld(in))
            s.input_latch = false;
        // The bar and the history window.
        s.bar->UpdateWindowBar(in.cursor, dt);
        // The buttons under a moved pointer light up.
        if (in.cursor.x != s.last_cursor.x || in.cursor.y != s.last_cursor.y) {
            // Hover follows real movement only, so a resting pointer does not take the highlight
            // back from a button chosen in another way.
            s.last_cursor = in.cursor;
            UpdateButtonHover(in.cursor, false, false);
        }
        double step = dt;
        if (!s.input_latch) {
            History().UpdateBacklog(in.cursor, step, f.busy);
            bool handled = false;
            bool inside = in.cursor_inside;
            s.bar->HandleWindowButtonInput(handled, inside);
            // A click on a window button must not also turn the page.
            if (handled)
                f.busy = true;
        }
        // The page clock and the curtain use the step as it stands after the history window's
        // update, while EndPhase gets the full frame time. With the latch set, the clock still
        // runs but no glyphs are fired.
        s.frame_dt = step;
        // The reader's input, the waits and the script step.
        if (!s.input_latch)
            HandleInput(s, f, system_window);
        else
            s.page.clock += s.frame_dt;
        // Placed after the input, so a page the reader has just left lets the script run in the
        // same frame.
        WaitsAndScriptStep(s, elapsed_ms, system_window);
    }
    EndPhase(s, dt);
    return 1;
}

int CScriptProcess::Draw() {
    DrawScenario();
    return 1;
}

// Returns 0 for a message that was used and 1 for one left to others. While a dialog is open
// nothing is taken.
int CScriptProcess::HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam) {
    if (Shell.DialogModeFlag)
        return 1;
    ScenarioState& s = Scenario();
    switch (message) {
        case WM_MOUSEWHEEL: {
            const auto delta = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
            // Partial turns add up to whole notches of 120: two messages of -80 make -160, which
            // posts one VK_DOWN and leaves -40. One message posts at most one key, even for a
            // larger turn.
            s.wheel_remainder += delta;
            if (s.wheel_remainder < -119) {
                platform::window::post_message(window, WM_KEYDOWN, VK_DOWN, 0);
                s.wheel_remainder = -((-s.wheel_remainder) % 120);
            } else if (s.wheel_remainder > 119) {
                platform::window::post_message(window, WM_KEYDOWN, VK_UP, 0);
                s.wheel_remainder %= 120;
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            SelectCursorShape(1);
            Links().HandleLinkMessage(message, wparam, lparam);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            Links().HandleLinkMessage(message, wparam, lparam);
            return 0;
        case WM_KEYDOWN: {
            // With input disabled the keys are reported as used, so they go no further.
            if (!ProcessInputAllowed())
                return 0;
            switch (wparam) {
                case VK_RETURN:
                case VK_ESCAPE:
                case VK_SPACE:
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN:
                    Links().HandleLinkMessage(message, wparam, lparam);
                    return 0;
                default:
                    return 1;
            }
        }
        default:
            return 1;
    }
}

std::int32_t ScenarioProcessHook(ScriptEngine* engine, std::int32_t event, std::int32_t success,
                                 void* user) {
    static_cast<void>(engine), static_cast<void>(success), static_cast<void>(user);
    switch (event) {
        case kScriptHookQueryScenarioOnTop:
            return CProcess::IsTop("Script") ? 1 : 0;
        case kScriptHookPushed:
            // The pointer is not kept here; the popped event finds the process again through the
            // process stack.
            new CScriptProcess();
            return 1;
        case kScriptHookPopped: {
            // The entry's own process: a mode the popped label opened (a
            // system window's process) may lie above it, and must keep its
            // references.
            CProcess* own = TopScriptProcess();
            if (!own) {
                LogPrintf("ScenarioProcessHook: a script entry was popped without its process");
                return 1;
            }
            // The process goes only when its last reference does, so another holder can outlive
            // the script entry.
            if (--own->ref_count <= 0)
                delete own;
            return 1;
        }
        default:
            return 1;
    }
}

// Searches from the top, so with nested scripts the innermost one is found, even beneath another
// mode's process. Null when no script process exists.
CScriptProcess* TopScriptProcess() {
    auto& stack = CProcess::GetStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->IsName("Script"))
            return static_cast<CScriptProcess*>(*it);
    return nullptr;
}

void SetCancelLabel(const char* label) {
    CScriptProcess* p = TopScriptProcess();
    if (!p)
        return;
    // Null and an empty label both remove the label together with a cancel already noted. Setting
    // a new label leaves that mark as it is.
    if (!label || !*label) {
        p->cancel_label.clear();
        p->cancel_input = 0;
        return;
    }
    p->cancel_label = label;
}

const char* GetCancelLabel() {
    CScriptProcess* p = TopScriptProcess();
    // The pointer belongs to the process's own string: it is good only until the label changes or
    // the process is deleted.
    return p && !p->cancel_label.empty() ? p->cancel_label.c_str() : nullptr;
}

bool IsCancelInput() {
    CScriptProcess* p = TopScriptProcess();
    // Asking does not clear the mark; it lasts until the label is removed.
    return p && p->cancel_input != 0;
}
