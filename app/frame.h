#pragma once

// The frame function and the message loop. A frame measures the time step,
// keeps the device usable, runs the update phase (input, plane callbacks,
// menus, the process stack) and the draw phase, and presents the back buffer.
// The loop waits for window messages only when time stands still; otherwise
// it runs frames whenever no message waits.

#include <cstdint>

// The time-step limits: 1/990 s at least (a faster frame sleeps 1 ms once),
// 1/15 s at most.
inline constexpr double kMinFrameStep = 1.0 / 990.0;
inline constexpr double kMaxFrameStep = 1.0 / 15.0;
// The step of one frame advanced while time stands still (Space).
inline constexpr double kSingleFrameStep = 1.0 / 30.0;

// One frame. With real false the time step is 0 and input is not polled.
void FrameProc(bool real);
// FrameProc under 53-bit floating-point precision, and once more at once
// when the second-frame request is set.
void RunFrame(bool real);

// The time step of a frame from the clock and the flags (update steps 3-5):
// resets `time_base` when it is 0, while not running or while time stands
// still; sleeps 1 ms and measures once more when the step is below
// kMinFrameStep; then moves the time base to now. Exposed for tests.
double MeasureFrameStep(double& time_base);

// Polls every input device and, when the pad's tenth button went down at
// this poll, posts the main menu's system-menu command to the main window.
// The frame function does this once per frame; a mode core that divides a
// frame into sub-steps does it again before each further sub-step.
void PollInput();

// The top-level draw list: functions called with their argument at the end
// of the draw phase, in registration order, unless a system window is open.
using ToplevelDrawFunction = void (*)(void* argument);
void RegisterToplevelDraw(ToplevelDrawFunction function, void* object);
// Clears the function of the last entry registered for `object` (the entry
// itself goes at the next draw phase); false when there is none.
bool UnregisterToplevelDraw(void* object);
std::size_t ToplevelDrawCount();

// The accelerator table 103 of the main window.
void LoadMainAccelerators();

// The message loop: runs until the quit message (or a failed wait) and
// returns the quit message's exit code (-1 for a failed wait).
int RunMessageLoop();
