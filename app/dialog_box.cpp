#include "app/dialog_box.h"

#include "app/cursor.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"

namespace {

const char16_t* Word(bool enable) {
    return enable ? u"true" : u"false";
}

void LogResult(bool enable, const char16_t* kind, HRESULT result) {
    LogPrintfW(u"EnableDialogBox(%s): %s: %s", Word(enable), kind, GetHResultText(result));
}

bool DialogDisguiseUp() {
    const auto& up = ShellHooks().frame.disguise_up;
    return up && up();
}

}  // namespace

HRESULT EnableDialogBox(bool enable) {
    if (enable) {
        if (++Shell.DialogCount != 1) {
            LogResult(true, u"warning", S_FALSE);
            return S_FALSE;
        }
        Shell.TimeStopFlag = 1;
    } else {
        // A disable without an open dialog would take the count below 0,
        // after which no dialog would switch the device or stop time again:
        // the count stays at 0 and the call is reported as unbalanced.
        if (Shell.DialogCount <= 0) {
            Shell.DialogCount = 0;
            LogResult(false, u"warning", S_FALSE);
            return S_FALSE;
        }
        if (--Shell.DialogCount != 0) {
            LogResult(false, u"warning", S_FALSE);
            return S_FALSE;
        }
        if (!DialogDisguiseUp())
            Shell.TimeStopFlag = 0;
    }
    Shell.DialogModeFlag = enable ? 1 : 0;
    HRESULT result = S_OK;
    if (g_D3DApplication && g_D3DApplication->device)
        result = g_D3DApplication->device->SetDialogBoxMode(enable);
    // The pointer shows the system's cursor over a dialog.
    SetCursorShape(4);
    if (FAILED(result)) {
        LogResult(enable, u"error", result);
    } else if (result == S_FALSE) {
        LogResult(enable, u"warning", result);
    }
    return result;
}

void RenewDialogBoxMode() {
    // Opening and closing the switch once would leave time stopped when no
    // dialog is open; renewing only sets the device's mode again.
    if (Shell.DialogCount > 0) {
        if (g_D3DApplication && g_D3DApplication->device) {
            const HRESULT hr = g_D3DApplication->device->SetDialogBoxMode(true);
            if (FAILED(hr))
                LogResult(true, u"error", hr);
        }
        return;
    }
    const std::int32_t time_stop = Shell.TimeStopFlag;
    EnableDialogBox(true);
    EnableDialogBox(false);
    Shell.TimeStopFlag = time_stop;
}
