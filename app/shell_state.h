#pragma once

// Process-wide values of the application shell: what start-up establishes
// for the rest of the program, and the flags and counters of the message
// loop and the frame function, in one owner, `Shell`. All are used on the
// user-interface thread.

#include <cstdint>
#include <memory>

#include "app/screen_size.h"
#include "app/typed_chars.h"
#include "app/window_menu.h"
#include "platform/win32_types.h"

struct FrameCounters {
    double last_time = 0.0;  // time base of the frame step, seconds
    std::uint32_t update_count = 1;
    std::uint32_t draw_count = 1;
    std::int32_t frames_per_second = 1;
    std::int32_t frames_this_second = 1;
    double second_start = 0.0;
    double last_second_length = 0.0;
    double last_step = 0.0;  // the step of the last frame's update phase
};

struct ShellState {
    // --- Start-up -------------------------------------------------------------
    void* MainWindow = nullptr;             // the main window; null until created
    bool D3D9On12Available = false;         // never on this system
    std::int32_t ScreenWidth = 1280;        // 1280 unless a larger size is chosen
    std::int32_t ScreenHeight = 720;        // 720 unless a larger size is chosen
    double ScreenScale = 1.0;               // min(width / 1280, height / 720)
    RECT ContentRect{0, 0, 1280, 720};      // the centred 1280:720 area of the screen
    double ContentAspect = 1280.0 / 720.0;  // content width / content height
    bool ContentRectSet = false;            // the device is set up and the content rect known
    std::int32_t InterfaceFontHeight = 25;
    bool ScriptStarted = false;  // the entry label has run; paint then runs a frame
    bool Quitting = false;       // the main window is gone or shut-down has begun
    bool PadAvailable = false;   // a pad device was opened

    // --- Main window and screen modes -----------------------------------------
    ScreenSizeCache ScreenSizeChoice;      // ChooseScreenSize's last desktop and result
    std::uint8_t WindowedFlag = 1;         // 1 while the window has its windowed look
    RECT MonitorRect{0, 0, 1280, 720};     // the monitor the game uses
    std::unique_ptr<WindowMenu> MainMenu;  // the menu bar, kept for the run; null without one
    // The fullscreen popup: a second copy of the menu, built on first use.
    std::unique_ptr<WindowMenu> FullscreenPopup;
    std::int32_t DialogCount = 0;  // modal dialogs open (EnableDialogBox)
    std::int32_t OverlayFlag = 0;  // the frame overlay is drawn
    // Set while the window is being closed or destroyed; cleared by
    // WM_CREATE and after a refused close.
    std::uint8_t ClosingFlag = 0;
    bool ClickActivated = false;   // the next button-down is swallowed
    bool AltAlone = false;         // Alt is down; no other key nor a close request came since
    bool PopupRequested = false;   // command 41041 is queued for the fullscreen popup
    bool WindowGone = false;       // the window's end ran (hidden, quit posted)
    bool CloseItemGreyed = false;  // the quit question is open: SC_CLOSE is refused
    TypedCharacters TypedChars;    // fed by WM_CHAR

    // --- Message loop and frame function --------------------------------------
    std::int32_t TimeStopFlag = 0;    // time stands still; the loop waits for messages
    std::int32_t DialogModeFlag = 0;  // a modal dialog is open over the device
    std::int32_t RunFlag = 1;         // 0: no time accumulates
    std::int32_t FrameStepRequest = 0;
    std::int32_t ResetRequest = 0;  // -1 after a failed switch to windowed, 1 to fullscreen
    std::int32_t SkipDrawRequest = 0;
    std::int32_t SecondFrameRequest = 0;
    std::int32_t InFrameFlag = 0;  // 1 while the loop is not blocked in its message wait
    FrameCounters Frame;
};

// The one shell state; ResetShellState returns it to its first values.
extern ShellState Shell;

// The screen scale, content rectangle and aspect for a screen of
// `width` x `height`.
void ComputeContentRect(std::int32_t width, std::int32_t height);
// The whole part of 25 x min(width / 1280, height / 720).
std::int32_t InterfaceFontHeightFor(std::int32_t width, std::int32_t height);

// A modal shell dialog or the disguise window is up: the frame time is 0,
// and a mode that becomes active re-reads its keys as released.
bool ShellPaused();

// Every value above back to its state at program start (for tests).
void ResetShellState();
