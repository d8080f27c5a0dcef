#pragma once

// Display density helpers for window and font sizes. The reference density
// is 96 DPI; every query falls back to it.

#include <cstdint>

struct MonitorDpi {
    std::uint32_t x = 96;
    std::uint32_t y = 96;
};

struct DpiScale {
    float x = 1.0f;
    float y = 1.0f;
};

// The DPI of a monitor (a platform monitor handle, see platform/display.h)
// or of the display holding a window (a native window handle); either may be
// null. The monitor's own figure comes first; then the window's display's,
// then the primary display's; {96, 96} when none can be had, including while
// the video subsystem is not running. Fractional densities are rounded to
// the nearest whole DPI.
MonitorDpi GetMonitorDpi(void* monitor, void* window);

// GetMonitorDpi of the window's display and the window, each divided by 96.
DpiScale GetWindowDpiScale(void* window);

// The font height for a point size at 96 DPI: -round(points * 96 / 72),
// rounding halves away from zero. Heights beyond the 32-bit range saturate;
// NaN gives 0.
std::int32_t PointsToLogicalHeight(double points);
