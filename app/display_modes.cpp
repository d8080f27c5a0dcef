/*
 * Builds, orders and searches the lists of display modes. EnumerateModes collects the raw modes
 * from the adapters, SortModes puts them in the order of ModeBefore, and CompleteWindowedModes
 * adds the sizes a windowed list must have and sorts again. ReplacementMode counts on that
 * ascending order, so it needs a sorted list; PreferredAdapter compares all entries and does not.
 * The functions keep no state: results go to the caller's list and reference parameters.
 */
#include "app/display_modes.h"

#include <algorithm>
#include <ostream>
#include <tuple>

std::ostream& operator<<(std::ostream& out, const DisplayMode& mode) {
    return out << "{" << mode.width << "x" << mode.height << " " << mode.refresh << "Hz fmt "
               << mode.format << " #" << mode.adapter << "}";
}

std::int32_t ModeScale(const DisplayMode& mode) {
    // The tighter side decides: 1680x1050 gives min(1.3125, 1.458...) and so 13125. As an integer
    // the scale can tie exactly, which lets ModeBefore move on to the width.
    const double scale = std::min(mode.width / 1280.0, mode.height / 720.0);
    return static_cast<std::int32_t>(scale * 10000.0);
}

// Mend: the rule "no wider and no taller comes first" leaves modes of equal
// scale that are wider and taller than each other unordered, which is no
// strict weak ordering for std::sort; width, height, refresh rate and
// adapter in turn keep every pair that rule orders and order the rest.
bool ModeBefore(const DisplayMode& a, const DisplayMode& b) {
    return std::make_tuple(ModeScale(a), a.width, a.height, a.refresh, a.adapter) <
           std::make_tuple(ModeScale(b), b.width, b.height, b.refresh, b.adapter);
}

void SortModes(DisplayModeList& list) {
    // ModeBefore does not compare formats, so modes that differ only there count as equal and keep
    // their order.
    std::stable_sort(list.begin(), list.end(), ModeBefore);
}

void EnumerateModes(DisplayAdapters& adapters, DisplayModeList& list, bool windowed,
                    std::uint32_t back_buffer_format, const DisplayMode& desktop) {
    list.clear();
    // Windowed play looks at adapter 0 alone; min rather than a plain 1 keeps the count at 0 when
    // there is no adapter.
    const std::uint32_t count =
        windowed ? std::min(1u, adapters.AdapterCount()) : adapters.AdapterCount();
    for (std::uint32_t adapter = 0; adapter < count; ++adapter) {
        // Stays empty for adapter 0, and for an adapter whose monitor is unknown; in both cases no
        // size is refused for the monitor's sake.
        std::optional<MonitorRectangle> limit;
        if (!windowed && adapter != 0)
            limit = adapters.Monitor(adapter);
        for (const std::uint32_t format : {22u, 23u}) {
            DisplayMode mode;
            for (std::uint32_t index = 0; adapters.AdapterMode(adapter, format, index, &mode);
                 ++index) {
                mode.adapter = adapter;
                if (mode.width < 800 || mode.height < 600 || mode.format != back_buffer_format)
                    continue;
                // Widening to 64 bits keeps the comparison signed; against an unsigned width, a
                // negative difference would pass as a huge limit.
                if (limit &&
                    (static_cast<std::int64_t>(mode.width) > limit->right - limit->left ||
                     static_cast<std::int64_t>(mode.height) > limit->bottom - limit->top)) {
                    continue;
                }
                if (windowed) {
                    // Both sides must be strictly smaller: on a 1920x1080 desktop 1600x900 stays,
                    // but 1920x1080 and 1280x1080 go.
                    if (mode.width >= desktop.width || mode.height >= desktop.height)
                        continue;
                    // The refresh rate does not matter in a window, so the first mode of a size
                    // stands for all. Full screen keeps one entry for each rate.
                    const bool listed =
                        std::any_of(list.begin(), list.end(), [&](const DisplayMode& m) {
                            return m.width == mode.width && m.height == mode.height;
                        });
                    if (listed)
                        continue;
                }
                list.push_back(mode);
            }
        }
    }
}

std::uint32_t PreferredAdapter(const DisplayModeList& fullscreen) {
    const DisplayMode* best = nullptr;
    for (const DisplayMode& mode : fullscreen) {
        if (!best) {
            best = &mode;
            continue;
        }
        // With 1920x1080 on adapters 0 and 1, 0 beats -1 and adapter 0 wins, whatever the refresh
        // rates. The cast comes before the minus because an unsigned 1 would wrap to 4294967295.
        const auto key = [](const DisplayMode& m) {
            // Larger is better in every place; the lower adapter wins, so it
            // counts negated.
            return std::make_tuple(ModeScale(m), m.height, m.width,
                                   -static_cast<std::int64_t>(m.adapter), m.refresh);
        };
        // The strict comparison keeps the earlier entry when two keys are equal.
        if (key(mode) > key(*best))
            best = &mode;
    }
    return best ? best->adapter : 0;
}

namespace {

bool ListHasSize(const DisplayModeList& list, std::uint32_t width, std::uint32_t height) {
    return std::any_of(list.begin(), list.end(), [&](const DisplayMode& m) {
        return m.width == width && m.height == height;
    });
}

}  // namespace

void CompleteWindowedModes(DisplayModeList& list, const DisplayMode& desktop, std::uint32_t format,
                           std::uint32_t refresh, std::uint32_t chosen_width,
                           std::uint32_t chosen_height, std::int32_t& width, std::int32_t& height,
                           double& aspect) {
    const auto added = [&](std::uint32_t w, std::uint32_t h) {
        return DisplayMode{w, h, refresh, format, 0};
    };
    // The enumeration leaves out sizes that reach the desktop's, so on a desktop of exactly
    // 1280x720 this entry has to be added here.
    if (!ListHasSize(list, 1280, 720)) {
        if (desktop.width >= 1280 && desktop.height >= 720) {
            list.push_back(added(1280, 720));
        } else {
            list.push_back(added(800, 600));
            // On a 1024x768 desktop a stored 1280x720 no longer fits and becomes 800x600; a stored
            // 1024x600 is left alone.
            if (width >= 1280 || height >= 720) {
                width = 800;
                height = 600;
                aspect = 4.0 / 3.0;
            }
        }
    }
    // Checked after the additions above, so a standard size of 1280x720 is not entered twice.
    if (!ListHasSize(list, chosen_width, chosen_height))
        list.push_back(added(chosen_width, chosen_height));
    SortModes(list);
}

std::optional<DisplayMode> ReplacementMode(const DisplayModeList& list, std::int32_t width,
                                           std::int32_t height) {
    std::optional<DisplayMode> candidate;
    std::int64_t cw = 0;
    std::int64_t ch = 0;
    for (const DisplayMode& mode : list) {
        // For a stored 1500x800 and a list of 1280x720, 1600x900 and 1920x1080, the candidate
        // moves from 1280x720 to 1600x900 and stops, as it now covers both sides. Among equal
        // sizes the first stays. A stored size with neither side above 0 gives no candidate, even
        // from a filled list.
        const bool wider = cw < width && mode.width > cw;
        const bool taller = ch < height && mode.height > ch;
        if (wider || taller) {
            candidate = mode;
            cw = mode.width;
            ch = mode.height;
        }
    }
    return candidate;
}

double AspectOf(std::int32_t width, std::int32_t height) {
    // The cast comes before the division; in integers 1280 / 720 would be 1.
    return height == 0 ? 16.0 / 9.0 : static_cast<double>(width) / height;
}
