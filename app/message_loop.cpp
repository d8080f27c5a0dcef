// The message loop: blocks for messages only while time stands still,
// otherwise runs a frame whenever no message waits.

#include "app/frame.h"
#include "app/main_window.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/work_buffer.h"
#include "device/input/accelerator_keys.h"
#include "device/input/input_devices.h"
#include "platform/win32_input.h"
#include "platform/window.h"

namespace {

bool accelerators_loaded = false;

void SetInFrame(std::int32_t value) {
    Shell.InFrameFlag = value;
    WorkStringBufferPhase = static_cast<std::uint32_t>(value);
}

// A key that the accelerator table took is the menu command's alone: the
// game does not see it held, and it is no key pressed alone with Alt (which
// would open the menu bar when Alt goes up).
void AcceleratorTook(const platform::window::message& m) {
    Shell.AltAlone = false;
    TakeAcceleratorKey(static_cast<std::uint32_t>(m.wparam), m.lparam);
}

// The key message of the same key press follows a keyboard report: the
// window system reports a key to the input object first.
bool KeyMessageFollows(const platform::window::message& m) {
    if (m.id != WM_INPUT)
        return false;
    platform::window::message next;
    return platform::window::peek_message(&next, false) && next.id >= WM_KEYDOWN &&
           next.id <= WM_SYSKEYUP;
}

}  // namespace

void LoadMainAccelerators() {
    accelerators_loaded = true;
}

int RunMessageLoop() {
    for (;;) {
        platform::window::message m;
        bool run_frame = Shell.TimeStopFlag == 0 && !platform::window::peek_message(&m, false);
        if (!run_frame) {
            SetInFrame(0);
            const int got = platform::window::get_message(&m);
            if (got == 0)
                return static_cast<int>(m.wparam);
            if (got < 0)
                return -1;
            const bool taken =
                accelerators_loaded && m.window &&
                platform::window::translate_accelerator(m.window, MainAccelerators(), m);
            if (taken)
                AcceleratorTook(m);
            else
                platform::window::dispatch_message(m);
            // A message that changed the input state is seen by a frame
            // before further messages are handled; a key's report and its
            // key message count as one, so that an accelerator can take the
            // key before a frame sees it.
            if (g_DIApplication && !KeyMessageFollows(m)) {
                const std::uint8_t changed = g_DIApplication->changed;
                g_DIApplication->changed = 0;
                run_frame = changed != 0;
            }
        }
        if (run_frame) {
            SetInFrame(1);
            RefreshWorkStringBuffer();
            RunFrame(true);
            ShellHooks().frame.after_frame();
        }
    }
}
