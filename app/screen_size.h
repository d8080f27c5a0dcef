#pragma once

// The size of the game's screen: 1280 x 720, or a whole multiple of it (or
// close to one) on very large desktops, chosen from the primary display's
// modes.

#include <cstdint>
#include <functional>

struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// Mode `index` (0, 1, 2, ...) of the primary display; false past the last.
using DisplayModeSource = std::function<bool(std::uint32_t index, ScreenSize* mode)>;

// The last choice and the desktop it was made for.
struct ScreenSizeCache {
    bool valid = false;
    ScreenSize desktop;
    ScreenSize result{1280, 720};
};

// The choice for `desktop` from the modes of `modes` (asked only for
// desktops at least 2560 wide, modes 0..999, stopping at the first false).
// The modes are taken in the byte order of their little-endian {width,
// height} records; a mode is a candidate when it is narrower and lower than
// the desktop, wider than 1280 and scales the 1280 x 720 screen by at least
// 2 (whole part of scale + 0.1). The candidates nearest a half-step scale
// stay (tolerance 0.05, growing by 0.05 up to 0.5), then those of the largest
// whole scale; the result is the first with the smallest area ratio, else
// 1280 x 720.
ScreenSize ChooseScreenSizeFor(ScreenSize desktop, const DisplayModeSource& modes);

// As above, but the same desktop as the last call returns the last result
// without asking for the modes.
const ScreenSize* ChooseScreenSize(ScreenSizeCache& cache, ScreenSize desktop,
                                   const DisplayModeSource& modes);

// The choice for the primary display's desktop and modes, cached in the
// shell state.
const ScreenSize* ChooseScreenSize();
