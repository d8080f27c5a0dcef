// The mouse picking with a fixed camera: the screen centre lands on the
// expected cell, a ray parallel to the floor gives the far point and no
// cell, and the direction to the player follows the cell.

#include <gtest/gtest.h>

#include <cmath>

#include "battle/screen/input/pointer_pick.h"
#include "battle/screen/screen_main.h"

namespace {

using namespace tavrin::battle;
using tavrin::h_rect_t;

input::pick_view_t View(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up,
                        float far_plane, bool orthographic = false) {
    input::pick_view_t view;
    view.viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
    D3DXMATRIX look, projection;
    D3DXMatrixLookAtLH(&look, &eye, &at, &up);
    if (orthographic)
        D3DXMatrixOrthoLH(&projection, 128.0f, 72.0f, 0.0f, far_plane);
    else
        D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 1280.0f / 720.0f, 1.0f, far_plane);
    D3DXMatrixMultiply(&view.combined, &look, &projection);
    view.width = 10;
    view.height = 10;
    return view;
}

TEST(ScreenInputPick, TheScreenCentreFromAboveLandsOnTheMiddleCell) {
    // Straight down onto the world origin, grid north up the screen.
    const input::pick_view_t view =
        View({0.0f, 50.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1000.0f);
    screen_pointer_t pointer;
    const h_rect_t<std::int32_t> player{2, 4, 3, 5};
    input::pick_pointer(pointer, 640.0f, 360.0f, true, view, input::floor_plane(), &player);
    EXPECT_TRUE(pointer.on_screen);
    EXPECT_TRUE(pointer.inside);
    EXPECT_NEAR(pointer.world[0], 0.0f, 1e-3f);
    EXPECT_NEAR(pointer.world[2], 0.0f, 1e-3f);
    // X: 0 / 5 + 10 / 2 = 5; Z with the flip: 9 - 5 = 4.
    EXPECT_NEAR(pointer.grid.x, 5.0f, 1e-3f);
    EXPECT_NEAR(pointer.grid.y, 4.0f, 1e-3f);
    EXPECT_EQ(pointer.cell.x, 5);
    EXPECT_EQ(pointer.cell.y, 4);
    // From the player's cell (2, 4): straight east, direction 2.
    EXPECT_FLOAT_EQ(pointer.player_centre.x, 2.0f);
    EXPECT_FLOAT_EQ(pointer.mouse_angle, 1.5707964f);
    EXPECT_EQ(pointer.mouse_direction, 2);
    EXPECT_EQ(pointer.rounded_offset.x, 3);
    EXPECT_EQ(pointer.rounded_offset.y, 0);

    // Over the player's own cell the offset decides: 20 pixels right of
    // the centre is about a quarter cell east, still cell (5, 4).
    const h_rect_t<std::int32_t> under{5, 4, 6, 5};
    input::pick_pointer(pointer, 660.0f, 360.0f, true, view, input::floor_plane(), &under);
    EXPECT_EQ(pointer.cell.x, 5);
    EXPECT_GT(pointer.offset.x, 0.1f);
    EXPECT_EQ(pointer.rounded_offset.x, 0);
    EXPECT_EQ(pointer.mouse_direction, 2);

    // Without a player: no angle and no direction.
    input::pick_pointer(pointer, 640.0f, 360.0f, false, view, input::floor_plane(), nullptr);
    EXPECT_FALSE(pointer.on_screen);
    EXPECT_TRUE(pointer.inside) << "inside the 1280 x 720 screen";
    EXPECT_TRUE(std::isnan(pointer.mouse_angle));
    EXPECT_EQ(pointer.mouse_direction, -1);
    EXPECT_TRUE(std::isnan(pointer.player_centre.x));

    input::pick_pointer(pointer, 1280.0f, 10.0f, false, view, input::floor_plane(), nullptr);
    EXPECT_FALSE(pointer.inside);
}

TEST(ScreenInputPick, ARayParallelToTheFloorGivesTheFarPointAndNoCell) {
    // An orthographic camera level with the horizon: every ray runs
    // parallel to the floor, and its far point lies 10^12 units ahead.
    const input::pick_view_t view =
        View({0.0f, 10.0f, -50.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0e12f, true);
    screen_pointer_t pointer;
    const h_rect_t<std::int32_t> player{2, 4, 3, 5};
    input::pick_pointer(pointer, 640.0f, 360.0f, true, view, input::floor_plane(), &player);
    EXPECT_NEAR(pointer.world[1], 10.0f, 1e-3f) << "the far point, not a floor hit";
    EXPECT_GT(pointer.world[2], 1.0e11f);
    // Across the floor the far point is the middle column; along it the
    // grid value lies past the 32-bit range and rounds to the unset cell.
    EXPECT_EQ(pointer.cell.x, 5);
    EXPECT_EQ(pointer.cell.y, screen_pointer_t::unset_cell);
    EXPECT_EQ(pointer.mouse_direction, -1);
}

}  // namespace
