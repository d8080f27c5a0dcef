#pragma once

// The font families installed on the system, as the font configuration
// (fontconfig) lists them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when some installed font has `family` among its family names
// (compared as fontconfig compares them: without regard to case or blanks).
// An empty name, a name that is not well-formed UTF-16 or a system whose font
// configuration cannot be loaded gives false. Any thread; not from static
// destructors (the configuration is released at exit).
bool font_family_installed(std::u16string_view family);

// One style of an installed family: its name as the font names it
// ("Regular", "Bold Italic"), its weight on the 100..900 scale and whether
// it slants.
struct font_style_entry {
    std::u16string name;
    std::int32_t weight = 400;
    bool italic = false;
    friend bool operator==(const font_style_entry&, const font_style_entry&) = default;
};
struct font_family_entry {
    std::u16string family;
    std::vector<font_style_entry> styles;  // by weight, upright first
};

// The installed families with their styles, sorted by name (first family
// name of each font; each style once). With `scalable_only`, bitmap fonts
// are left out. Families whose name starts with "@" (vertical faces) are
// never listed. Empty when the configuration cannot be loaded.
std::vector<font_family_entry> list_font_families(bool scalable_only);

}  // namespace platform
