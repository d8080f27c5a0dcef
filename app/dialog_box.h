#pragma once

// The counted switch around every modal dialog shown over the device: the
// first dialog to open stops game time and puts the device into dialog-box
// mode, the last to close undoes it.

#include <cstdint>

#include "platform/win32_types.h"

// enable true before a dialog opens, false after it closed. Returns 1 when
// only the count changed (a nested dialog, or a disable with no dialog open,
// which leaves the count at 0; a warning line is logged),
// otherwise the device's result for the dialog-box mode (S_OK without a
// device). Failures of the device are logged and returned.
HRESULT EnableDialogBox(bool enable);

// Sets the device's dialog-box mode again after a device reset, leaving the
// dialog count, the time-stop flag and the dialog-mode flag as they were.
void RenewDialogBoxMode();
