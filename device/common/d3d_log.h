#pragma once

// The device layer's failure line: "%s: %s" with the operation's name and
// the text of the result code.

#include "platform/win32_types.h"

void LogDeviceFailure(const char16_t* operation, HRESULT result);
