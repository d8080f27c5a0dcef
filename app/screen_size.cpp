/*
 * Chooses the screen size by passing the display's modes through successive filters. The
 * ChooseScreenSize without parameters gives the primary screen's size and a mode-reading lambda to
 * the cached overload, which calls ChooseScreenSizeFor only when the desktop differs from the
 * remembered one. There a set sorts the modes and drops duplicates, KeepPassing narrows the
 * candidate list twice, and a last scan picks the smallest area ratio. List order matters up to
 * the end, since a tie in that scan goes to the earlier entry.
 */
#include "app/screen_size.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "app/shell_state.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {

// Ends the enumeration even for a source that never answers false.
constexpr std::uint32_t kModeLimit = 1000;
// The floor of the area-ratio denominator (the double epsilon).
constexpr double kRatioFloor = 2.220446049250313e-16;

// The 8-byte little-endian {width, height} record; modes are ordered as
// memcmp orders these bytes.
using ModeBytes = std::array<std::uint8_t, 8>;

// With the low byte first, memcmp does not sort by numeric size: width 2560 is 00 0A and 1920 is
// 80 07, so 2560 comes before 1920.
ModeBytes ToBytes(ScreenSize mode) {
    ModeBytes b{};
    const auto w = static_cast<std::uint32_t>(mode.width);
    const auto h = static_cast<std::uint32_t>(mode.height);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<std::uint8_t>(w >> (8 * i));
        b[4 + i] = static_cast<std::uint8_t>(h >> (8 * i));
    }
    return b;
}

struct ByRecordBytes {
    bool operator()(ScreenSize a, ScreenSize b) const {
        const ModeBytes x = ToBytes(a);
        const ModeBytes y = ToBytes(b);
        return std::memcmp(x.data(), y.data(), x.size()) < 0;
    }
};

// `scale` is the largest factor at which 1280 x 720 still fits the mode, and `area_ratio` is the
// mode's area over that fitted area. 2560 x 1600 gives min(2.0, 2.22) = 2.0 and 4096000 / 3686400
// = 1.11; an exact 16:9 mode gives 1.0.
struct Candidate {
    ScreenSize size;
    double scale = 0.0;
    double whole_scale = 0.0;
    double area_ratio = 0.0;
};

// Moves the candidates that pass to the front with the two-ended exchange
// (the order it leaves decides ties later) and cuts the list after them.
template <class Pass>
void KeepPassing(std::vector<Candidate>& list, Pass pass) {
    // `last` is one past the unchecked part. With A failing and B and C passing, A and C are
    // exchanged and the result is C, B, not B, C; a stable filter would settle ties differently.
    std::size_t first = 0;
    std::size_t last = list.size();
    for (;;) {
        while (first != last && pass(list[first]))
            ++first;
        if (first == last)
            break;
        do {
            --last;
        } while (first != last && !pass(list[last]));
        if (first == last)
            break;
        std::swap(list[first], list[last]);
        ++first;
    }
    list.resize(first);
}

}  // namespace

ScreenSize ChooseScreenSizeFor(ScreenSize desktop, const DisplayModeSource& modes) {
    ScreenSize result{1280, 720};
    // An empty std::function tests false here; calling it would throw.
    if (desktop.width < 2560 || !modes)
        return result;
    std::set<ScreenSize, ByRecordBytes> distinct;
    for (std::uint32_t i = 0; i < kModeLimit; ++i) {
        ScreenSize mode;
        if (!modes(i, &mode))
            break;
        distinct.insert(mode);
    }
    std::vector<Candidate> list;
    for (const ScreenSize mode : distinct) {
        // The comparisons with the desktop are strict, so the desktop's own resolution is never a
        // candidate.
        if (mode.width >= desktop.width || mode.height >= desktop.height || mode.width <= 1280)
            continue;
        Candidate c;
        c.size = mode;
        c.scale = std::min(mode.width / 1280.0, mode.height / 720.0);
        // The added 0.1 lets a mode just short of a multiple count: 2456 x 1392 has scale 1.919
        // and still gets whole scale 2.
        c.whole_scale = std::floor(c.scale + 0.1);
        const double screen_area = (1280.0 * c.scale) * (720.0 * c.scale);
        c.area_ratio =
            static_cast<double>(mode.width) * mode.height / std::max(kRatioFloor, screen_area);
        if (c.whole_scale >= 2.0)
            list.push_back(c);
    }
    // Near a half step of scale: halves round away from zero.
    const auto near_half_step = [](const Candidate& c, double tolerance) {
        return std::fabs(std::round(2.0 * c.scale) / 2.0 - c.scale) <= tolerance;
    };
    // The first tolerance that admits a candidate is the only one applied, so a scale of 2.0 shuts
    // out one of 2.22. No scale is further than 0.25 from a half step, so a list with entries
    // always finds its tolerance; an empty one passes through unchanged.
    for (double tolerance = 0.05; tolerance <= 0.5; tolerance += 0.05) {
        const bool any = std::any_of(list.begin(), list.end(), [&](const Candidate& c) {
            return near_half_step(c, tolerance);
        });
        if (any) {
            KeepPassing(list, [&](const Candidate& c) { return near_half_step(c, tolerance); });
            break;
        }
    }
    double largest = 0.0;
    for (const Candidate& c : list)
        largest = std::max(largest, c.whole_scale);
    KeepPassing(list, [largest](const Candidate& c) { return c.whole_scale >= largest; });
    const Candidate* best = nullptr;
    for (const Candidate& c : list) {
        // The strict comparison keeps the first of equal ratios. `best` points into `list`, which
        // must not change until the size is copied out.
        if (!best || c.area_ratio < best->area_ratio)
            best = &c;
    }
    if (best)
        result = best->size;
    return result;
}

const ScreenSize* ChooseScreenSize(ScreenSizeCache& cache, ScreenSize desktop,
                                   const DisplayModeSource& modes) {
    // Only the desktop size is compared, so a change in the modes alone does not renew the choice.
    // The returned pointer refers to the cache, and a later call for another desktop overwrites
    // what it points to.
    if (!cache.valid || !(cache.desktop == desktop)) {
        cache.result = ChooseScreenSizeFor(desktop, modes);
        cache.desktop = desktop;
        cache.valid = true;
    }
    return &cache.result;
}

const ScreenSize* ChooseScreenSize() {
    const platform::window::size screen = platform::window::primary_screen_size();
    return ChooseScreenSize(Shell.ScreenSizeChoice, ScreenSize{screen.width, screen.height},
                            [](std::uint32_t index, ScreenSize* mode) {
                                platform::display_mode_t m;
                                if (!platform::display_mode(0, static_cast<int>(index), &m))
                                    return false;
                                *mode = ScreenSize{m.width, m.height};
                                return true;
                            });
}
