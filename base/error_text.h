#pragma once

// English texts of Windows error codes, for messages that show the system's
// own wording (the language settings' errors and warnings, the language
// resource files' log lines).

#include <string>

#include "platform/win32_types.h"

// The system message of an HRESULT or a Win32 error code, in US English and
// without line breaks: "The system cannot find the file specified." for
// ERROR_FILE_NOT_FOUND and for HRESULT_FROM_WIN32 of it, "Unspecified error"
// for E_FAIL. An HRESULT of facility 7 (0x8007xxxx) reads as its Win32 code.
// This system keeps a table of the codes the program meets; a code without a
// text gives "Error" when negative and "Success" otherwise.
std::string FormatErrorText(HRESULT code);
