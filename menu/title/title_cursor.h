#pragma once

// The title's keyboard and pad cursor: the clickable items' rectangles with
// their neighbours in the four directions, so that arrow keys move the real
// pointer from item to item.

#include <array>
#include <cstdint>
#include <vector>

#include "device/gfx/d3d_records.h"
#include "platform/win32_types.h"

struct TitleCursorItem {
    std::int32_t x = 0;  // centre
    std::int32_t y = 0;
    RECT rect{};
    std::int32_t key = 0;                                    // 33 Page Up, 34 Page Down, 0 none
    std::array<std::int32_t, 4> neighbours{-1, -1, -1, -1};  // left, up, right, down
};

// Direction indices.
enum TitleDirection : int { kTitleLeft = 0, kTitleUp = 1, kTitleRight = 2, kTitleDown = 3 };

class CCursor {
public:
    virtual ~CCursor() = default;

    // The navigation keys: left, up, right, down, Return, Escape.
    static constexpr std::array<std::uint32_t, 6> kKeys{37, 38, 39, 40, 13, 27};

    void Clear() { items.clear(); }
    void Add(const RECT& rect, std::int32_t key);
    // Every item's neighbours: the nearest other item in the direction that
    // overlaps it across the direction, else the nearest in the direction,
    // else itself. With `wrap`, an item behind counts as ahead after a shift
    // by `width` (left, right) or `height` (up, down).
    void Link(std::int32_t width, std::int32_t height);
    // The nearest item in `direction` from `point` (wrapping when on); -1
    // when none lies that way.
    std::int32_t NearestFrom(POINT point, int direction, std::int32_t width,
                             std::int32_t height) const;
    // The nearest item to `point` at all; -1 without items.
    std::int32_t Nearest(POINT point) const;
    // The item whose rectangle holds `point`; -1 for none.
    std::int32_t ItemAt(POINT point) const;

    std::vector<TitleCursorItem> items;
    bool wrap = false;

private:
    // The offset of `to` seen from `from` in `direction` (positive ahead),
    // shifted by the wrap when it lies behind; false when not ahead.
    bool Ahead(POINT from, POINT to, int direction, std::int32_t width, std::int32_t height,
               POINT* shifted) const;
};
