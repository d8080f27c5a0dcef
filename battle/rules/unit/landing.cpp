// The landing cell of a displaced unit.

#include "battle/rules/unit/landing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/rules/unit/unit.h"
#include "field/floor/grid.h"

namespace tavrin::battle::unit {

namespace {

// One degree in radians, the nudge of the target around the anchor.
constexpr float nudge_angle = 0.017453292f;
constexpr float nudge_distance = 0.1f;
constexpr std::int32_t ring_count = 8;

struct ring_cell_t {
    float key;
    std::int32_t x;
    std::int32_t y;
};

// The cells on the outer edge of `rect` grown by `ring` on every side,
// ordered by squared distance to `target`, then row, then column. A NaN
// distance counts as equal to every other, so an unset target leaves the
// cells in row and column order (a NaN key would break the sort).
std::vector<ring_cell_t> ring_cells(const cell_rect_t& rect, std::int32_t ring,
                                    horizontal_t<float> target) {
    const std::int64_t left = static_cast<std::int64_t>(rect.x0) - ring;
    const std::int64_t right = static_cast<std::int64_t>(rect.x1) - 1 + ring;
    const std::int64_t top = static_cast<std::int64_t>(rect.y0) - ring;
    const std::int64_t bottom = static_cast<std::int64_t>(rect.y1) - 1 + ring;
    std::vector<ring_cell_t> cells;
    for (std::int64_t y = top; y <= bottom; ++y) {
        const bool edge_row = y == top || y == bottom;
        for (std::int64_t x = left; x <= right; x += edge_row || x == right ? 1 : right - left) {
            const float dx = static_cast<float>(x) - target.x;
            const float dy = static_cast<float>(y) - target.y;
            float key = dx * dx + dy * dy;
            if (std::isnan(key)) {
                key = 0.0f;
            }
            cells.push_back({key, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
    }
    std::sort(cells.begin(), cells.end(), [](const ring_cell_t& a, const ring_cell_t& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        if (a.y != b.y) {
            return a.y < b.y;
        }
        return a.x < b.x;
    });
    return cells;
}

}  // namespace

landing_t find_landing_cell(const unit_t& anchor, horizontal_t<std::int32_t> wanted,
                            const stand_test_t& can_stand) {
    if (can_stand(wanted)) {
        return {wanted.x, wanted.y, true};
    }
    const horizontal_t<float> c = anchor.center();
    horizontal_t<float> t{stratum::coordinate_to_float(wanted.x),
                          stratum::coordinate_to_float(wanted.y)};
    if (t != c) {
        const float vx = t.x - c.x;
        const float vy = t.y - c.y;
        const float theta = std::atan2(vy, vx) + nudge_angle;
        const float r = std::sqrt(vx * vx + vy * vy) + nudge_distance;
        t = {c.x + r * std::cos(theta), c.y + r * std::sin(theta)};
    }
    for (std::int32_t ring = 1; ring <= ring_count; ++ring) {
        for (const ring_cell_t& cell : ring_cells(anchor.footprint, ring, t)) {
            if (can_stand({cell.x, cell.y})) {
                return {cell.x, cell.y, true};
            }
        }
    }
    return {anchor.footprint.x0, anchor.footprint.y0, false};
}

}  // namespace tavrin::battle::unit
