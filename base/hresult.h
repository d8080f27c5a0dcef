#pragma once

// Texts of result codes for log lines, and the result codes of caught
// exceptions and std::errc values.

#include <string>

#include "platform/win32_types.h"

// Text for an HRESULT or Win32 code, for the "%s: %s" failure lines:
// the symbolic name of the Direct3D, D3DX, .x-file and common COM codes
// ("D3DERR_INVALIDCALL", "E_OUTOFMEMORY", ...); otherwise "Success" for a
// code that is not negative and "Error (0x%08x)" (lower-case hex) for a
// negative one. This system has no message table of system texts, so names
// and these fallbacks are all it gives. The text is the caller's to keep.
std::string GetHResultText(HRESULT code);

// The HRESULT of the exception being handled; call it inside a catch
// handler. std::system_error gives its code's HRESULT (an errno of the system
// category as the matching Win32 error), the standard exceptions their fixed
// codes, anything else E_FAIL. Called outside a handler, it gives E_FAIL.
HRESULT ExceptionToHResult() noexcept;

// HRESULT for a std::errc value numbered as the Windows C runtime numbers
// them (EDEADLK 36, ENAMETOOLONG 38, EILSEQ 42, EADDRINUSE 100, ...): 0 gives
// 0, a number outside the table E_FAIL.
HRESULT ErrcToHResult(int errc);

// The Windows C runtime's number for an errno value of this system (Linux
// EDEADLK 35 gives 36, ENAMETOOLONG 36 gives 38, EADDRINUSE 98 gives 100);
// 0 gives 0, an errno the runtime has no number for gives -1.
int CrtErrcFromErrno(int err);
