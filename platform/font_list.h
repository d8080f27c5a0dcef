#pragma once

// The font families installed on the system, as the font configuration
// (fontconfig) lists them.

#include <string_view>

namespace platform {

// True when some installed font has `family` among its family names
// (compared as fontconfig compares them: without regard to case or blanks).
// An empty name, a name that is not well-formed UTF-16 or a system whose font
// configuration cannot be loaded gives false. Any thread; not from static
// destructors (the configuration is released at exit).
bool font_family_installed(std::u16string_view family);

}  // namespace platform
