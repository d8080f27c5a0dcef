// The controls' helpers on input snapshots of the test's own: idle input,
// walking input from keys and the numeric pad, the ground direction (with
// its mends for no direction and a vertical pitch), the picked direction
// (with its mends for the cursor on the player and a client without size),
// the key and mouse camera, and the action animation names.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "device/input/input_devices.h"
#include "effect/morvel/morvel_efftest.h"

using namespace tavrin::morvel;

namespace efftest_helpers_test {

void expect_direction(const D3DXVECTOR3& v, float x, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

D3DXMATRIX identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

}  // namespace efftest_helpers_test

using namespace efftest_helpers_test;

TEST(EffTestInput, IdleMeansNoMouseOrNoButtonAndNoWheel) {
    DIApplication di;
    EXPECT_TRUE(IsInputIdle(di));  // no mouse
    di.mouse = std::make_unique<DIMouseBlock>();
    EXPECT_TRUE(IsInputIdle(di));
    di.mouse_state.buttons[7] = 0x80;
    EXPECT_FALSE(IsInputIdle(di));
    di.mouse_state.buttons[7] = 0;
    di.mouse_state.wheel = -120;
    EXPECT_FALSE(IsInputIdle(di));
}

// 1000 per held key; numeric pad 5 walks back like 2.
TEST(EffTestInput, KeysAddAThousandEach) {
    struct Case {
        std::uint32_t vk;
        std::uint32_t second;
        POINT expected;
    };
    for (const Case c : {Case{VK_UP, 0, {0, -1000}}, Case{VK_DOWN, 0, {0, 1000}},
                         Case{VK_LEFT, VK_UP, {-1000, -1000}}, Case{VK_NUMPAD9, 0, {1000, -1000}},
                         Case{VK_NUMPAD1, 0, {-1000, 1000}}, Case{VK_NUMPAD5, 0, {0, 1000}},
                         Case{VK_NUMPAD2, 0, {0, 1000}}, Case{VK_NUMPAD7, VK_NUMPAD3, {0, 0}}}) {
        DIApplication di;
        di.keys[c.vk] = 0x80;
        if (c.second != 0)
            di.keys[c.second] = 0x80;
        const POINT got = ReadMoveInput(di);
        EXPECT_EQ(got.x, c.expected.x) << c.vk;
        EXPECT_EQ(got.y, c.expected.y) << c.vk;
    }
}

// A pad's stick counts outside the dead zone of 500 on either axis.
TEST(EffTestInput, ThePadStickCountsOutsideTheDeadZone) {
    struct Case {
        std::int32_t x;
        std::int32_t y;
        POINT expected;
    };
    for (const Case c : {Case{600, 0, {600, 0}}, Case{400, 300, {0, 0}},
                         Case{400, -600, {400, -600}}, Case{-499, 499, {0, 0}}}) {
        DIApplication di;
        di.xinput = std::make_unique<DIXInputBlock>();
        di.pad.stick_x = c.x;
        di.pad.stick_y = c.y;
        const POINT got = ReadMoveInput(di);
        EXPECT_EQ(got.x, c.expected.x) << c.x << " " << c.y;
        EXPECT_EQ(got.y, c.expected.y) << c.x << " " << c.y;
        // Without a pad the stick is not read.
        di.xinput.reset();
        EXPECT_EQ(ReadMoveInput(di).x, 0);
    }
}

// (ix, 0, -trunc(tan(pitch) iy)) normalised and turned by the view's yaw.
TEST(EffTestDirections, GroundDirectionFollowsPitchAndView) {
    const float quarter = 0.7853982f;
    expect_direction(InputToGroundDirection(POINT{1000, 0}, quarter, identity()), 1.0f, 0.0f);
    expect_direction(InputToGroundDirection(POINT{0, -1000}, quarter, identity()), 0.0f, 1.0f);
    expect_direction(InputToGroundDirection(POINT{0, 1000}, quarter, identity()), 0.0f, -1.0f);
    // A view turned a quarter about y turns the direction back.
    D3DXMATRIX view;
    D3DXMatrixRotationY(&view, 1.5707964f);
    expect_direction(InputToGroundDirection(POINT{1000, 0}, quarter, view), 0.0f, 1.0f);
}

// Mended: no input, or input that the pitch flattens to nothing, gives no
// direction instead of NaN; a vertical pitch saturates.
TEST(EffTestDirections, GroundDirectionNeverGivesNaN) {
    struct Case {
        POINT input;
        float pitch;
        float x;
        float z;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c :
         {Case{{0, 0}, 0.7853982f, 0.0f, 0.0f}, Case{{0, -1000}, 0.0f, 0.0f, 0.0f},
          Case{{0, -1000}, 1.5707964f, 0.0f, -1.0f}, Case{{0, -1000}, -1.5707964f, 0.0f, 1.0f},
          Case{{0, 1000}, nan, 0.0f, 0.0f}, Case{{1000, 1000}, nan, 1.0f, 0.0f}}) {
        const D3DXVECTOR3 v = InputToGroundDirection(c.input, c.pitch, identity());
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.z)) << c.pitch;
        expect_direction(v, c.x, c.z);
    }
}

// The cursor scaled to 1280 x 720 against the projected player; mended: the
// cursor on the player and a client without size give no direction.
TEST(EffTestDirections, PickedDirectionPointsFromThePlayerToTheCursor) {
    const D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    struct Case {
        POINT cursor;
        POINT client;
        float x;
        float z;
    };
    for (const Case c :
         {Case{{740, 360}, {1280, 720}, 1.0f, 0.0f}, Case{{640, 260}, {1280, 720}, 0.0f, 1.0f},
          Case{{370, 180}, {640, 360}, 1.0f, 0.0f}, Case{{640, 360}, {1280, 720}, 0.0f, 0.0f},
          Case{{740, 360}, {0, 720}, 0.0f, 0.0f}, Case{{740, 360}, {1280, 0}, 0.0f, 0.0f}}) {
        const D3DXVECTOR3 v =
            PickMoveDirection(origin, c.cursor, c.client, viewport, identity(), identity());
        expect_direction(v, c.x, c.z);
    }
}

// With rotate, the arrows turn (pitch 25 degrees, yaw a quarter turn per
// second); with zoom, Page Up and Down move by 100 per second.
TEST(EffTestCamera, KeysTurnAndZoomOnlyWhenAsked) {
    struct Case {
        std::uint32_t vk;
        bool rotate;
        bool zoom;
        float yaw;
        float pitch;
        float distance;
    };
    for (const Case c : {Case{VK_DOWN, true, true, 0.0f, -0.43633232f, 30.0f},
                         Case{VK_UP, true, false, 0.0f, 0.43633232f, 30.0f},
                         Case{VK_RIGHT, true, false, -1.5707964f, 0.0f, 30.0f},
                         Case{VK_LEFT, true, false, 1.5707964f, 0.0f, 30.0f},
                         Case{VK_PRIOR, false, true, 0.0f, 0.0f, -70.0f},
                         Case{VK_NEXT, false, true, 0.0f, 0.0f, 130.0f},
                         Case{VK_LEFT, false, true, 0.0f, 0.0f, 30.0f},
                         Case{VK_NEXT, true, false, 0.0f, 0.0f, 30.0f}}) {
        DIApplication di;
        di.keys[c.vk] = 0x80;
        float yaw = 0.0f;
        float pitch = 0.0f;
        float distance = 30.0f;
        const bool changed = KeyCameraControl(di, c.rotate, c.zoom, yaw, pitch, distance, 1.0);
        EXPECT_EQ(changed, c.yaw != 0.0f || c.pitch != 0.0f || c.distance != 30.0f) << c.vk;
        EXPECT_FLOAT_EQ(yaw, c.yaw) << c.vk;
        EXPECT_FLOAT_EQ(pitch, c.pitch) << c.vk;
        EXPECT_FLOAT_EQ(distance, c.distance) << c.vk;
    }
}

// A wheel notch towards the user zooms out by 5, paid out at 100 per
// second.
TEST(EffTestCamera, TheWheelZoomIsPaidOutOverTheSteps) {
    DIApplication di;
    di.mouse = std::make_unique<DIMouseBlock>();
    camera_drag_t drag;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 30.0f;
    di.mouse_state.wheel = -120;
    EXPECT_TRUE(
        MouseCameraControl(drag, di, POINT{10, 10}, POINT{1280, 720}, yaw, pitch, distance, 0.02));
    EXPECT_FLOAT_EQ(distance, 32.0f);
    di.mouse_state.wheel = 0;
    EXPECT_TRUE(
        MouseCameraControl(drag, di, POINT{10, 10}, POINT{1280, 720}, yaw, pitch, distance, 0.02));
    EXPECT_FLOAT_EQ(distance, 34.0f);
    EXPECT_TRUE(
        MouseCameraControl(drag, di, POINT{10, 10}, POINT{1280, 720}, yaw, pitch, distance, 0.02));
    EXPECT_FLOAT_EQ(distance, 35.0f);
    EXPECT_FALSE(
        MouseCameraControl(drag, di, POINT{10, 10}, POINT{1280, 720}, yaw, pitch, distance, 0.02));
}

TEST(EffTestAnimations, ActionNamesByIndex) {
    EXPECT_STREQ(ActionAnimationName(true, 1), "ATTACK0_%d");
    EXPECT_STREQ(ActionAnimationName(true, 3), "CAST0_%d");
    EXPECT_STREQ(ActionAnimationName(true, 10), "BASIC_%d");
    EXPECT_STREQ(ActionAnimationName(false, 5), "CAST");
    EXPECT_STREQ(ActionAnimationName(false, 8), "THROW");
    EXPECT_EQ(ActionAnimationName(false, 9), nullptr);
    EXPECT_EQ(ActionAnimationName(false, 10), nullptr);
    EXPECT_EQ(ActionAnimationName(true, 0), nullptr);
    EXPECT_EQ(ActionAnimationName(true, 11), nullptr);
}
