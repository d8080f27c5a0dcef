// The effect test's controls replayed at a fixed step of 1/60 s through
// the window system's test events: the hand-back to the script, the hover
// cursor, the camera drag, Ctrl's speed, Shift's camera keys and action
// animations, the model's missing names, the numeric pad, the collision
// walls, the wait for idle input and the typed code.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/morvel/morvel_model.h"
#include "effect/morvel/morvel_sprite.h"
#include "efftest_fixture.h"

using namespace tavrin::morvel;

namespace efftest_control_test {

class EffTestControl : public efftest_testing::efftest_test {
protected:
    long animation_lines() const {
        const std::vector<std::string> lines = log_lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("Animation : ", 0) == 0;
        });
    }
    const std::string& sprite_animation() {
        return static_cast<const CSpriteObj&>(*test().player).requested_name();
    }
};

}  // namespace efftest_control_test

using namespace efftest_control_test;

// Escape hands control back: the script on top, "Result" 1, "se001", the
// player standing.
TEST_F(EffTestControl, EscapeHandsControlBackToTheScript) {
    begin();
    frame();
    key("Escape", true);
    frame();
    EXPECT_EQ(CProcess::Top(), script.get());
    EXPECT_EQ(vars["Result"], 1);
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se001"});
    EXPECT_EQ(sprite_animation(), "STAND_%d");
    // The test stays on the stack.
    EXPECT_NE(env.process, nullptr);
}

// A right click released where it was pressed hands back; one released 3
// pixels away is a camera drag that turns the camera.
TEST_F(EffTestControl, ARightDragTurnsTheCameraWithoutHandingBack) {
    begin();
    frame();
    const float yaw = environment.camera.yaw;
    const float pitch = environment.camera.pitch;
    button(3, true);
    frame();
    move_to(643, 364);
    frame();
    button(3, false);
    frame();
    EXPECT_EQ(CProcess::Top(), env.process);
    EXPECT_TRUE(vars.empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_FLOAT_EQ(environment.camera.yaw, yaw + 3.0f * 0.25f * 0.017453292f);
    EXPECT_FLOAT_EQ(environment.camera.pitch, pitch + 4.0f * 0.125f * 0.017453292f);

    move_to(100, 100);
    frame();
    button(3, true);
    frame();
    move_to(102, 98);
    frame();
    button(3, false);
    frame();
    EXPECT_EQ(CProcess::Top(), script.get());
    EXPECT_EQ(vars["Result"], 1);
}

// The frame request gives the cursor shape: 0 without, 1 with; a forced
// request of 2 gives 1 for idle input and 2 otherwise.
TEST_F(EffTestControl, TheFrameRequestGivesTheCursorShape) {
    begin();
    forced_request = 0;
    frame();
    forced_request = 1;
    frame();
    forced_request = 2;
    frame();
    key("Space", true);
    frame();
    EXPECT_EQ(shapes, (std::vector<std::int32_t>{0, 1, 1, 2}));
}

// Ctrl runs the time four times faster and the camera ignores the keys.
TEST_F(EffTestControl, CtrlRunsFourTimesFasterAndKeepsTheCamera) {
    begin(u"hero", false);
    frame();
    key("Up", true);
    frame();
    const float slow = player_at()[2];
    EXPECT_NEAR(slow, 24.0f / 60.0f, 1e-4f);
    key("Left Ctrl", true);
    frame();
    EXPECT_NEAR(player_at()[2] - slow, 4.0f * 24.0f / 60.0f, 1e-4f);

    key("Up", false);
    key("Left Shift", true);
    key("Right", true);
    const float yaw = environment.camera.yaw;
    const float z = player_at()[2];
    frames(3);
    EXPECT_EQ(environment.camera.yaw, yaw);
    EXPECT_EQ(player_at()[2], z);
}

// With Shift the arrows turn the camera and the player stays.
TEST_F(EffTestControl, ShiftTurnsTheArrowsIntoCameraKeys) {
    begin(u"hero", false);
    frame();
    const float yaw = environment.camera.yaw;
    const float pitch = environment.camera.pitch;
    key("Left Shift", true);
    key("Right", true);
    key("Up", true);
    frames(6);
    EXPECT_NEAR(environment.camera.yaw, yaw - 6.0f * 1.5707964f / 60.0f, 1e-5f);
    EXPECT_NEAR(environment.camera.pitch, pitch + 6.0f * 0.43633232f / 60.0f, 1e-5f);
    EXPECT_EQ(player_at()[0], 0.0f);
    EXPECT_EQ(player_at()[2], 0.0f);
    key("PageDown", true);
    const float distance = environment.camera.distance;
    frame();
    EXPECT_NEAR(environment.camera.distance, distance + 100.0f / 60.0f, 1e-4f);
}

// Shift + 3 plays "CAST0_%d" once: walking is blocked for its 0.4 s and
// one line logs it.
TEST_F(EffTestControl, ANonLoopingActionBlocksWalkingForItsLength) {
    begin(u"hero", false);
    frame();
    key("Left Shift", true);
    key("3", true);
    frame();
    EXPECT_EQ(sprite_animation(), "CAST0_%d");
    // Its length, less the step of the update that started it.
    EXPECT_NEAR(test().action_timer, 0.4 - 1.0 / 60.0, 1e-12);
    EXPECT_EQ(animation_lines(), 1);
    const std::vector<std::string> lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Animation : CAST0_1 : 0.400000"), lines.end());
    key("3", false);
    key("Left Shift", false);
    key("Up", true);
    // 0.4 s at 1/60 s: 24 frames, the first of them the key's.
    frames(22);
    EXPECT_EQ(player_at()[2], 0.0f);
    EXPECT_EQ(sprite_animation(), "CAST0_%d");
    EXPECT_GT(test().action_timer, 0.0);
    // The step sums leave the timer at 0 within a frame or two.
    frames(3);
    EXPECT_GT(player_at()[2], 0.0f);
    EXPECT_EQ(sprite_animation(), "RUN_%d");
    EXPECT_EQ(animation_lines(), 1);
}

// With Z held the action loops, sets no timer and walking cancels it.
TEST_F(EffTestControl, ALoopingActionIsCancelledByWalking) {
    begin(u"hero", false);
    frame();
    key("Left Shift", true);
    key("Z", true);
    key("1", true);
    frame();
    EXPECT_EQ(sprite_animation(), "ATTACK0_%d");
    EXPECT_EQ(test().action_timer, 0.0);
    EXPECT_EQ(animation_lines(), 0);
    key("Left Shift", false);
    key("Up", true);
    frame();
    EXPECT_EQ(sprite_animation(), "RUN_%d");
}

// The model player has no animation for index 9: nothing plays.
TEST_F(EffTestControl, AModelIndexWithoutANamePlaysNothing) {
    begin(u"chara\\dancer", false);
    frame();
    key("Left Shift", true);
    key("9", true);
    frame();
    EXPECT_EQ(env.anim_index, 0);
    EXPECT_EQ(test().action_timer, 0.0);
    EXPECT_EQ(animation_lines(), 0);
    // The model walks with "MOVE".
    key("Left Shift", false);
    key("Up", true);
    frame();
    EXPECT_GT(player_at()[2], 0.0f);
}

// Numeric pad 5 walks back like numeric pad 2.
TEST_F(EffTestControl, NumericPadFiveWalksBackLikeTwo) {
    begin(u"hero", false);
    frame();
    key("Keypad 5", true);
    frames(10);
    const float back = player_at()[2];
    EXPECT_NEAR(back, -10.0f * 24.0f / 60.0f, 1e-4f);
    key("Keypad 5", false);
    key("Keypad 2", true);
    frames(10);
    EXPECT_NEAR(player_at()[2], 2.0f * back, 1e-4f);
}

// The collision floor's edge stops the mover; C walks through it, and the
// next collided step starts from where the player went.
TEST_F(EffTestControl, AWallStopsTheMoverAndCWalksThrough) {
    begin();
    frame();
    key("Right", true);
    frames(60);
    EXPECT_LT(player_at()[0], 2.5f);
    EXPECT_GT(player_at()[0], 2.0f);
    key("C", true);
    frames(10);
    EXPECT_GT(player_at()[0], 4.0f);
    EXPECT_EQ(test().moved_freely, 1);
    key("C", false);
    key("Right", false);
    key("Left", true);
    frame();
    EXPECT_EQ(test().moved_freely, 0);
    EXPECT_LT(player_at()[0], 2.5f);
}

// Back on top, the controls wait until every input is released.
TEST_F(EffTestControl, BackOnTopTheControlsWaitForIdleInput) {
    begin(u"hero", false);
    frame();
    key("Escape", true);
    frame();
    ASSERT_EQ(CProcess::Top(), script.get());
    frame();  // the update that notices the lost top
    EXPECT_EQ(test().wait_for_idle, 1);
    key("Escape", false);
    key("Up", true);
    frame();
    EXPECT_TRUE(EffTestBegin(env));
    frames(5);
    EXPECT_EQ(player_at()[2], 0.0f);
    key("Up", false);
    frame();
    EXPECT_EQ(test().wait_for_idle, 0);
    key("Up", true);
    frame();
    EXPECT_GT(player_at()[2], 0.0f);
}

// "quabrint" typed (into the buffer, as the window procedure fills the
// shell's from WM_CHAR) toggles the flag with "se001", then back with "se002".
TEST_F(EffTestControl, TheTypedCodeTogglesTheFlag) {
    begin();
    type("xQuabrint");
    frame();
    EXPECT_EQ(env.flag, 1);
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se001"});
    EXPECT_TRUE(typed.Text().empty());
    type("quabrint");
    frame();
    EXPECT_EQ(env.flag, 0);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"se001", u"se002"}));
}

// The left button walks towards the cursor and faces it; with a frame
// request, a moving mouse turns the player towards the cursor without
// walking.
TEST_F(EffTestControl, TheMouseWalksAndTurnsThePlayer) {
    begin(u"hero", false);
    frame();
    // The view is the fake device's identity: the player at the origin
    // projects to the screen's centre.
    move_to(640, 200);
    button(1, true);
    frames(10);
    EXPECT_EQ(player_at()[0], 0.0f);
    EXPECT_NEAR(player_at()[2], 10.0f * 24.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(test().player->GetHeading(), 0.0f, 1e-6f);
    button(1, false);
    frame();

    const float z = player_at()[2];
    forced_request = 1;
    move_to(900, 380);
    frame();
    EXPECT_EQ(player_at()[2], z);
    // The cursor relative to the player's projection, y upwards.
    const float expected = std::atan2(900.0f - 640.0f, 360.0f - 380.0f);
    EXPECT_NEAR(PositiveModulo(test().player->GetHeading(), kTurn), PositiveModulo(expected, kTurn),
                1e-4f);
}

// The middle button drags the camera's distance; the wheel pays its zoom
// out over the frames.
TEST_F(EffTestControl, TheMiddleButtonAndTheWheelZoom) {
    begin(u"hero", false);
    frame();
    const float distance = environment.camera.distance;
    button(2, true);
    frame();
    move_to(640, 370);
    frame();
    button(2, false);
    frame();
    EXPECT_FLOAT_EQ(environment.camera.distance, distance + 10.0f * 0.017453292f * 64.0f);
    const float dragged = environment.camera.distance;
    ASSERT_TRUE(platform::input::testing::push_mouse_wheel(nullptr, -1.0f));
    frames(2);
    EXPECT_NEAR(environment.camera.distance, dragged + 2.0f * 100.0f / 60.0f, 1e-4f);
    frames(5);
    EXPECT_NEAR(environment.camera.distance, dragged + 5.0f, 1e-4f);
}

// A pad's snapshot set by hand (no pad device polls here): the stick
// walks, the third button runs four times faster, a press of the second
// hands control back.
TEST_F(EffTestControl, ThePadWalksHurriesAndHandsBack) {
    begin(u"hero", false);
    frame();
    DIApplication& di = *g_DIApplication;
    di.xinput = std::make_unique<DIXInputBlock>();
    di.pad.stick_y = -1000;
    test().Update(efftest_testing::kFrame);
    const float slow = player_at()[2];
    EXPECT_NEAR(slow, 24.0f / 60.0f, 1e-4f);
    di.pad.joy.rgbButtons[2] = 0x80;
    test().Update(efftest_testing::kFrame);
    EXPECT_NEAR(player_at()[2] - slow, 4.0f * 24.0f / 60.0f, 1e-4f);
    di.pad.joy.rgbButtons[2] = 0;
    di.pad.stick_y = 0;
    di.pad.joy.rgbButtons[1] = 0x80;
    test().Update(efftest_testing::kFrame);
    EXPECT_EQ(CProcess::Top(), script.get());
    EXPECT_EQ(vars["Result"], 1);
    di.xinput.reset();
}

// Keyboard walking and keyboard camera turns hide the hover cursor (shape
// 0) under a frame request.
TEST_F(EffTestControl, KeyboardInputCancelsTheHoverShape) {
    begin(u"hero", false);
    forced_request = 1;
    frame();
    key("Up", true);
    frame();
    key("Up", false);
    key("Left Shift", true);
    key("Right", true);
    frame();
    key("Right", false);
    frame();
    EXPECT_EQ(shapes, (std::vector<std::int32_t>{1, 0, 0, 1}));
}

// The left button after the right (the latch) neither walks nor turns; both
// buttons drag the distance.
TEST_F(EffTestControl, TheRightButtonLatchStopsLeftButtonWalking) {
    begin(u"hero", false);
    frame();
    move_to(640, 200);
    button(3, true);
    frame();
    button(1, true);
    frame();
    EXPECT_EQ(test().right_latch, 1);
    const float distance = environment.camera.distance;
    move_to(640, 210);
    frames(3);
    EXPECT_EQ(player_at()[2], 0.0f);
    EXPECT_FLOAT_EQ(environment.camera.distance, distance + 10.0f * 0.017453292f * 64.0f);
    // Releasing the right keeps the latch while the left is held.
    button(3, false);
    frames(3);
    EXPECT_EQ(test().right_latch, 1);
    EXPECT_EQ(player_at()[2], 0.0f);
    button(1, false);
    frame();
    EXPECT_EQ(test().right_latch, 0);
}
