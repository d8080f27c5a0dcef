#pragma once

// The menu widgets' tooltip balloons: speech balloons (script/menus/balloon.h)
// made for a text in a font kind, kept by the widget container and drawn at
// the end of its draw pass.

#include <cstdint>
#include <string>

#include "menu/menu2/menu_ports.h"

#include "base/text/logfont.h"

namespace menu2 {

// The font description (four records) of a font kind: 0 the fallback
// ("Arial"), 1 the monospace, 2 the proportional set at 34 pixels, 3 the
// proportional set's fourth record at 18 pixels (built once), 4 the
// console, 5 and 9 the condensed, 6 the message, 7 the interface, 8 the
// condensed when the language asks for it, else kind 2's; others the
// monospace. Built on first use and kept until exit.
const FontSet& GetFontSpec(std::int32_t kind);

// A balloon at (x, y) for `text` in the style's font kind at the standard
// text height; a slash breaks lines when the style says so; alignment 1
// points the tail up, 2 down. Null when the balloon cannot be made. The
// texture size divisor is 1 while it is made.
BalloonPtr MakeTooltipBalloon(const std::u16string& text, std::int32_t x, std::int32_t y,
                              const SBalloonStyle& style);

}  // namespace menu2
