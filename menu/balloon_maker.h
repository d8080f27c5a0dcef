#pragma once

// The menu widgets' tooltip balloons: speech balloons (script/balloon.h)
// made for a text in a font kind, kept by the widget container and drawn at
// the end of its draw pass.

#include <cstdint>
#include <string>

#include "menu/menu_ports.h"

struct FontSpec;

namespace menu2 {

// The font description of a font kind: 0 the fallback ("Arial"), 1 the
// monospace, 2 and 3 the proportional set's first and fourth, 4 the console,
// 5 and 9 the condensed, 6 the message, 7 the interface, 8 the interface
// set for proportional text; others the monospace.
const FontSpec& GetFontSpec(std::int32_t kind);

// A balloon at (x, y) for `text` in the style's font kind at the standard
// text height; a slash breaks lines when the style says so; alignment 1
// points the tail up, 2 down. Null when the balloon cannot be made. The
// texture size divisor is 1 while it is made.
BalloonPtr MakeTooltipBalloon(const std::u16string& text, std::int32_t x, std::int32_t y,
                              const SBalloonStyle& style);

}  // namespace menu2
