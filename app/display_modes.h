#pragma once

// Display modes as the display settings list them: the sizes offered for
// windowed play (adapter 0, below the desktop) and the full-screen modes of
// every adapter, in one order, with the completion and replacement rules
// that keep the stored size usable.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refresh = 0;  // Hz
    std::uint32_t format = 0;   // 22 (32-bit) or 23 (16-bit)
    std::uint32_t adapter = 0;
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};
std::ostream& operator<<(std::ostream& out, const DisplayMode& mode);

using DisplayModeList = std::vector<DisplayMode>;

// A monitor's rectangle (right and bottom exclusive).
struct MonitorRectangle {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The adapters and their modes, as the display settings ask for them
// (tests hand in fake displays).
class DisplayAdapters {
public:
    virtual ~DisplayAdapters() = default;
    virtual std::uint32_t AdapterCount() = 0;
    // Mode `index` of `adapter` in `format`; false past the last (the
    // device's invalid call).
    virtual bool AdapterMode(std::uint32_t adapter, std::uint32_t format, std::uint32_t index,
                             DisplayMode* mode) = 0;
    // The adapter's desktop mode; nullopt for an unknown adapter.
    virtual std::optional<DisplayMode> DesktopMode(std::uint32_t adapter) = 0;
    // The adapter's monitor; nullopt when the monitor is unknown.
    virtual std::optional<MonitorRectangle> Monitor(std::uint32_t adapter) = 0;
};

// min(width / 1280, height / 720) x 10000, truncated.
std::int32_t ModeScale(const DisplayMode& mode);

// True when `a` goes before `b`: the smaller scale first, then the smaller
// width, height, refresh rate and adapter.
bool ModeBefore(const DisplayMode& a, const DisplayMode& b);
void SortModes(DisplayModeList& list);

// Fills `list` with the modes of at least 800x600 in `back_buffer_format`:
// windowed, of adapter 0 only, each size once and smaller than `desktop` in
// both directions; full screen, of every adapter, those of adapters other
// than 0 no larger than their monitor. Not sorted.
void EnumerateModes(DisplayAdapters& adapters, DisplayModeList& list, bool windowed,
                    std::uint32_t back_buffer_format, const DisplayMode& desktop);

// The adapter of the largest full-screen mode: the larger scale, then the
// taller, then the wider; for one size the lower adapter, then the higher
// refresh rate; the earlier entry on a tie. 0 for an empty list.
std::uint32_t PreferredAdapter(const DisplayModeList& fullscreen);

// The windowed list's completion. With no 1280x720 entry, one is added when
// the desktop is at least 1280x720; on a smaller desktop 800x600 is added
// (even when listed) and a stored size of 1280 or more wide, or 720 or more
// high, becomes 800x600 (`aspect` 4/3). Then `chosen` (the standard
// size) is added when missing, and the list is sorted. Added entries carry
// `format`, `refresh` and adapter 0.
void CompleteWindowedModes(DisplayModeList& list, const DisplayMode& desktop, std::uint32_t format,
                           std::uint32_t refresh, std::uint32_t chosen_width,
                           std::uint32_t chosen_height, std::int32_t& width, std::int32_t& height,
                           double& aspect);

// The replacement for a stored full-screen mode that no entry matches:
// walking the list with a candidate starting at 0 x 0, an entry becomes the
// candidate when the candidate is narrower than the stored width and the
// entry wider than the candidate, or the candidate lower than the stored
// height and the entry taller than the candidate. Nullopt for an empty list.
std::optional<DisplayMode> ReplacementMode(const DisplayModeList& list, std::int32_t width,
                                           std::int32_t height);

// Width / height; 16/9 when the height is 0.
double AspectOf(std::int32_t width, std::int32_t height);
