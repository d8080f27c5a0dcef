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
