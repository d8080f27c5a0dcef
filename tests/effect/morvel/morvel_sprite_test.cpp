// Sprite characters: the view and mirror by the angle to the camera with
// the snapped display angle's hysteresis, view names keeping the animation
// time, the placement handed to the sprite and the drawing parts.

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "device/gfx/d3d_scene.h"
#include "effect/morvel/morvel_fixture.h"
#include "effect/morvel/morvel_sprite.h"
#include "effect/morvel/morvel_world.h"

using namespace tavrin::morvel;

namespace morvel_sprite_test {

constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;

// Writes a small sprite named hero into the test tree before each test, with helpers that create
// it, turn it relative to the camera and count its draw calls. Setters change only the CSpriteObj;
// the ISprite it holds sees placement and colour at the next Update, which is why the tests call
// Update(0.0) when no time should pass.
class MorvelSprite : public morvel_testing::morvel_test {
protected:
    void SetUp() override {
        morvel_test::SetUp();
        // Direction mode 4 shows only views 1 and 3, so ATTACK0 needs just those two. STAND_1 is
        // there to be asked for by its full name.
        morvel_testing::write_sprite(
            tree_, "hero",
            {"RUN_0", "RUN_1", "RUN_2", "RUN_3", "STAND_1", "ATTACK0_1", "ATTACK0_3"});
        // With a yaw other than zero, choosing the view from the heading alone, without
        // subtracting the camera's yaw, would give wrong views in the tests below.
        environment.camera.yaw = 0.3f;
    }

    // The hero's sprite object with direction mode `mode`, or null (the
    // test then fails).
    CSpriteObj* make(std::int32_t mode = 4) {
        const auto made = CreateCharacterObject(world, kKindSprite, u"hero");
        auto* sprite = static_cast<CSpriteObj*>(made.get());
        if (sprite)
            sprite->property.direction_mode = mode;
        // The local handle ends with this function, so the raw pointer stays usable only because
        // the world's object list keeps the object.
        return sprite;
    }

    // Faces `degrees` from the camera's yaw.
    void face(CSpriteObj& sprite, float degrees) {
        // At a yaw of 0.3, 100 degrees becomes a heading of about 2.045 radians.
        sprite.SetHeading(environment.camera.yaw + degrees * kRadiansPerDegree);
    }

    std::size_t draws() const {
        std::size_t n = 0;
        for (const gfx::RecordedCall& call : recorder_.Calls()) {
            // rfind with position 0 can match only at the start of the name, so this is a prefix
            // test that takes in every variant of the draw call.
            if (call.name.rfind("Draw", 0) == 0)
                ++n;
        }
        return n;
    }
};

}  // namespace morvel_sprite_test

using namespace morvel_sprite_test;

TEST(MorvelSpriteViews, ModesGiveTheirViewsAndMirrors) {
    struct Case {
        std::int32_t mode;
        float a;
        std::int32_t view;
        bool mirrored;
    };
    // Angles are in degrees and mostly lie one degree past a multiple of 45 or 90, clear of the
    // sector borders. Positive modes reuse a view on both sides and mirror one of them: mode 8
    // gives view 2 at both 91 and 271, mirrored at 91. Negative modes never mirror here, so -8
    // needs view 6 at 91. Mode 3, which is not a supported count, falls back to view 0 unmirrored.
    const Case cases[] = {
        {1, 91.0f, 1, false},   {1, 269.0f, 1, false},  {2, 90.0f, 1, true},
        {2, 270.0f, 1, false},  {4, 91.0f, 1, true},    {4, 269.0f, 1, false},
        {4, 1.0f, 3, true},     {4, 359.0f, 3, false},  {8, 1.0f, 4, false},
        {8, 46.0f, 3, true},    {8, 91.0f, 2, true},    {8, 136.0f, 1, true},
        {8, 181.0f, 0, false},  {8, 226.0f, 1, false},  {8, 271.0f, 2, false},
        {8, 316.0f, 3, false},  {8, 359.0f, 4, false},  {-8, 46.0f, 5, false},
        {-8, 91.0f, 6, false},  {-8, 181.0f, 0, false}, {-8, 316.0f, 3, false},
        {-8, 1.0f, 4, false},   {-4, 91.0f, 7, false},  {-4, 181.0f, 1, false},
        {-4, 271.0f, 3, false}, {-4, 1.0f, 5, false},   {-2, 181.0f, 7, false},
        {-2, 1.0f, 1, false},   {-1, 91.0f, 0, false},  {3, 91.0f, 0, false},
    };
    for (const Case& c : cases) {
        const sprite_view_t view = SpriteView(c.mode, c.a);
        EXPECT_EQ(view.number, c.view) << c.mode << " at " << c.a;
        EXPECT_EQ(view.mirrored, c.mirrored) << c.mode << " at " << c.a;
    }
}

TEST(MorvelSpriteViews, TheDisplayAngleSnapsWithHysteresis) {
    struct Case {
        float d;
        float previous;
        float snapped;  // NaN: unchanged
    };
    const float kept = std::nanf("");
    // Expected values are radians one degree to either side of a sector border, on the side the
    // previous angle was on: 10 after 0 gives 1 degree, 350 after 200 gives 359. At the diagonals
    // the border itself counts as the upper side, so 220 gives 224 after 224 but 226 after 225.
    // The last four angles lie in the gaps between the snapping ranges and come back as they went
    // in.
    const Case cases[] = {
        {10.0f, 0.0f, 0.017453292f}, {350.0f, 200.0f, 6.265732f},  {100.0f, 0.0f, 1.5882496f},
        {170.0f, 90.0f, 3.1241393f}, {190.0f, 185.0f, 3.159046f},  {260.0f, 0.0f, 4.694936f},
        {40.0f, 45.0f, 0.80285144f}, {40.0f, 300.0f, 0.7679449f},  {130.0f, 135.0f, 2.3736477f},
        {130.0f, 10.0f, 2.338741f},  {220.0f, 224.0f, 3.9095376f}, {220.0f, 225.0f, 3.9444442f},
        {300.0f, 314.0f, 5.480334f}, {300.0f, 315.0f, 5.51524f},   {23.0f, 0.0f, kept},
        {158.0f, 0.0f, kept},        {203.0f, 0.0f, kept},         {338.0f, 0.0f, kept},
    };
    for (const Case& c : cases) {
        const float r = c.d * kRadiansPerDegree;
        // NaN never compares equal, even to itself, so the marker has to be found with isnan.
        const float expected = std::isnan(c.snapped) ? r : c.snapped;
        EXPECT_FLOAT_EQ(SnapDisplayAngle(r, c.d, c.previous), expected) << c.d << " " << c.previous;
    }
}

TEST(MorvelSpriteViews, OnlyTheTrailingViewMarkIsReplaced) {
    EXPECT_TRUE(NamesView("RUN_%d"));
    EXPECT_FALSE(NamesView("RUN_1"));
    // A name shorter than the two-character mark must be answered without looking before its
    // start.
    EXPECT_FALSE(NamesView("d"));
    EXPECT_EQ(ViewName("RUN_%d", 3), "RUN_3");
    EXPECT_EQ(ViewName("100%_%d", 3), "100%_3");
    // The name is plain text, not a printf format: as a format, %s and %n would read and write
    // through arguments that were never passed.
    EXPECT_EQ(ViewName("%s%n%d", 7), "%s%n7");
    const std::string long_name = std::string(40, 'A') + "%d";
    // The result holds at most 31 characters. Here the mark starts at character 40, so the view
    // number falls beyond the cut.
    EXPECT_EQ(ViewName(long_name, 5), std::string(31, 'A'));
}

TEST_F(MorvelSprite, LoadingTakesTheFieldLayerAndWorldSize) {
    // Set before make, because creating the object is what loads the sprite.
    world.char_reduce = 1;
    CSpriteObj* const made = make();
    ASSERT_NE(made, nullptr);
    CSpriteObj& sprite = *made;
    ASSERT_NE(sprite.sprite(), nullptr);
    EXPECT_EQ(sprite.sprite()->owner_driven, 1u);
    EXPECT_FLOAT_EQ(sprite.sprite()->pixels_per_unit, 40.0f);
    EXPECT_EQ(D3D_TextureSizeDivisor, 1);
    EXPECT_EQ(world.objects.size(), 1u);
    // The file holds RUN_1, so the lookup ignores case.
    EXPECT_TRUE(sprite.HasAnimation("run_1"));
    EXPECT_FALSE(sprite.HasAnimation("WALK_1"));
    EXPECT_NEAR(sprite.GetAnimationLength("RUN_1"), 0.4, 1e-9);
    EXPECT_EQ(log_lines().back(), "morvel::CSpriteObj Loading.");
}

TEST_F(MorvelSprite, ModeFourShowsViewOneMirroredOnOneSideOnly) {
    CSpriteObj* const made = make(4);
    ASSERT_NE(made, nullptr);
    CSpriteObj& sprite = *made;
    face(sprite, 100.0f);
    // The view is resolved inside SetAnimation, so the name can be checked before any Update. 100
    // degrees snaps to 91, which is view 1 mirrored.
    sprite.SetAnimation("RUN_%d", true, 0.0);
    EXPECT_EQ(sprite.current_name(), "RUN_1");
    EXPECT_TRUE(sprite.mirrored());
    // 260 snaps to 269: the same view from the other side, so only the mirror changes.
    face(sprite, 260.0f);
    sprite.Update(0.0);
    EXPECT_EQ(sprite.current_name(), "RUN_1");
    EXPECT_FALSE(sprite.mirrored());
    // Coming from beyond 180 degrees, the front snaps to 359 degrees:
    // view 3 unmirrored.
    face(sprite, 10.0f);
    sprite.Update(0.0);
    EXPECT_EQ(sprite.current_name(), "RUN_3");
    EXPECT_FALSE(sprite.mirrored());
    EXPECT_FLOAT_EQ(sprite.display_angle(), 6.265732f);
}

TEST_F(MorvelSprite, TurningAcrossTheBackKeepsTheMirrorInsideTheBand) {
    CSpriteObj* const made = make(4);
    ASSERT_NE(made, nullptr);
    CSpriteObj& sprite = *made;
    // Starts below the band, so the first display angle is on the mirrored side and the upward
    // sweep has a side to keep.
    face(sprite, 150.5f);
    sprite.SetAnimation("RUN_%d", true, 0.0);
    // Half degrees are exact in float and keep the samples off the band's limits. Going up, the
    // angle is held at 179 through 200.5, so the mirror stays on; at 201.5 the heading has left
    // the band and the mirror goes off.
    for (float angle = 150.5f; angle < 211.0f; angle += 1.0f) {
        face(sprite, angle);
        sprite.Update(0.01);
        EXPECT_EQ(sprite.mirrored(), angle < 201.0f) << "up at " << angle;
    }
    // Continues from the state the upward sweep left. Now the angle is held at 181 down to 160.5
    // and the mirror returns only at 159.5, so the same heading, say 180.5, is mirrored going up
    // and not coming down.
    for (float angle = 210.5f; angle > 150.0f; angle -= 1.0f) {
        face(sprite, angle);
        sprite.Update(0.01);
        EXPECT_EQ(sprite.mirrored(), angle < 160.0f) << "down at " << angle;
    }
}

TEST_F(MorvelSprite, AViewChangeKeepsTheTimeAndANewNameStartsAtItsTime) {
    CSpriteObj* const made = make(4);
    ASSERT_NE(made, nullptr);
    CSpriteObj& sprite = *made;
    face(sprite, 100.0f);
    sprite.SetAnimation("RUN_%d", true, 0.0);
    sprite.Update(0.25);
    ASSERT_EQ(sprite.current_name(), "RUN_1");
    EXPECT_NEAR(sprite.sprite()->animation_time, 0.25, 1e-9);
    face(sprite, 10.0f);
    sprite.Update(0.05);
    EXPECT_EQ(sprite.current_name(), "RUN_3");
    EXPECT_EQ(sprite.sprite()->animation_name, "RUN_3");
    // 0.25 + 0.05: the step is added to the running time. Restarting at the view change would give
    // 0.05 and make the animation jump whenever the camera turns.
    EXPECT_NEAR(sprite.sprite()->animation_time, 0.30, 1e-9);
    sprite.SetAnimation("ATTACK0_%d", false, 0.1);
    EXPECT_EQ(sprite.current_name(), "ATTACK0_3");
    EXPECT_EQ(sprite.sprite()->animation_name, "ATTACK0_3");
    // A different base name does not inherit the 0.30; it begins at the start time passed in, with
    // view 3 taken from the current angle.
    EXPECT_NEAR(sprite.sprite()->animation_time, 0.1, 1e-9);
    EXPECT_EQ(sprite.sprite()->flags & ISprite::kLooping, 0u);
    EXPECT_NEAR(sprite.GetAnimationLength(nullptr), 0.4, 1e-9);
    // A name without a view mark is used as it is.
    sprite.SetAnimation("STAND_1", true, 0.0);
    EXPECT_EQ(sprite.current_name(), "STAND_1");
    sprite.ClearAnimation();
    EXPECT_EQ(sprite.current_name(), "");
}

TEST_F(MorvelSprite, ScriptNamesWithPercentsOrTooLongStaySafe) {
    CSpriteObj* const made = make(4);
    ASSERT_NE(made, nullptr);
    CSpriteObj& sprite = *made;
    face(sprite, 10.0f);
    sprite.SetAnimation("100%_%d", true, 0.0);
    EXPECT_EQ(sprite.current_name(), "100%_3");
    const std::string long_name = std::string(38, 'B') + "_%d";
    sprite.SetAnimation(long_name.c_str(), true, 0.0);
    // 38 letters plus the mark exceed the limit, so only the first 31 remain. The sprite has no
    // such animation, yet the object still reports the name it was given.
    EXPECT_EQ(sprite.current_name(), std::string(31, 'B'));
    sprite.SetAnimation("%s%s%s%n_%d", true, 0.0);
    EXPECT_EQ(sprite.current_name(), "%s%s%s%n_3");
}

TEST_F(MorvelSprite, TheUpdateHandsThePlacementToTheSprite) {
    CSpriteObj* const made = make(1);
    ASSERT_NE(made, nullptr);
    CSpriteObj& sprite = *made;
    sprite.SetPosition(1.0f, 2.0f, 3.0f);
    sprite.SetOffset(0.0f, 1.0f, 0.0f);
    sprite.property.lift = 0.5f;
    sprite.property.base_scale = 0.5f;
    sprite.SetScale(2.0f, 3.0f, 4.0f);
    sprite.SetColor(1.0f, 0.5f, 0.0f, 0.25f);
    sprite.SetRotation(0.0f, 0.0f, 0.7f);
    sprite.Update(0.0);
    // A reference to the live sprite, so the checks after the second Update read its current
    // values.
    const ISprite& s = *sprite.sprite();
    EXPECT_FLOAT_EQ(s.position.x, 1.0f);
    // Height adds up position 2, offset 1 and lift 0.5.
    EXPECT_FLOAT_EQ(s.position.y, 3.5f);
    EXPECT_FLOAT_EQ(s.position.z, 3.0f);
    // base_scale halves x and y, 2 to 1 and 3 to 1.5, while the depth scale keeps its 4.
    EXPECT_FLOAT_EQ(s.scale.x, 1.0f);
    EXPECT_FLOAT_EQ(s.scale.y, 1.5f);
    EXPECT_FLOAT_EQ(s.depth_scale, 4.0f);
    // Packed as ARGB with each channel cut down, not rounded: 0.25 × 255 = 63.75 gives 3F and 0.5
    // × 255 = 127.5 gives 7F.
    EXPECT_EQ(s.color, 0x3FFF7F00u);
    EXPECT_FLOAT_EQ(s.angle, 0.7f);
    // A disabled object does nothing.
    sprite.flags &= ~CObject::kEnabled;
    sprite.SetPosition(9.0f, 9.0f, 9.0f);
    sprite.Update(0.1);
    EXPECT_FLOAT_EQ(s.position.x, 1.0f);
}

TEST_F(MorvelSprite, OpaqueAndTranslucentSpritesDrawTheirParts) {
    const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3D_SetCamera(&eye, &at, &up);
    D3D_SetProjection(0.8f, 16.0f / 9.0f, 1.0f, 100.0f);
    const D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    D3D_SetViewport(&viewport);
    // Must follow the camera, projection and viewport calls, since it derives the scene matrices
    // from what they set.
    D3D_UpdateSceneMatrices();
    CSpriteObj* const made = make(1);
    ASSERT_NE(made, nullptr);
    CSpriteObj& sprite = *made;
    sprite.SetAnimation("RUN_1", true, 0.0);
    sprite.Update(0.0);

    recorder_.ClearCalls();
    // The first argument is the pass, the second the layer; this sprite is on layer 1.
    sprite.Draw(0, 2);
    EXPECT_EQ(draws(), 0u) << "another layer";
    sprite.Draw(0, 1);
    // Kept as the yardstick: the translucent sprite must later issue the same number of calls,
    // only in the other pass.
    const std::size_t part = draws();
    EXPECT_GT(part, 0u);
    recorder_.ClearCalls();
    sprite.Draw(1, 1);
    EXPECT_EQ(draws(), 0u) << "the opaque sprite has no part 1";

    sprite.SetColor(1.0f, 1.0f, 1.0f, 0.5f);
    // The new alpha reaches the sprite only through Update; without it the next draws would still
    // treat the sprite as opaque.
    sprite.Update(0.0);
    recorder_.ClearCalls();
    sprite.Draw(0, 1);
    EXPECT_EQ(draws(), 0u) << "translucent: nothing in pass 0";
    sprite.Draw(1, 1);
    EXPECT_EQ(draws(), part) << "translucent: parts 0 and 1 in pass 1";

    sprite.flags &= ~CObject::kVisible;
    recorder_.ClearCalls();
    sprite.Draw(1, 1);
    EXPECT_EQ(draws(), 0u);
}
