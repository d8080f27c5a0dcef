#pragma once

// Displays and their pixel density, as the window system reports them.
//
// A monitor handle is an opaque non-null value that names one display:
// monitor_handle(i) for display index i. The handles of windows are the
// window layer's native window pointers.

#include <optional>

namespace platform {

struct display_dpi_t {
    float horizontal = 0.0f;
    float vertical = 0.0f;
};

// The DPI of display `display_index`; nullopt when the video subsystem is
// not running, the index names no display, or the display gives no DPI.
// Never starts the video subsystem.
std::optional<display_dpi_t> display_dpi(int display_index);

// The index of the display that holds most of `native_window`; nullopt for
// null, when the video subsystem is not running, or when it cannot tell.
std::optional<int> window_display_index(void* native_window);

// One mode of a display: its size in pixels and refresh rate in hertz (0
// when the display does not tell).
struct display_mode_t {
    int width = 0;
    int height = 0;
    int refresh_rate = 0;
};

// Mode `mode_index` of display `display_index`, in the window system's
// order; false past the last mode, for an unknown display or while the video
// subsystem is not running.
bool display_mode(int display_index, int mode_index, display_mode_t* out);
// The desktop mode of display `display_index`.
std::optional<display_mode_t> desktop_mode(int display_index);

// A display's full rectangle in desktop coordinates (right and bottom
// exclusive).
struct display_rect_t {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
std::optional<display_rect_t> display_bounds(int display_index);
// A display's usable rectangle (the work area: without the desktop's
// panels); its full rectangle where the system cannot tell.
std::optional<display_rect_t> display_usable_bounds(int display_index);

// Monitor handles: display index i <-> the handle (i + 1). A handle that
// names no index (null) gives nullopt.
void* monitor_handle(int display_index);
std::optional<int> monitor_display_index(void* monitor);

namespace testing {
// Display 0 reports one mode of `mode`'s size as its modes, desktop mode and
// bounds (at 0, 0), and a window sent to full screen covers it as it does
// where no window manager runs (headless drivers offer one display size of
// their own); nullopt gives the window system's displays back.
void set_primary_display(std::optional<display_mode_t> mode);
bool primary_display_set();
}  // namespace testing

}  // namespace platform
