// The main window procedure: the order of handling, the first handling
// (before the older menus and the processes), the activation change and the
// second handling (after them).

#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <thread>

#include "app/cursor.h"
#include "app/dialog_box.h"
#include "app/frame.h"
#include "app/main_window.h"
#include "app/menu_tracker.h"
#include "app/process.h"
#include "app/screen_mode.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/text_input.h"
#include "app/window_menu.h"
#include "app/window_ports.h"
#include "base/log.h"
#include "base/store/registry.h"
#include "base/text/product_info.h"
#include "device/gfx/d3d_application.h"
#include "device/input/input_devices.h"
#include "device/sound/music_player.h"
#include "platform/input_events.h"
#include "platform/win32_input.h"
#include "platform/window.h"

namespace {

constexpr const char16_t* kProcMainSection = u"main";

std::uint16_t LowWord(std::uintptr_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}
// Keeps the sign of a coordinate packed into the upper half. An lparam of 0xFFFB0064 gives 0xFFFB,
// which is -5; read as unsigned it would be 65531 and PointerMoved would miss a pointer above the
// top edge.
std::int16_t SignedHighWord(std::intptr_t value) {
    return static_cast<std::int16_t>((static_cast<std::uintptr_t>(value) >> 16) & 0xFFFF);
}

// Used after modal boxes and swallowed clicks, when keys or buttons may have changed without the
// game following them. Does nothing before the input layer exists.
void RefreshProcKeys() {
    if (g_DIApplication)
        DIApplication::RefreshKeyState(false);
}

// Asks for the state at this moment, not the state when the current message was queued. The mask
// keeps the index inside the 256 entries, and the top bit of an entry means the key is down.
bool ProcKeyHeld(std::uint32_t vk) {
    std::uint8_t keys[256] = {};
    platform::input::async_key_state(keys);
    return (keys[vk & 0xFF] & 0x80) != 0;
}

// The end of the window: the popup goes, the quit message is posted once.
void WindowGone() {
    Shell.FullscreenPopup.reset();
    Shell.Quitting = true;
    // CloseNow and a later WM_DESTROY both end up here. The flag lets only the first of them post
    // the quit message.
    if (!Shell.WindowGone) {
        Shell.WindowGone = true;
        platform::window::post_quit_message(0);
    }
}

// Message 1034: the window is hidden at once; Win32 destroys it here, ours
// stays until the device that draws into it is gone (DestroyMainWindow).
void CloseNow(void* window) {
    Shell.ClosingFlag = 1;
    Shell.Quitting = true;
    // The position is saved before the window is hidden, and only in windowed mode once a content
    // rectangle has been set. A minimised window is restored first so that its normal rectangle is
    // the one saved.
    if (Shell.ContentRectSet && Shell.WindowedFlag) {
        if (platform::window::is_minimized(window))
            platform::window::show_window(window, SW_RESTORE);
        platform::window::show_window(window, SW_SHOW);
        SaveWindowRect();
    }
    platform::window::show_window(window, SW_HIDE);
    WindowGone();
}

bool Fullscreen() {
    return Shell.WindowedFlag == 0;
}

// WM_MOUSEMOVE: the cursor image, and the fullscreen popup at the top edge.
void PointerMoved(void* window, std::uintptr_t wparam, std::intptr_t lparam) {
    if (!UsingSystemCursor()) {
        platform::window::set_system_cursor(platform::window::system_cursor::none);
        if (CanUseHardwareCursor())
            ShowHardwareCursor(true, false);
    }
    // Only a pointer at y 0 or above in fullscreen goes on; y 1 already returns. A held left or
    // right button also returns, so a drag to the top edge doesn't open the popup.
    if (!Fullscreen() || SignedHighWord(lparam) > 0 || (wparam & (MK_LBUTTON | MK_RBUTTON)) != 0)
        return;
    // While the disguise is up, only disguise type 1 still allows the popup.
    if (DisguiseIsUp() && Settings.FullScreenDisguiseType != 1)
        return;
    if (!Shell.FullscreenPopup)
        Shell.FullscreenPopup = BuildFullscreenPopup();
    // One request at a time: the moves queued behind it open nothing more.
    if (!Shell.PopupRequested) {
        Shell.PopupRequested = true;
        platform::window::post_message(window, WM_COMMAND, kCmdShowPopup, 0);
    }
}

// The first handling; a value ends the message with that result.
std::optional<std::intptr_t> FirstHandling(void* window, std::uint32_t message,
                                           std::uintptr_t wparam, std::intptr_t lparam) {
    // An empty result sends the message on to the older menus, the top process and SecondHandling.
    // WM_DESTROY, WM_CLOSE and kMsgCloseNow rely on this: their flags change here, before those
    // handlers run, and the real work comes last.
    switch (message) {
        case WM_CREATE:
            Shell.ClosingFlag = 0;
            platform::window::set_title(window, GetProductInfo());
            platform::window::post_message(window, kMsgCreated, 0, 0);
            return std::nullopt;
        case WM_DESTROY:
            Shell.ClosingFlag = 1;
            return std::nullopt;
        case WM_SIZE:
            if (wparam == SIZE_RESTORED) {
                // Sent, so that the running state is up to date before WM_SIZE returns. The DPI
                // fit is posted instead, which lets several queued requests collapse into one in
                // the kMsgFitToDpi case.
                platform::window::send_message(window, kMsgActivationChanged, 1, 0);
                platform::window::post_message(window, kMsgFitToDpi, 2, 0);
            } else if (wparam == SIZE_MINIMIZED) {
                platform::window::send_message(window, kMsgActivationChanged, 0, 0);
            }
            return std::nullopt;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Alt pressed and released with no other key opens the menu bar.
            // Alt's own repeats (bit 30: it was down already) keep what
            // another key cleared, as after Alt+F4 with Alt still held.
            if (wparam != VK_MENU)
                Shell.AltAlone = false;
            else if ((static_cast<std::uintptr_t>(lparam) & (1u << 30)) == 0)
                Shell.AltAlone = true;
            return std::nullopt;
        case WM_CLOSE:
            // A window manager that takes Alt+F4 asks to close between Alt's
            // press and release: that Alt went with a key too.
            Shell.AltAlone = false;
            return std::nullopt;
        case WM_ACTIVATE:
            Shell.AltAlone = false;
            // Remembers that a mouse click activated the window. The next button press uses the
            // flag up and is swallowed.
            if (LowWord(wparam) == WA_CLICKACTIVE)
                Shell.ClickActivated = true;
            if (LowWord(wparam) != WA_INACTIVE && !DisguiseIsUp())
                DisableImeInput(window);
            return std::nullopt;
        case WM_ACTIVATEAPP:
            platform::window::send_message(window, kMsgActivationChanged, wparam, 0);
            return std::nullopt;
        case WM_GETMINMAXINFO:
            if (auto* info = reinterpret_cast<MINMAXINFO*>(lparam)) {
                // Lifts the system's usual size limits, so the window may grow larger than the
                // desktop.
                info->max_size = {INT_MAX, INT_MAX};
                info->max_track_size = {INT_MAX, INT_MAX};
            }
            return 0;
        case WM_NCMOUSEMOVE:
            // Over the frame and title bar the game's hardware cursor gives way to the system
            // arrow. PointerMoved switches back once the pointer returns to the client area.
            if (CanUseHardwareCursor()) {
                ShowHardwareCursor(false, true);
                platform::window::set_system_cursor(platform::window::system_cursor::arrow);
            }
            return 0;
        case WM_SYSCOMMAND: {
            // Windows uses the low four bits of this parameter internally, so they are masked off
            // before comparing. For example, 0xF063 becomes 0xF060, which is SC_CLOSE.
            const std::uint32_t command = static_cast<std::uint32_t>(wparam & 0xFFF0);
            // Ending the message here keeps the screen saver and monitor power-off from starting
            // while the game has the window.
            if (command == SC_SCREENSAVE || command == SC_MONITORPOWER)
                return 0;
            if (command == SC_CLOSE && Shell.CloseItemGreyed)
                return 0;
            // A visible fullscreen window accepts only close and the mouse menu, so it can't be
            // moved, sized or minimised by system command. Once minimised the test no longer
            // holds, and the restore command gets through.
            if (Fullscreen() && platform::window::is_visible(window) &&
                !platform::window::is_minimized(window) && command != SC_CLOSE &&
                command != SC_MOUSEMENU) {
                return 0;
            }
            return std::nullopt;
        }
        case WM_MOUSEMOVE:
            PointerMoved(window, wparam, lparam);
            return std::nullopt;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // The click that activated the window is not the game's.
            if (Shell.ClickActivated) {
                Shell.ClickActivated = false;
                RefreshProcKeys();
                return 0;
            }
            return std::nullopt;
        case WM_ENTERSIZEMOVE:
            Shell.TimeStopFlag = 1;
            return std::nullopt;
        case WM_EXITSIZEMOVE:
            // A disguise keeps time stopped, so the end of a drag must not start it again. The
            // menu loop's exit follows the same rule.
            if (!DisguiseIsUp())
                Shell.TimeStopFlag = 0;
            return std::nullopt;
        case WM_IME_NOTIFY:
            if (wparam == IMN_OPENSTATUSWINDOW || wparam == IMN_SETOPENSTATUS)
                platform::window::post_message(window, kMsgImeOff, 0, 0);
            return std::nullopt;
        case WM_DPICHANGED:
            // The upper half of wparam holds the new DPI: 0x00900090 gives 144. The kMsgFitToDpi
            // path passes 0 because it has no new value to report.
            FitWindowToDpi(static_cast<std::uint32_t>((wparam >> 16) & 0xFFFF));
            return 1;
        case kMsgFitToDpi:
            // A later one in the queue does the work.
            if (!platform::window::has_message(kMsgFitToDpi, kMsgFitToDpi))
                FitWindowToDpi(0);
            return std::nullopt;
        case kMsgCloseNow:
            Shell.ClosingFlag = 1;
            return std::nullopt;
        case WM_ENDSESSION:
            // The session ends (the desktop logs out): the game ends as
            // message 1034 ends it, without a question that nobody would
            // answer.
            if (wparam != 0)
                CloseNow(window);
            return 0;
        case kMsgActivationChanged:
            MainWindowActivationChanged(window, wparam != 0);
            return std::nullopt;
        case kMsgReacquireInput:
            // The timer fires every 10 ms until ReacquireInputTimerProc finds the game running and
            // kills it.
            platform::window::set_timer(window, kReacquireInputTimer, 10, ReacquireInputTimerProc);
            return 0;
        case kMsgImeOff:
            if (!DisguiseIsUp())
                DisableImeInput(window);
            return 1;
        default:
            return std::nullopt;
    }
}

// WM_CLOSE: the disguise's question, else the game's quit request.
void CloseRequested(void* window) {
    if (DisguiseIsUp()) {
        // Only 1 keeps the window open; any other answer closes it at once, without the game's own
        // quit request.
        if (Disguise().AskExit() == 1) {
            Shell.ClosingFlag = 0;
            return;
        }
        CloseNow(window);
        return;
    }
    // The window is brought back before the question is asked, so that the question doesn't belong
    // to a hidden or minimised window.
    if (platform::window::is_minimized(window))
        platform::window::show_window(window, SW_RESTORE);
    if (!platform::window::is_visible(window))
        platform::window::show_window(window, SW_SHOW);
    SystemMenu().AskQuit(window);
    // Cleared even when the player has confirmed: the kMsgCloseNow posted by then sets the flag
    // again when it is handled.
    Shell.ClosingFlag = 0;
}

void SleepMessage(std::uintptr_t milliseconds, std::intptr_t sliced) {
    if (sliced == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    // Rounds up to whole 80 ms slices: 200 ms gives 279 / 80 = 3 slices, so 240 ms, and 0 gives
    // none. Between slices the wait ends early if another window has come to the front; the
    // unsliced form above always waits the full time.
    const std::uintptr_t slices = (milliseconds + 79) / 80;
    for (std::uintptr_t i = 0; i < slices; ++i) {
        if (platform::window::foreground_window() != Shell.MainWindow)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
}

void MessageBoxMessage(void* window, std::intptr_t lparam) {
    // Takes back ownership of the pointer that PostMessageBoxRequest released, so the request is
    // freed on every way out. This message must therefore carry a pointer from there, and only
    // once.
    std::unique_ptr<MessageBoxRequest> request(reinterpret_cast<MessageBoxRequest*>(lparam));
    if (!request)
        return;
    EnableDialogBox(true);
    const int answer = platform::window::message_box(request->owner, request->text,
                                                     request->caption, request->type);
    EnableDialogBox(false);
    RefreshProcKeys();
    // A quit_answer of 0 means that no answer ends the game. Otherwise the matching button closes
    // it through the queue, after this handler has finished.
    if (request->quit_answer != 0 && answer == request->quit_answer)
        platform::window::post_message(window, kMsgCloseNow, 0, 0);
}

// The second handling.
std::intptr_t SecondHandling(void* window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
    switch (message) {
        case WM_DESTROY:
            WindowGone();
            return 0;
        case WM_PAINT:
            if (Shell.ScriptStarted)
                RunFrame(false);
            return 0;
        case WM_CLOSE:
            CloseRequested(window);
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_PAUSE && !DisguiseIsUp()) {
                // A step requested with Space but still pending is dropped, so it can't carry over
                // into the new pause state.
                Shell.FrameStepRequest = 0;
                Shell.TimeStopFlag = Shell.TimeStopFlag ? 0 : 1;
                return 0;
            }
            // Works only while time is stopped: it sets the step request and lets time run in the
            // same move. Both keys are ignored while the disguise is up.
            if (wparam == VK_SPACE && Shell.TimeStopFlag && !DisguiseIsUp()) {
                Shell.FrameStepRequest = 1;
                Shell.TimeStopFlag = 0;
                return 0;
            }
            return 0;
        case WM_KEYUP:
            // Windows reports Print Screen only as a key release, so it can't be handled under
            // WM_KEYDOWN.
            if (wparam == VK_SNAPSHOT && ProcKeyHeld(VK_SHIFT)) {
                LogPrintfW(u"");
                ScenarioWindow().DumpState();
            }
            return 0;
        case WM_SYSKEYUP:
            // AltAlone was set by the Alt press and is cleared by any other key, a close request
            // or an activation change, so Alt+X doesn't open the menu. It also takes a windowed
            // game with a menu.
            if (wparam == VK_MENU && Shell.AltAlone && Shell.WindowedFlag && Shell.MainMenu &&
                !DisguiseIsUp()) {
                Shell.AltAlone = false;
                const std::uint32_t chosen = TrackWindowMenuBar(window, *Shell.MainMenu, -1);
                // 0 means that nothing was chosen. A choice is posted, so the command runs through
                // the whole procedure like any other WM_COMMAND.
                if (chosen != 0)
                    platform::window::post_message(window, WM_COMMAND, chosen, 0);
            }
            return 0;
        case WM_CHAR:
            // One UTF-16 unit arrives per message. A character outside the basic plane comes as
            // two messages, one for each surrogate, so the units must be appended in order.
            Shell.TypedChars.AppendUnit(static_cast<char16_t>(wparam & 0xFFFF));
            return 0;
        case WM_COMMAND:
            return HandleMainCommand(window, wparam, lparam);
        case WM_INITMENUPOPUP:
            InitMainMenuPopup(reinterpret_cast<WindowMenu*>(wparam));
            return 0;
        case WM_ENTERMENULOOP:
            // The menu runs its own message loop, so game time stops and the input devices are
            // released until it ends.
            Shell.TimeStopFlag = 1;
            if (g_DIApplication)
                DIApplication::SetAcquire(7, false);
            platform::window::draw_menu_bar(window);
            platform::window::invalidate_all_windows();
            return 0;
        case WM_EXITMENULOOP:
            if (!DisguiseIsUp())
                Shell.TimeStopFlag = 0;
            RefreshProcKeys();
            return 0;
        case kMsgCloseNow:
            CloseNow(window);
            return 0;
        case kMsgSleep:
            SleepMessage(wparam, lparam);
            return 0;
        case kMsgMessageBox:
            MessageBoxMessage(window, lparam);
            return 0;
        case kMsgScreenModeFailed: {
            EnableDialogBox(true);
            const std::intptr_t answer =
                ShellDialogs().ScreenModeFailure(window, static_cast<std::int32_t>(lparam));
            EnableDialogBox(false);
            RefreshProcKeys();
            // Any answer but IDNO lets the game go on, including the IDYES that the plain port
            // gives.
            if (answer == IDNO)
                platform::window::post_message(window, kMsgCloseNow, 0, 0);
            return 0;
        }
        case kMsgTextInput:
            RunTextInputRequest(window);
            RefreshProcKeys();
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// The steps signal "handled" in different ways: the disguise and the top process with 0, the input
// layer with a nonzero result, the older menus with true. Keep each test as it is when changing
// the order. A message that the disguise or the input layer ends reaches none of the steps below,
// so the flags in FirstHandling don't change for it.
std::intptr_t MainWndProc(void* window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam) {
    // 1. The disguise sees everything first.
    if (DisguiseIsUp() && Disguise().SeeMessage(window, message, wparam, lparam) == 0)
        return 0;
    // 2. The input layer.
    if (g_DIApplication && DIApplication::HandleMessage(window, message, wparam, lparam) != 0)
        return 1;
    // 3. The first handling.
    if (const std::optional<std::intptr_t> result =
            FirstHandling(window, message, wparam, lparam)) {
        return *result;
    }
    // 4. The older menus.
    if (message == WM_MOUSEMOVE || message == WM_DESTROY)
        ShellHooks().window.menu_window_message(message);
    if (ScenarioWindow().MenuWindowHook(window, message, wparam, lparam))
        return 0;
    // 5. The top process.
    if (CProcess* top = CProcess::Top();
        top && top->HandleMessage(window, message, wparam, lparam) == 0) {
        return 0;
    }
    // 6. The second handling.
    return SecondHandling(window, message, wparam, lparam);
}

bool PostMessageBoxRequest(void* window, std::unique_ptr<MessageBoxRequest> request) {
    if (!request)
        return false;
    // Released before posting, because the handler owns the request as soon as it is queued. After
    // true the caller must not touch it; if posting fails, it is deleted here and false is
    // returned.
    MessageBoxRequest* raw = request.release();
    if (platform::window::post_message(window, kMsgMessageBox, 0,
                                       reinterpret_cast<std::intptr_t>(raw))) {
        return true;
    }
    delete raw;
    return false;
}

void MainWindowActivationChanged(void* window, bool active) {
    // Before the graphics application exists, activation messages change nothing, neither flags
    // nor sound.
    if (!g_D3DApplication)
        return;
    if (Fullscreen()) {
        // A closing fullscreen window is neither shown again nor minimised, and its run state
        // stays as it was.
        if (Shell.ClosingFlag)
            return;
        if (active) {
            if (platform::window::is_minimized(window))
                platform::window::show_window(window, SW_SHOW);
        } else {
            platform::window::show_window(window, Disguise().Filter(SW_SHOWMINIMIZED));
        }
    }
    // An active game always runs. An inactive one runs only if it is windowed, not minimised and
    // PauseInactive is 0, so a fullscreen game stops whenever it loses activation.
    const bool running = active || (!Fullscreen() && Settings.PauseInactive == 0 &&
                                    !platform::window::is_minimized(window));
    Shell.RunFlag = running ? 1 : 0;
    // Read at the next start after an unclean exit.
    Settings.SafetyPause = running && !active ? 1 : 0;
    RegWriteDword(static_cast<std::uint32_t>(Settings.SafetyPause), kProcMainSection,
                  u"SafetyPause");
    if (!running) {
        // With the disguise up, a running game leaves the flag alone, so time that the disguise
        // has stopped stays stopped.
        Shell.TimeStopFlag = 1;
    } else if (!DisguiseIsUp()) {
        Shell.TimeStopFlag = 0;
    }
    // Sound follows the time flag, not the running state, so the music stays paused behind a
    // disguise even when the window is active.
    const bool still = Shell.TimeStopFlag != 0;
    PauseMusic(still ? 1 : 0);
    PauseLoopingSounds(still);
    if (still)
        ScenarioWindow().StopAnimationSoundsAndVoices();
    if (g_DIApplication) {
        // Input follows activation instead: a windowed game running in the background gives up the
        // devices to the program in front.
        DIApplication::SetAcquire(7, active);
        if (active)
            DIApplication::RefreshKeyState(false);
    }
}

void DisableImeInput(void*) {
    platform::window::close_input_method();
}

void ReacquireInputTimerProc(void* window, std::uintptr_t timer_id) {
    // Returning without killing the timer makes it try again at the next tick.
    if (Shell.RunFlag == 0)
        return;
    if (g_DIApplication) {
        DIApplication::SetAcquire(7, true);
        DIApplication::RefreshKeyState(Shell.TimeStopFlag != 0);
    }
    platform::window::kill_timer(window, timer_id);
}
