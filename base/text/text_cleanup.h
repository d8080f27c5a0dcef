#pragma once

// Clean-up of wide text before it is shown or reported. `length` -1 means the
// text up to its NUL; a null text is empty.

#include <string>

// The text without leading and trailing white space (the system information
// report trims the values it collects with it).
std::u16string TrimWhitespace(const char16_t* text, int length = -1);

// Every CR LF pair, lone CR and lone LF becomes CR LF, the line break that
// edit controls expect.
std::u16string NormalizeLineBreaks(const char16_t* text, int length = -1);

// A balloon's line breaks: every CR LF pair and every LF becomes one LF; with
// `slash_breaks` a slash does too ("\r\n|[\n/]", else "\r\n|\n"). ICU's
// matcher keeps long texts off the stack.
std::u16string BreakBalloonLines(const char16_t* text, bool slash_breaks, int length = -1);
