// The click-wait icon made from the sprite file "dibo" on the recording
// device: where it stands, its shown bits and its mode animations.

#include <gtest/gtest.h>

#include "device/sprite/sprite.h"
#include "device/sprite_fixture.h"
#include "device/texture/d3d_plane.h"
#include "script/scenario_reset.h"
#include "script/state/click_wait_icon.h"
#include "script/state/scenario_state.h"

namespace {

class ClickWaitIconTest : public sprite_testing::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        ResetClickWaitIconForTesting();
        ResetScenarioForTesting();
    }
    void TearDown() override {
        // The icon is released before the base class takes down the sprite device it was made on.
        ResetClickWaitIconForTesting();
        ResetScenarioForTesting();
        SpriteTest::TearDown();
    }

    // "dibo" with the STANDARD animation and the AUTO and SKIP sequences,
    // one frame each.
    void WriteDibo() {
        WriteImage("a.png");
        sprite_testing::SpriteFile f = Simple({}, "SPA4");
        const char* names[] = {"STANDARD",   "AUTO_BEGIN", "AUTO",    "AUTO_END",
                               "SKIP_BEGIN", "SKIP",       "SKIP_END"};
        for (std::uint16_t i = 0; i < 7; ++i) {
            // i + 1 is an int, which braces refuse to narrow without the cast. Part and animation
            // share the number, so AUTO_BEGIN with i = 1 gets "s50p2".
            f.parts.push_back({0, static_cast<std::uint16_t>(i + 1), 0, 0, 8, 8, 0, -8});
            f.animations.push_back({names[i], "s50p" + std::to_string(i + 1)});
        }
        WriteSprite("dibo", f);
    }
};

TEST_F(ClickWaitIconTest, WithoutTheSpriteFileTheIconIsTheGlyph) {
    // A missing file is no failure: the call returns true, leaves the sprite empty and sets both
    // flag bits, 1 + 2 = 3.
    EXPECT_TRUE(CreateClickWaitIcon());
    EXPECT_EQ(Scenario().click_icon, nullptr);
    EXPECT_EQ(Scenario().click_flags, 3u);
}

TEST_F(ClickWaitIconTest, TheIconStandsAtTheSlotsClickWaitPoint) {
    WriteDibo();
    Scenario().slots[0].points[0] = POINT{1045, 703};
    ASSERT_TRUE(CreateClickWaitIcon());
    ISprite* icon = Scenario().click_icon.get();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(Scenario().click_flags, 3u);
    EXPECT_FLOAT_EQ(icon->position.x, 1045.0f);
    EXPECT_FLOAT_EQ(icon->position.y, 703.0f);
    EXPECT_EQ(icon->animation_name, "STANDARD");
    // The slot's point moves: the next draw follows it.
    Scenario().slots[0].points[0] = POINT{900, 650};
    DrawClickWaitIcon();
    EXPECT_FLOAT_EQ(icon->position.x, 900.0f);
}

TEST_F(ClickWaitIconTest, AFaceOnTheRightMovesTheIconLeftByThreeLines) {
    WriteDibo();
    MessageSlot& slot = Scenario().slots[0];
    slot.points[0] = POINT{900, 650};
    ASSERT_TRUE(CreateClickWaitIcon());
    ISprite* icon = Scenario().click_icon.get();
    ASSERT_NE(icon, nullptr);
    // An empty plane will do, because the position depends on whether a face is there and on which
    // side, not on its picture.
    slot.face = Ref<D3DPlane>::adopt(new D3DPlane());
    slot.face_side = 0;
    DrawClickWaitIcon();
    EXPECT_FLOAT_EQ(icon->position.x, 900.0f);
    slot.face_side = 1;
    DrawClickWaitIcon();
    const float moved = 900.0f - icon->position.x;
    EXPECT_GT(moved, 0.0f);
    // The shift is three times a whole line height, so it divides by 3 whatever that height is.
    EXPECT_EQ(static_cast<int>(moved) % 3, 0);
    // The side is still 1, so the return to 900 shows that the side alone moves nothing.
    slot.face.reset();
    DrawClickWaitIcon();
    EXPECT_FLOAT_EQ(icon->position.x, 900.0f);
}

TEST_F(ClickWaitIconTest, ShownBitsFollowThePage) {
    WriteDibo();
    ASSERT_TRUE(CreateClickWaitIcon());
    ISprite* icon = Scenario().click_icon.get();
    ASSERT_NE(icon, nullptr);
    // Bit 2 of click_flags and the sprite's own kShown change together; changing one alone would
    // leave the drawn icon at odds with the scenario.
    SetClickWaitReady(false);
    EXPECT_EQ(Scenario().click_flags & 2u, 0u);
    EXPECT_EQ(icon->flags & ISprite::kShown, 0u);
    SetClickWaitShown(true);
    EXPECT_EQ(Scenario().click_flags & 2u, 2u);
    EXPECT_NE(icon->flags & ISprite::kShown, 0u);
}

TEST_F(ClickWaitIconTest, AutoModeStartsTheAutoSequence) {
    WriteDibo();
    ASSERT_TRUE(CreateClickWaitIcon());
    ISprite* icon = Scenario().click_icon.get();
    ASSERT_NE(icon, nullptr);
    SetClickWaitReady(true);
    Scenario().Modes().auto_mode = true;
    SyncModeIndicator();
    EXPECT_EQ(icon->animation_name, "AUTO_BEGIN");
    // The begin sequence ends: the loop follows.
    for (int i = 0; i < 10 && icon->animation_name == "AUTO_BEGIN"; ++i)
        ISprite::UpdateAll(0.1);
    EXPECT_EQ(icon->animation_name, "AUTO");
    Scenario().Modes().auto_mode = false;
    // The icon takes up the change of mode in this call; AUTO_END is set at once, without an
    // animation step.
    SyncModeIndicator();
    EXPECT_EQ(icon->animation_name, "AUTO_END");
}

TEST_F(ClickWaitIconTest, ADisabledIconIsReleasedAtTheNextDraw) {
    WriteDibo();
    ASSERT_TRUE(CreateClickWaitIcon());
    Scenario().icon_enabled = false;
    // The draw does the releasing, so a bare pointer taken from click_icon earlier must not be
    // used after it.
    DrawClickWaitIcon();
    EXPECT_EQ(Scenario().click_icon, nullptr);
}

}  // namespace
