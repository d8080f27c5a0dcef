/*
 * Works out what the mouse points at on the battle floor and in which direction that lies from the
 * player. The screen point is unprojected at two depths into a line, the line is cut with the
 * floor plane, and the hit is turned into grid coordinates and then a cell. The angle and the
 * 8-way direction are derived last, from the cell or, within the player's own cell, from the finer
 * offset. NaN is carried through the steps as the mark for no result.
 */
#include "battle/screen/input/pointer_pick.h"

#include <cmath>
#include <limits>

#include "battle/screen/screen_main.h"
#include "field/floor/direction.h"
#include "field/floor/grid.h"

namespace tavrin::battle::input {
namespace {

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

D3DXPLANE floor_plane() {
    D3DXPLANE plane;
    const D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 normal(0.0f, 1.0f, 0.0f);
    D3DXPlaneFromPointNormal(&plane, &point, &normal);
    return plane;
}

D3DXVECTOR3 pick_floor(float x, float y, const pick_view_t& view, const D3DXPLANE& plane) {
    const D3DXVECTOR3 screen[2] = {D3DXVECTOR3(x, y, 0.0f), D3DXVECTOR3(x, y, 1.0f)};
    // Starting from NaN makes the early return below yield NaN instead of uninitialised floats
    // when the matrix has no inverse.
    D3DXVECTOR3 line[2] = {D3DXVECTOR3(kNaN, kNaN, kNaN), D3DXVECTOR3(kNaN, kNaN, kNaN)};
    if (D3DXVec3UnprojectArray(line, sizeof(D3DXVECTOR3), screen, sizeof(D3DXVECTOR3),
                               &view.viewport, nullptr, nullptr, &view.combined, 2) == nullptr) {
        return line[1];
    }
    D3DXVECTOR3 hit;
    if (D3DXPlaneIntersectLine(&hit, &plane, &line[0], &line[1]) == nullptr) {
        return line[1];
    }
    return hit;
}

void pick_pointer(screen_pointer_t& pointer, float x, float y, bool shown, const pick_view_t& view,
                  const D3DXPLANE& plane, const h_rect_t<std::int32_t>* player) {
    pointer.on_screen = shown;
    pointer.inside = shown || (x >= 0.0f && x < 1280.0f && y >= 0.0f && y < 720.0f);
    pointer.screen = {x, y};
    const D3DXVECTOR3 world = pick_floor(x, y, view, plane);
    pointer.world[0] = world.x;
    pointer.world[1] = world.y;
    pointer.world[2] = world.z;
    pointer.grid = {stratum::world_to_grid(world.x, view.width, false),
                    stratum::world_to_grid(world.z, view.height, true)};
    // Far points can lie past the 32-bit range: those round to the unset
    // cell like NaN instead of an undefined conversion.
    pointer.cell = stratum::point_to_cell(pointer.grid);
    // World position, grid position and cell are already set here and stay valid without a player;
    // only the values relative to the player are reset.
    if (player == nullptr) {
        pointer.player_centre = {kNaN, kNaN};
        pointer.offset = {0.0f, 0.0f};
        pointer.rounded_offset = {0, 0};
        pointer.mouse_angle = kNaN;
        pointer.mouse_direction = -1;
        return;
    }
    pointer.player_centre = stratum::rect_center(*player);
    pointer.offset = {pointer.grid.x - pointer.player_centre.x,
                      pointer.grid.y - pointer.player_centre.y};
    pointer.rounded_offset = stratum::point_to_cell(pointer.offset);
    const horizontal_t<std::int32_t> corner{player->x0, player->y0};
    const bool unset = pointer.cell.x == screen_pointer_t::unset_cell ||
                       pointer.cell.y == screen_pointer_t::unset_cell;
    // Must be tested first: the unset cell differs from any real corner and would otherwise
    // produce an angle that looks valid.
    if (unset) {
        pointer.mouse_angle = kNaN;
    } else if (pointer.cell.x != corner.x || pointer.cell.y != corner.y) {
        // The difference in double: cells far apart must not overflow.
        const double dx = static_cast<double>(pointer.cell.x) - corner.x;
        const double dy = static_cast<double>(pointer.cell.y) - corner.y;
        // With the corner at (5, 5) and the cell at (5, 3), dx is 0 and dy is -2, so atan2 gives
        // minus a quarter turn and the sum is 0. Angle 0 therefore points toward smaller y, and a
        // cell at larger x gives a quarter turn.
        pointer.mouse_angle =
            static_cast<float>(std::atan2(static_cast<float>(dy), static_cast<float>(dx))) +
            kQuarterTurn;
    } else if (pointer.offset.x == 0.0f && pointer.offset.y == 0.0f) {
        pointer.mouse_angle = kNaN;
    } else {
        pointer.mouse_angle = std::atan2(pointer.offset.y, pointer.offset.x) + kQuarterTurn;
    }
    pointer.mouse_direction = stratum::angle_direction(pointer.mouse_angle);
}

}  // namespace tavrin::battle::input
