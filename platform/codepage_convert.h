#pragma once

// The byte <-> UTF-16 converters with the calling conventions of the Windows
// ones (counts, capacities, the last error), for the transcoding layer that
// shapes their results. Text that does not convert exactly (a malformed
// sequence, a character the target code page lacks, an unpaired surrogate)
// fails the whole call: no default characters are put in.
//
// Code pages by Windows number: CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP
// resolve to real ones (the thread's ANSI code page is the process's, see
// platform/codepage.h); 437, 932, 936, 949, 950, 1250-1258, 10000, 20127,
// 65000 (UTF-7) and 65001 (UTF-8) convert. Any other number is refused.

#include <cstdint>

#include "platform/codepage.h"

namespace platform {

inline constexpr unsigned CP_OEMCP = 1;
inline constexpr unsigned CP_MACCP = 2;
inline constexpr unsigned CP_THREAD_ACP = 3;
inline constexpr unsigned CP_SYMBOL = 42;
inline constexpr unsigned CP_UTF7 = 65000;

// The OEM code page that goes with the ANSI one: the ANSI code page itself
// for the East Asian double-byte pages, 437 otherwise.
unsigned oem_code_page();
// The Macintosh code page (10000).
unsigned mac_code_page();

// CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP become the code page they stand
// for; other numbers are returned as they are.
unsigned resolve_windows_code_page(unsigned cp);

// True when the code page (after resolving) is one that converts here.
bool is_supported_code_page(unsigned cp);

// Converts `length` bytes of `text` (-1: up to and including its NUL, which is
// then converted and counted too) into at most `capacity` UTF-16 units.
// A capacity of 0 only measures: the buffer is not touched and the units
// needed are returned. Returns the units written (or needed), or 0 with the
// last error set: ERROR_INVALID_PARAMETER (null text, length 0 or below -1, a
// negative capacity, a null buffer with a capacity, an unknown code page),
// ERROR_NO_UNICODE_TRANSLATION (text that does not convert) or
// ERROR_INSUFFICIENT_BUFFER (the result does not fit; the buffer's contents
// are then unspecified).
int multi_byte_to_wide(unsigned cp, const char* text, int length, char16_t* buffer, int capacity);

// The reverse: `length` UTF-16 units (-1: up to and including the NUL) into at
// most `capacity` bytes of code page `cp`, with the same results.
int wide_to_multi_byte(unsigned cp, const char16_t* text, int length, char* buffer, int capacity);

}  // namespace platform
