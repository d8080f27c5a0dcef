#pragma once

// The main window: its private messages, menu commands and accelerators,
// and a window procedure for the messages the shell needs now.

#include <cstdint>
#include <vector>

#include "platform/win32_types.h"
#include "platform/window.h"

// Private messages (WM_USER + n).
inline constexpr std::uint32_t kMsgCloseNow = WM_USER + 10;          // 1034
inline constexpr std::uint32_t kMsgScreenModeFailed = WM_USER + 19;  // 1043
inline constexpr std::uint32_t kMsgReacquireInput = WM_USER + 20;    // 1044
// Posted after the option dialog closes and after the battle-text toggle;
// every process's message handler sees it.
inline constexpr std::uint32_t WM_SETTINGS_CHANGED = WM_USER + 22;  // 1046

// Main-menu commands (WM_COMMAND ids).
inline constexpr std::uint16_t kCmdExit = 41003;
inline constexpr std::uint16_t kCmdSwitchScreenMode = 41004;
inline constexpr std::uint16_t kCmdSaveScreenshot = 41005;
inline constexpr std::uint16_t kCmdSaveAndUploadScreenshot = 41006;
inline constexpr std::uint16_t kCmdFastForward = 41017;
inline constexpr std::uint16_t kCmdAutoFeed = 41018;
inline constexpr std::uint16_t kCmdReRead = 41019;
inline constexpr std::uint16_t kCmdSystemMenu = 41020;
inline constexpr std::uint16_t kCmdDisguise = 41027;

// The accelerator table 103: F1, F3-F12, Ctrl+F12, Alt+Enter, Alt+F4 and
// Shift+I.
const std::vector<platform::window::accelerator>& MainAccelerators();

// The window procedure: every message goes to the input object first, then
// to the top process; closing (WM_CLOSE, message 1034, the Exit command)
// hides the window and ends the message loop. The window itself lives on
// until shut-down has released the device that draws into it.
std::intptr_t MainWndProc(void* window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam);

// A minimal main window: one instance per user (a second one gets null),
// the screen size as its client area, centred or at the stored "WindowRect"
// position, titled with the product name. The device will draw into it.
void* CreateMainWindow();
// Destroys the main window (after the device is gone) and releases the
// instance lock.
void DestroyMainWindow();

// The path of the single-instance lock file.
std::string InstanceLockPath();
