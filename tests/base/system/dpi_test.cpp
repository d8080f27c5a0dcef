/*
 * Checks the conversion from point sizes to logical font heights, and the DPI values reported when
 * no video subsystem is running.
 */
#include "base/system/dpi.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "platform/display.h"

TEST(PointsToLogicalHeight, RoundsHalvesAwayFromZero) {
    struct Case {
        double points;
        std::int32_t height;
    };
    // The height is the point size times 96/72, negated: 9 points give -12. Huge sizes stop at a
    // magnitude of 2147483647 on both sides, hence min() + 1, and NaN gives 0.
    const Case cases[] = {
        {9, -12},
        {12, -16},
        {10, -13},  // 13.33 rounds to 13
        {10.5, -14},
        {0.375, -1},  // exactly 0.5 rounds up to 1
        {0, 0},
        {-9, 12},
        {-0.375, 1},
        {1e12, std::numeric_limits<std::int32_t>::min() + 1},
        {-1e12, std::numeric_limits<std::int32_t>::max()},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointsToLogicalHeight(c.points), c.height) << c.points;
}

TEST(MonitorDpi, FallsBackTo96WithoutAVideoSubsystem) {
    const MonitorDpi none = GetMonitorDpi(nullptr, nullptr);
    EXPECT_EQ(none.x, 96u);
    EXPECT_EQ(none.y, 96u);
    // A handle for display 0 must fall back just as a null one does.
    const MonitorDpi monitor = GetMonitorDpi(platform::monitor_handle(0), nullptr);
    EXPECT_EQ(monitor.x, 96u);
    EXPECT_EQ(monitor.y, 96u);
    const DpiScale scale = GetWindowDpiScale(nullptr);
    EXPECT_EQ(scale.x, 1.0f);
    EXPECT_EQ(scale.y, 1.0f);
}

TEST(MonitorDpi, MonitorHandlesNameDisplayIndexes) {
    // Null stands for no display, so index 0 needs a handle that is not null.
    EXPECT_EQ(platform::monitor_handle(-1), nullptr);
    EXPECT_EQ(platform::monitor_display_index(nullptr), std::nullopt);
    EXPECT_EQ(platform::monitor_display_index(platform::monitor_handle(0)), 0);
    EXPECT_EQ(platform::monitor_display_index(platform::monitor_handle(3)), 3);
}
