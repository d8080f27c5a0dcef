#pragma once

// The screen's mouse picking: where the mouse ray meets the floor plane,
// the cell under it, and the direction from the player to it.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "base/math/horizontal.h"

namespace tavrin::battle {
struct screen_pointer_t;
}

namespace tavrin::battle::input {

// What the picking reads of the field camera and the floor.
struct pick_view_t {
    D3DVIEWPORT9 viewport{};
    // The camera's combined view and projection.
    D3DXMATRIX combined;
    // The floor's grid size in cells.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The floor plane through (0, 0, 0) with the normal (0, 1, 0).
D3DXPLANE floor_plane();

// Where the line through the screen point (x, y) at depths 0 and 1 meets
// `plane`; the far point (depth 1) when it is parallel or the camera's
// matrix cannot be inverted (then the far point is NaN).
D3DXVECTOR3 pick_floor(float x, float y, const pick_view_t& view, const D3DXPLANE& plane);

// The whole picking of one sub-step: the on-screen and inside flags (shown,
// or inside 0 <= x < 1280, 0 <= y < 720), the screen, world and grid
// positions, the cell (rounded; NaN and values past the 32-bit range give
// 0x80000000), and with a player footprint (exclusive ends; null for no
// player) its centre, the offset, the angle (from the player's cell to the
// cell, or along the offset inside it, plus a quarter turn; NaN for none)
// and its 8-way direction (-1 for none).
void pick_pointer(screen_pointer_t& pointer, float x, float y, bool shown, const pick_view_t& view,
                  const D3DXPLANE& plane, const h_rect_t<std::int32_t>* player);

}  // namespace tavrin::battle::input
