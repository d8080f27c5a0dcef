#pragma once

// Character stepping in the double-byte ANSI code pages, as the Windows
// lead-byte tables give it: 932 (lead bytes 0x81-0x9F and 0xE0-0xFC), 936, 949
// and 950 (0x81-0xFE). Every other code page is single-byte here (UTF-8 is not
// stepped by these functions, as the Windows ones do not step it either).

namespace platform {

// True when `byte` opens a two-byte character in code page `cp` (CP_ACP and
// the other pseudo code pages are resolved first).
bool is_lead_byte(unsigned cp, unsigned char byte);

// The character after the one at `text`: `text` itself at a NUL, two bytes on
// after a lead byte followed by a byte other than NUL, one byte on otherwise.
// A lead byte right before the terminator counts as one byte, so the
// terminator is never stepped over.
const char* char_next(unsigned cp, const char* text);
char* char_next(unsigned cp, char* text);

}  // namespace platform
