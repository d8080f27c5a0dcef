/*
 * Turns a set of clickable rectangles into a graph for moving between them by direction, and
 * answers which item is nearest to or under a point. Items are added first, and Link then stores
 * for each one the indices of its four neighbours, so it must run again after items, the wrap
 * setting or the screen size change. Link and the directional search share one test for what lies
 * ahead, measured between centres, and compare squared distances. On a tie the item added first
 * wins.
 */
#include "menu/title/title_cursor.h"

#include <cstdint>
#include <limits>

namespace {

bool Overlaps(const RECT& a, const RECT& b, int direction) {
    // Moving sideways compares the vertical spans, moving up or down the horizontal ones. The
    // comparisons are strict, so rectangles that merely touch do not overlap: 0 to 10 and 10 to 20
    // fail.
    if (direction == kTitleLeft || direction == kTitleRight)
        return a.top < b.bottom && b.top < a.bottom;
    return a.left < b.right && b.left < a.right;
}

std::int64_t Distance(POINT a, POINT b) {
    // The differences are widened to 64 bits before squaring. No root is taken, since only the
    // order of distances matters.
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    return dx * dx + dy * dy;
}

}  // namespace

void CCursor::Add(const RECT& rect, std::int32_t key) {
    TitleCursorItem item;
    item.rect = rect;
    // The sum is formed in 64 bits so that two large edges cannot overflow before the halving.
    item.x = static_cast<std::int32_t>((std::int64_t{rect.left} + rect.right) / 2);
    item.y = static_cast<std::int32_t>((std::int64_t{rect.top} + rect.bottom) / 2);
    item.key = key;
    items.push_back(item);
}

bool CCursor::Ahead(POINT from, POINT to, int direction, std::int32_t width, std::int32_t height,
                    POINT* shifted) const {
    *shifted = to;
    switch (direction) {
        case kTitleLeft:
            if (to.x < from.x)
                return true;
            // An item behind is moved one screen width and tested again. Going left from x 100 to
            // an item at 1200 with width 1280 gives -80, which is ahead at a distance of 180. An
            // item at the same x never counts.
            if (wrap && to.x > from.x) {
                shifted->x = to.x - width;
                return shifted->x < from.x;
            }
            return false;
        case kTitleRight:
            if (to.x > from.x)
                return true;
            if (wrap && to.x < from.x) {
                shifted->x = to.x + width;
                return shifted->x > from.x;
            }
            return false;
        case kTitleUp:
            if (to.y < from.y)
                return true;
            if (wrap && to.y > from.y) {
                shifted->y = to.y - height;
                return shifted->y < from.y;
            }
            return false;
        // A direction other than left, right or up is handled as down.
        default:
            if (to.y > from.y)
                return true;
            if (wrap && to.y < from.y) {
                shifted->y = to.y + height;
                return shifted->y > from.y;
            }
            return false;
    }
}

void CCursor::Link(std::int32_t width, std::int32_t height) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const POINT from{items[i].x, items[i].y};
        for (int d = 0; d < 4; ++d) {
            std::int32_t best = -1;
            std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
            // The second pass drops the overlap condition and runs only when the first found
            // nothing, so an aligned item wins over a closer diagonal one.
            for (int pass = 0; pass < 2 && best < 0; ++pass) {
                for (std::size_t j = 0; j < items.size(); ++j) {
                    if (j == i)
                        continue;
                    POINT to{};
                    if (!Ahead(from, POINT{items[j].x, items[j].y}, d, width, height, &to))
                        continue;
                    if (pass == 0 && !Overlaps(items[i].rect, items[j].rect, d))
                        continue;
                    const std::int64_t distance = Distance(from, to);
                    if (distance < best_distance) {
                        best_distance = distance;
                        best = static_cast<std::int32_t>(j);
                    }
                }
            }
            // An item with nothing ahead points to itself, so after Link each neighbour is a valid
            // index.
            items[i].neighbours[static_cast<std::size_t>(d)] =
                best < 0 ? static_cast<std::int32_t>(i) : best;
        }
    }
}

std::int32_t CCursor::NearestFrom(POINT point, int direction, std::int32_t width,
                                  std::int32_t height) const {
    std::int32_t best = -1;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t j = 0; j < items.size(); ++j) {
        POINT to{};
        if (!Ahead(point, POINT{items[j].x, items[j].y}, direction, width, height, &to))
            continue;
        const std::int64_t distance = Distance(point, to);
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::int32_t>(j);
        }
    }
    return best;
}

std::int32_t CCursor::Nearest(POINT point) const {
    std::int32_t best = -1;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t j = 0; j < items.size(); ++j) {
        const std::int64_t distance = Distance(point, POINT{items[j].x, items[j].y});
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::int32_t>(j);
        }
    }
    return best;
}

std::int32_t CCursor::ItemAt(POINT point) const {
    // Where rectangles overlap, the item added first is returned. The right and bottom edges lie
    // outside.
    for (std::size_t j = 0; j < items.size(); ++j) {
        const RECT& r = items[j].rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return static_cast<std::int32_t>(j);
    }
    return -1;
}
