#pragma once

// Short-lived conversions whose result lives in a work buffer (see
// base/work_buffer.h): valid until the work buffers are recycled, never freed
// by the caller. Each call takes a buffer of its own. A failed conversion
// gives a static empty text.

// UTF-8 to UTF-16; a null text is "".
const char16_t* Utf8ToWide(const char8_t* text);

// UTF-16 to UTF-8; `length` -1 means up to the NUL; a null text is "".
const char8_t* WideToUtf8(const char16_t* text, int length = -1);

// UTF-16 to the thread's ANSI code page; a null text is "".
const char* WideToAnsi(const char16_t* text);
