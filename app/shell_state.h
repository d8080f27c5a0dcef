#pragma once

// Process-wide values of the application shell: what start-up establishes
// for the rest of the program, and the flags and counters of the message
// loop and the frame function. All are used on the user-interface thread.

#include <cstdint>

#include "platform/win32_types.h"

// --- Start-up ---------------------------------------------------------------
extern void* MainWindow;           // the main window; null until created
extern bool D3D9On12Available;     // never on this system
extern std::int32_t ScreenWidth;   // 1280 unless a larger size is chosen
extern std::int32_t ScreenHeight;  // 720 unless a larger size is chosen
extern double ScreenScale;         // min(width / 1280, height / 720)
extern RECT ContentRect;           // the centred 1280:720 area of the screen
extern double ContentAspect;       // content width / content height
extern std::int32_t InterfaceFontHeight;
extern bool ScriptStarted;  // the entry label has run; paint then runs a frame
extern bool Quitting;       // the main window is gone or shut-down has begun
extern bool PadAvailable;   // a pad device was opened

// The screen scale, content rectangle and aspect for a screen of
// `width` x `height`.
void ComputeContentRect(std::int32_t width, std::int32_t height);
// The whole part of 25 x min(width / 1280, height / 720).
std::int32_t InterfaceFontHeightFor(std::int32_t width, std::int32_t height);

// --- Message loop and frame function ------------------------------------------
extern std::int32_t TimeStopFlag;    // time stands still; the loop waits for messages
extern std::int32_t DialogModeFlag;  // a modal dialog is open over the device
extern std::int32_t RunFlag;         // 0: no time accumulates
extern std::int32_t FrameStepRequest;
extern std::int32_t ResetRequest;  // -1 after a failed switch to windowed, 1 to fullscreen
extern std::int32_t SkipDrawRequest;
extern std::int32_t SecondFrameRequest;
extern std::int32_t InFrameFlag;  // 1 while the loop is not blocked in its message wait

// A modal shell dialog or the disguise window is up: the frame time is 0,
// and a mode that becomes active re-reads its keys as released.
bool ShellPaused();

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
extern FrameCounters Frame;

// Every value above back to its state at program start (for tests).
void ResetShellState();
