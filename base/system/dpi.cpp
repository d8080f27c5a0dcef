#include "base/system/dpi.h"

#include <cmath>
#include <optional>

#include "platform/display.h"

namespace {

// Nearest integer of a double, halves away from zero, saturated to the
// 32-bit range; NaN gives 0.
std::int32_t RoundToInt32Saturated(double v) {
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(r);
}

// A display density as whole DPI; densities that round to 0 are not used.
std::optional<MonitorDpi> WholeDpi(const std::optional<platform::display_dpi_t>& dpi) {
    if (!dpi)
        return std::nullopt;
    const std::int32_t x = RoundToInt32Saturated(dpi->horizontal);
    const std::int32_t y = RoundToInt32Saturated(dpi->vertical);
    if (x <= 0 || y <= 0)
        return std::nullopt;
    return MonitorDpi{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
}

std::optional<MonitorDpi> DisplayDpi(std::optional<int> index) {
    if (!index)
        return std::nullopt;
    return WholeDpi(platform::display_dpi(*index));
}

}  // namespace

MonitorDpi GetMonitorDpi(void* monitor, void* window) {
    if (monitor) {
        if (auto dpi = DisplayDpi(platform::monitor_display_index(monitor)))
            return *dpi;
    }
    if (window || !monitor) {
        if (window) {
            if (auto dpi = DisplayDpi(platform::window_display_index(window)))
                return *dpi;
        }
        // The screen as a whole: the primary display.
        if (auto dpi = DisplayDpi(0))
            return *dpi;
    }
    return MonitorDpi{};
}

DpiScale GetWindowDpiScale(void* window) {
    void* monitor = nullptr;
    if (auto index = platform::window_display_index(window)) {
        monitor = platform::monitor_handle(*index);
    }
    const MonitorDpi dpi = GetMonitorDpi(monitor, window);
    return DpiScale{static_cast<float>(dpi.x / 96.0), static_cast<float>(dpi.y / 96.0)};
}

std::int32_t PointsToLogicalHeight(double points) {
    const std::int32_t height = RoundToInt32Saturated(points * 96.0 / 72.0);
    // -INT32_MIN does not exist; the largest positive height stands in.
    return height == -2147483647 - 1 ? 2147483647 : -height;
}
