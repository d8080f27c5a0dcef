/*
 * Looks up the result code's text and writes one log line.
 */
#include "device/common/d3d_log.h"

#include "base/hresult.h"
#include "base/log.h"

void LogDeviceFailure(const char16_t* operation, HRESULT result) {
    LogPrintfW(u"%s: %s", operation, GetHResultText(result));
}
