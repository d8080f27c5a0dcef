/*
 * Answers display queries through SDL, giving an empty or false result when video is not running
 * or SDL fails. A size set for testing replaces display 0's modes, desktop mode and bounds, but
 * not its DPI or a window's display index. Monitor handles are plain arithmetic on the index and
 * never ask SDL.
 */
#include "platform/display.h"

#include <SDL.h>

#include <cstdint>

namespace platform {

namespace {

bool video_running() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// The size a test gave display 0 (0 x 0: the window system's).
display_mode_t& test_display() {
    static display_mode_t mode;
    return mode;
}

// Both sides must be positive, so a mode with one zero side counts as not set.
bool test_display_set(int display_index) {
    return display_index == 0 && test_display().width > 0 && test_display().height > 0;
}

}  // namespace

namespace testing {

// No mode stores 0 x 0, which test_display_set reads as unset.
void set_primary_display(std::optional<display_mode_t> mode) {
    test_display() = mode.value_or(display_mode_t{});
}

bool primary_display_set() {
    return test_display_set(0);
}

}  // namespace testing

std::optional<display_dpi_t> display_dpi(int display_index) {
    if (display_index < 0 || !video_running())
        return std::nullopt;
    if (display_index >= SDL_GetNumVideoDisplays())
        return std::nullopt;
    float diagonal = 0.0f, horizontal = 0.0f, vertical = 0.0f;
    if (SDL_GetDisplayDPI(display_index, &diagonal, &horizontal, &vertical) != 0) {
        return std::nullopt;
    }
    // Written as negated comparisons so that NaN is rejected along with zero and negative values.
    if (!(horizontal > 0.0f) || !(vertical > 0.0f))
        return std::nullopt;
    return display_dpi_t{horizontal, vertical};
}

std::optional<int> window_display_index(void* native_window) {
    if (!native_window || !video_running())
        return std::nullopt;
    const int index = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(native_window));
    if (index < 0)
        return std::nullopt;
    return index;
}

// Writes *out only on success; a caller can count mode_index up from 0 until this returns false.
bool display_mode(int display_index, int mode_index, display_mode_t* out) {
    if (!out || display_index < 0 || mode_index < 0 || !video_running())
        return false;
    // Comes before the SDL counts, so the single test mode does not depend on how many modes the
    // driver lists.
    if (test_display_set(display_index)) {
        if (mode_index != 0)
            return false;
        *out = test_display();
        return true;
    }
    if (display_index >= SDL_GetNumVideoDisplays())
        return false;
    // A negative count, SDL's error result, also ends here because mode_index is at least 0.
    if (mode_index >= SDL_GetNumDisplayModes(display_index))
        return false;
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(display_index, mode_index, &mode) != 0)
        return false;
    *out = display_mode_t{mode.w, mode.h, mode.refresh_rate};
    return true;
}

std::optional<display_mode_t> desktop_mode(int display_index) {
    if (display_index < 0 || !video_running() || display_index >= SDL_GetNumVideoDisplays())
        return std::nullopt;
    if (test_display_set(display_index))
        return test_display();
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display_index, &mode) != 0)
        return std::nullopt;
    return display_mode_t{mode.w, mode.h, mode.refresh_rate};
}

std::optional<display_rect_t> display_bounds(int display_index) {
    if (display_index < 0 || !video_running() || display_index >= SDL_GetNumVideoDisplays())
        return std::nullopt;
    if (test_display_set(display_index))
        return display_rect_t{0, 0, test_display().width, test_display().height};
    SDL_Rect r;
    if (SDL_GetDisplayBounds(display_index, &r) != 0)
        return std::nullopt;
    // SDL gives position and size; a 1280 x 1024 display at (1920, 0) becomes left 1920, top 0,
    // right 3200, bottom 1024.
    return display_rect_t{r.x, r.y, r.x + r.w, r.y + r.h};
}

std::optional<display_rect_t> display_usable_bounds(int display_index) {
    if (display_index < 0 || !video_running() || display_index >= SDL_GetNumVideoDisplays())
        return std::nullopt;
    if (test_display_set(display_index))
        return display_bounds(display_index);
    SDL_Rect r;
    // An empty area counts as a failure too; the full bounds returned instead may themselves be
    // nullopt.
    if (SDL_GetDisplayUsableBounds(display_index, &r) != 0 || r.w <= 0 || r.h <= 0)
        return display_bounds(display_index);
    return display_rect_t{r.x, r.y, r.x + r.w, r.y + r.h};
}

// Adding 1 keeps display 0 from becoming null: index 0 gives 1, index 2 gives 3. Whether the
// display exists is not checked.
void* monitor_handle(int display_index) {
    if (display_index < 0)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(display_index) + 1u);
}

std::optional<int> monitor_display_index(void* monitor) {
    const auto value = reinterpret_cast<std::uintptr_t>(monitor);
    // The upper limit keeps the cast to int in range; the index returned may still name no
    // connected display.
    if (value == 0 || value > static_cast<std::uintptr_t>(INT32_MAX))
        return std::nullopt;
    return static_cast<int>(value - 1u);
}

}  // namespace platform
