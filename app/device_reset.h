#pragma once

#include "platform/win32_types.h"

// Resets the device with the owner's present parameters, telling the device
// callbacks before (phase 0) and after (phase 1, with the outcome). E_FAIL
// without a device.
HRESULT ResetDeviceWithPresentParameters();
