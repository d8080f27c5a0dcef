#pragma once

// The main window: its private messages, menu commands and accelerators,
// and a window procedure for the messages the shell needs now.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32_types.h"
#include "platform/window.h"

class WindowMenu;

// Window messages of the main window that the window layer does not name.
inline constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_INITMENUPOPUP = 0x0117;
inline constexpr std::uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr std::uint32_t WM_EXITMENULOOP = 0x0212;
inline constexpr std::uint32_t WM_ENTERSIZEMOVE = 0x0231;
inline constexpr std::uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr std::uint32_t WM_IME_NOTIFY = 0x0282;
inline constexpr std::uint32_t WM_KEYFIRST = 0x0100;
inline constexpr std::uint32_t WM_KEYLAST = 0x0109;
// WM_SYSCOMMAND requests (wParam & 0xFFF0).
inline constexpr std::uint32_t SC_CLOSE = 0xF060;
inline constexpr std::uint32_t SC_MOUSEMENU = 0xF090;
inline constexpr std::uint32_t SC_SCREENSAVE = 0xF140;
inline constexpr std::uint32_t SC_MONITORPOWER = 0xF170;
// WM_IME_NOTIFY's wParam.
inline constexpr std::uint32_t IMN_OPENSTATUSWINDOW = 0x0002;
inline constexpr std::uint32_t IMN_SETOPENSTATUS = 0x0008;

// WM_GETMINMAXINFO's record (lParam).
struct MINMAXINFO {
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    Point reserved;
    Point max_size;
    Point max_position;
    Point min_track_size;
    Point max_track_size;
};

// Private messages (WM_USER + n).
inline constexpr std::uint32_t kMsgFitToDpi = WM_USER + 16;           // 1040
inline constexpr std::uint32_t kMsgMessageBox = WM_USER + 17;         // 1041
inline constexpr std::uint32_t kMsgActivationChanged = WM_USER + 18;  // 1042
inline constexpr std::uint32_t kMsgCloseNow = WM_USER + 10;           // 1034
inline constexpr std::uint32_t kMsgSleep = WM_USER + 12;              // 1036
inline constexpr std::uint32_t kMsgScreenModeFailed = WM_USER + 19;   // 1043
inline constexpr std::uint32_t kMsgReacquireInput = WM_USER + 20;     // 1044
inline constexpr std::uint32_t kMsgImeOff = WM_USER + 21;             // 1045
// Posted after the option dialog closes and after the battle-text toggle;
// every process's message handler sees it.
inline constexpr std::uint32_t WM_SETTINGS_CHANGED = WM_USER + 22;  // 1046
// Posted once after the window is made; left to the processes.
inline constexpr std::uint32_t kMsgCreated = WM_USER + 26;  // 1050

// Main-menu commands (WM_COMMAND ids; the others are in app/window_menu.h).
inline constexpr std::uint16_t kCmdExit = 41003;
inline constexpr std::uint16_t kCmdSwitchScreenMode = 41004;
inline constexpr std::uint16_t kCmdSaveScreenshot = 41005;
inline constexpr std::uint16_t kCmdSaveAndUploadScreenshot = 41006;
inline constexpr std::uint16_t kCmdFastForward = 41017;
inline constexpr std::uint16_t kCmdAutoFeed = 41018;
inline constexpr std::uint16_t kCmdReRead = 41019;
inline constexpr std::uint16_t kCmdSystemMenu = 41020;
inline constexpr std::uint16_t kCmdDisguise = 41027;

// WM_COMMAND notification codes (high word of wParam) of the slot commands:
// 0x7F01 saves, 0x7F00 loads, anything else goes by the command.
inline constexpr std::uint16_t kSlotNotifySave = 0x7F01;
inline constexpr std::uint16_t kSlotNotifyLoad = 0x7F00;

// Message 1041's request: made by the sender, freed by the window after the
// box was answered.
struct MessageBoxRequest {
    void* owner = nullptr;
    std::u16string text;
    std::u16string caption;
    std::uint32_t type = 0;        // MB_* flags
    std::int32_t quit_answer = 0;  // this answer closes the game (1034); 0: none
};
// Posts message 1041 to `window` for `request`; false (the request freed)
// when it cannot be posted.
bool PostMessageBoxRequest(void* window, std::unique_ptr<MessageBoxRequest> request);

// The accelerator table 103: F1, F3-F12, Ctrl+F12, Alt+Enter, Alt+F4 and
// Shift+I.
const std::vector<platform::window::accelerator>& MainAccelerators();

// The window procedure. Every message goes, in order, to
//  1. the disguise window while it is up (its 0 ends the message: 0),
//  2. the input layer (consumed: 1),
//  3. the shell's first handling (activation, size, pointer, DPI, ...),
//  4. the older menus' hook (handled: 0),
//  5. the top process (its 0 ends the message: 0),
//  6. the shell's second handling: paint, close, keys, typed characters,
//     menu commands and the private messages.
// Closing (WM_CLOSE answered, message 1034) hides the window and ends the
// message loop; the window itself lives on until shut-down has released the
// device that draws into it (DestroyMainWindow).
std::intptr_t MainWndProc(void* window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam);

// The menu commands of WM_COMMAND (`wparam` as the message has it).
std::intptr_t HandleMainCommand(void* window, std::uintptr_t wparam, std::intptr_t lparam);

// The menu states of WM_INITMENUPOPUP for the popup `opened` (null: none
// in particular) of the menu shown now: the menu bar when windowed, the
// fullscreen popup otherwise.
void InitMainMenuPopup(WindowMenu* opened);

// The activation change of message 1042 (`active` its wParam).
void MainWindowActivationChanged(void* window, bool active);

// Closes the input method of `window` when one is open.
void DisableImeInput(void* window);

// Timer procedure of message 1044: while the game runs, acquires every
// input device, refreshes the key state and kills its own timer; while the
// run flag is 0 it does nothing.
void ReacquireInputTimerProc(void* window, std::uintptr_t timer_id);
inline constexpr std::uintptr_t kReacquireInputTimer = 1044;

// The looping sounds of the sound device stop while time stands still
// (`stop` true) and loop again afterwards.
void PauseLoopingSounds(bool stop);

// A minimal main window: one instance per user (a second one gets null),
// the screen size as its client area, centred or at the stored "WindowRect"
// position, titled with the product name. The device will draw into it.
void* CreateMainWindow();
// Destroys the main window (after the device is gone) and releases the
// instance lock.
void DestroyMainWindow();

// The path of the single-instance lock file.
std::string InstanceLockPath();
