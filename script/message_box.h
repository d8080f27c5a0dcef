#pragma once

// Script message boxes: a short text shown in a frame menu over the scenario,
// outside the message window. The text is cut into rows at CR, LF and '/';
// a row beginning with '*' is disabled and coloured, one beginning with '+'
// is centred. The box closes on decide, cancel, moving below its last row
// or turning the wheel down; moving above its first row or turning the wheel
// up opens the history window. The text goes into the message history.
// User-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text/logfont.h"

class CMenu;

// Row colour of a '*' row.
inline constexpr std::uint32_t kMessageBoxGrey = 0xFF0090FFu;

// Opens a box at `y` (exclusive: flag 0x80, else inactive 0x2) with `font`
// (null: the message font description), its height the message font size.
// The box's user data is the choice menu current now, which takes the focus
// back when the box closes. Null when opening failed.
CMenu* ShowMessageBox(std::int32_t y, std::u16string_view text, bool exclusive,
                      const FontSpec* font);
// The box's event handler.
std::int32_t MessageBoxEvent(CMenu& menu, std::int32_t event, std::intptr_t argument, void* user);

// The text the history records: every run from '{' to the next '}' left out
// (an unclosed '{' drops the rest).
std::u16string MessageBoxHistoryText(std::u16string_view text);

// `_Message`: the save-snapshot trigger; nothing while a loaded game is
// replayed; '#' words expanded; the font of menu style `style`; y at
// `y_fraction` of the game screen's height from its top (single precision;
// NaN is the top, positions beyond the 32-bit range saturate).
CMenu* ScriptMessage(std::u16string_view text, bool exclusive, std::int32_t style,
                     float y_fraction);
