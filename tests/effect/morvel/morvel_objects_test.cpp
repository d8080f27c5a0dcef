// The root object's operations, the angle helpers, the object list, the
// orbit camera and the environment file of a map.

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "effect/morvel/morvel_camera.h"
#include "effect/morvel/morvel_fixture.h"
#include "effect/morvel/morvel_object.h"
#include "effect/morvel/morvel_world.h"

using namespace tavrin::morvel;

namespace morvel_objects_test {

constexpr float kPi = std::numbers::pi_v<float>;

class MorvelObjects : public morvel_testing::morvel_test {};

}  // namespace morvel_objects_test

using namespace morvel_objects_test;

TEST(MorvelAngles, AnglesFallIntoTheirEighthsOfTheCircle) {
    struct Case {
        float radians;
        std::int32_t direction;
    };
    const Case cases[] = {
        {0.0f, 0},
        {0.39f, 0},
        {0.40f, 1},  // 22.35° and 22.92°
        {kPi / 2.0f, 2},
        {kPi, 4},
        {1.5f * kPi, 6},
        {-kPi / 4.0f, 7},
        {2.0f * kPi + 0.1f, 0},
        {-9.0f * kPi / 4.0f, 7},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AngleToDirection8(c.radians), c.direction) << c.radians;
    // The result takes the sign of the divisor, unlike std::fmod: -17 leaves a remainder of -1,
    // and adding 8 gives 7.
    EXPECT_FLOAT_EQ(PositiveModulo(-1.0f, 8.0f), 7.0f);
    EXPECT_FLOAT_EQ(PositiveModulo(9.0f, 8.0f), 1.0f);
    EXPECT_FLOAT_EQ(PositiveModulo(-17.0f, 8.0f), 7.0f);
}

TEST_F(MorvelObjects, DirectionsSetAndReadTheHeading) {
    CObject object(world);
    // The arguments come as yaw, pitch, roll but are stored as pitch, yaw, roll, so the 0.25 is
    // found in rotation[0].
    object.SetRotation(0.0f, 0.25f, 0.5f);
    object.SetDirection8(4);
    // One direction is pi / 4 of heading, so 4 gives pi.
    EXPECT_FLOAT_EQ(object.GetHeading(), kPi);
    // Pitch and roll stay; the heading is the stored yaw.
    EXPECT_FLOAT_EQ(object.rotation[0], 0.25f);
    EXPECT_FLOAT_EQ(object.rotation[2], 0.5f);
    object.SetHeading(-kPi / 4.0f);
    EXPECT_EQ(object.GetDirection8(), 7);
    // Mended: a negative direction counts from 8 down.
    object.SetDirection8(-1);
    EXPECT_EQ(object.GetDirection8(), 7);
    EXPECT_FLOAT_EQ(object.GetHeading(), 7.0f * 0.7853982f);
    // Directions past 7 wrap as well: 10 is one full turn and 2.
    object.SetDirection8(10);
    EXPECT_EQ(object.GetDirection8(), 2);
    object.SetHeading(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(object.GetDirection8(), 0);
}

TEST_F(MorvelObjects, TheBaseStoresItsValuesAndLogsItsLoading) {
    CObject object(world);
    EXPECT_EQ(object.flags, 3u);
    EXPECT_EQ(object.tag, 0);
    EXPECT_FLOAT_EQ(object.property.base_scale, 1.0f);
    EXPECT_DOUBLE_EQ(object.GetTimeScale(), 1.0);
    object.SetRotation(1.0f, 2.0f, 3.0f);  // yaw, pitch, roll
    EXPECT_FLOAT_EQ(object.GetRotation()[0], 2.0f);
    EXPECT_FLOAT_EQ(object.GetRotation()[1], 1.0f);
    EXPECT_FLOAT_EQ(object.GetRotation()[2], 3.0f);
    // The width is radius_factor * base_scale = 2 * 0.5 = 1. The height is height * base_scale +
    // lift = 8 * 0.5 + 1 = 5, so the lift itself is not scaled.
    object.property.radius_factor = 2.0f;
    object.property.height = 8.0f;
    object.property.base_scale = 0.5f;
    object.property.lift = 1.0f;
    // The nines make a slot that GetSize leaves unwritten show up; the third one must be set to 0.
    float size[3] = {9.0f, 9.0f, 9.0f};
    object.GetSize(size);
    EXPECT_FLOAT_EQ(size[0], 1.0f);
    EXPECT_FLOAT_EQ(size[1], 5.0f);
    EXPECT_FLOAT_EQ(size[2], 0.0f);
    // Writing slot 3 grows the empty list to four entries and fills the ones before it with 0.
    // Reading a slot past the end, such as 9, gives 0 instead of failing.
    object.SetValue(3, 42);
    ASSERT_EQ(object.values.size(), 4u);
    EXPECT_EQ(object.values[0], 0);
    EXPECT_EQ(object.GetValue(3), 42);
    EXPECT_EQ(object.GetValue(9), 0);
    // The base has nothing to load and accepts any path. It has no animations either, so each
    // length is 0.
    EXPECT_TRUE(object.Load(u"anything"));
    EXPECT_FALSE(object.HasAnimation("STAND"));
    EXPECT_DOUBLE_EQ(object.GetAnimationLength(nullptr), 0.0);
    const std::vector<std::string> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "morvel::CObject Loading.");
}

TEST_F(MorvelObjects, TheListFindsByTagAndDropsTheDead) {
    auto first = std::make_shared<CObject>(world);
    auto second = std::make_shared<CObject>(world);
    auto third = std::make_shared<CObject>(world);
    // Two objects share the player tag on purpose: the search returns the first in list order, and
    // the third can be found only once the first is gone.
    first->tag = TAG_Player;
    second->tag = TAG_Map;
    third->tag = TAG_Player;
    world.objects = {first, second, third};
    EXPECT_EQ(FindObjectByTag(world, TAG_Player), first);
    EXPECT_EQ(FindObjectByTag(world, TAG_Camera), nullptr);
    EXPECT_EQ(FindObjectShared(world, second.get()), second);
    // This object belongs to the same world but was never put in its list. The lookup goes by the
    // list, so a pointer from outside it gives null, as a null pointer does.
    CObject stranger(world);
    EXPECT_EQ(FindObjectShared(world, &stranger), nullptr);
    EXPECT_EQ(FindObjectShared(world, nullptr), nullptr);
    first->flags |= CObject::kDead;
    // The flag only marks the object; this call takes it out of the list and keeps the order of
    // the others.
    world.remove_dead();
    ASSERT_EQ(world.objects.size(), 2u);
    EXPECT_EQ(world.objects[0], second);
    EXPECT_EQ(FindObjectByTag(world, TAG_Player), third);
}

TEST_F(MorvelObjects, FailedLoadsListNothingAndPutTheReductionBack) {
    // A setting other than 0 is needed here. With 0 the divisor would be 1 during the load too,
    // and a failed load that forgot to restore it would go unnoticed.
    world.char_reduce = 2;
    EXPECT_EQ(CreateCharacterObject(world, kKindSprite, u"missing"), nullptr);
    EXPECT_EQ(CreateCharacterObject(world, kKindModel, u"missing"), nullptr);
    EXPECT_EQ(CreateCharacterObject(world, 7, u"missing"), nullptr);
    EXPECT_EQ(CreateCharacterObject(world, kKindSprite, nullptr), nullptr);
    EXPECT_TRUE(world.objects.empty());
    // The divisor is a global that later texture loads read, so each failing path has to put it
    // back to 1.
    EXPECT_EQ(D3D_TextureSizeDivisor, 1);
}

TEST_F(MorvelObjects, TheReductionIsTwoToTheSettingWhileALoadRuns) {
    write_mesh("chara/knight");
    struct Case {
        std::int32_t setting;
        std::int32_t divisor;
    };
    // The divisor is 1 shifted left by the setting, so 2 gives 4. The setting is held between 0
    // and 30 first: -3 counts as 0, and 99 as 30, the largest shift whose result still fits a
    // signed 32-bit integer.
    for (const Case c : {Case{0, 1}, Case{2, 4}, Case{-3, 1}, Case{99, 1 << 30}}) {
        world.field_reduce = c.setting;
        // Emptied in each round, so that loads[0] is the load made under this setting.
        port.loads.clear();
        EXPECT_NE(CreateCharacterObject(world, kKindModel, u"chara\\knight"), nullptr);
        ASSERT_EQ(port.loads.size(), 1u);
        EXPECT_EQ(port.loads[0].divisor, c.divisor) << c.setting;
        EXPECT_EQ(D3D_TextureSizeDivisor, 1);
    }
}

TEST_F(MorvelObjects, TheCameraOrbitsItsTarget) {
    auto made = CreateCameraObject(world);
    ASSERT_EQ(world.objects.size(), 1u);
    auto& camera = static_cast<CCameraObj&>(*made);
    EXPECT_EQ(camera.property.kind, kKindCamera);
    camera.SetTarget(1.0f, 2.0f, 3.0f);
    // Measured from the target, the eyes lie straight behind it, up at 45 degrees, below it to one
    // side, and at (0.5, 28, -1), almost overhead, where the pitch is close to its limit and the
    // heading is hardest to recover.
    const float eyes[][3] = {
        {1.0f, 2.0f, -7.0f}, {11.0f, 12.0f, 3.0f}, {-4.0f, -1.0f, 8.5f}, {1.5f, 30.0f, 2.0f}};
    for (const auto& eye : eyes) {
        // The camera holds a target, a distance and angles, so setting an eye turns it into these
        // and GetEye has to work it back out. The tolerance covers the rounding of that round
        // trip.
        camera.SetEye(eye);
        const D3DXVECTOR3 back = camera.GetEye();
        EXPECT_NEAR(back.x, eye[0], 1e-4f);
        EXPECT_NEAR(back.y, eye[1], 1e-4f);
        EXPECT_NEAR(back.z, eye[2], 1e-4f);
        const float* position = camera.GetPosition();
        EXPECT_NEAR(position[1], eye[1], 1e-4f);
    }
    // The offset from the target is (0, 0, -10), so the distance is 10, and heading 0 means
    // looking along +z.
    camera.SetEye(1.0f, 2.0f, -7.0f);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 10.0f);
    EXPECT_FLOAT_EQ(camera.GetHeading(), 0.0f);
    // The eye on the target keeps the direction.
    camera.SetPosition(1.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 0.0f);
    // An offset of length zero has no direction, and dividing by it would put NaN into the
    // rotation and every later eye.
    EXPECT_FALSE(std::isnan(camera.rotation[0]));
    camera.SetFollowTag(TAG_Player);
    EXPECT_EQ(camera.GetFollowTag(), TAG_Player);
    // The followed tag is kept in value slot 0, so code that writes this slot changes whom the
    // camera follows.
    EXPECT_EQ(camera.GetValue(0), TAG_Player);
}

TEST_F(MorvelObjects, TheCameraSavesAndRestoresTheEnvironmentCamera) {
    auto made = CreateCameraObject(world);
    auto& camera = static_cast<CCameraObj&>(*made);
    // The values go into the environment and not into the camera, because SaveState takes its copy
    // from there. The order is the target's x, y and z, then yaw, pitch and distance.
    environment.camera = SFieldCamera{4.0f, 5.0f, 6.0f, 0.5f, 0.25f, 30.0f};
    environment.projection = SFieldPerspective{0.7f, 1.5f, 2.0f, 900.0f};
    camera.SaveState();
    camera.SetTarget(0.0f, 0.0f, 0.0f);
    camera.SetRotation(2.0f, 1.0f, 3.0f);
    camera.SetDistance(1.0f);
    camera.SetProjection(1.0f, 1.0f, 1.0f, 1.0f);
    // Wiped before the restore, so the numbers below can come only from the saved copy.
    environment.camera = SFieldCamera{};
    camera.RestoreState();
    EXPECT_FLOAT_EQ(camera.GetTarget()[0], 4.0f);
    EXPECT_FLOAT_EQ(camera.GetTarget()[2], 6.0f);
    EXPECT_FLOAT_EQ(camera.GetHeading(), 0.5f);
    EXPECT_FLOAT_EQ(camera.rotation[0], 0.25f);
    // The environment camera has no roll, so the 3 set above comes back as 0.
    EXPECT_FLOAT_EQ(camera.rotation[2], 0.0f);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 30.0f);
    EXPECT_FLOAT_EQ(camera.GetProjection()[0], 0.7f);
    EXPECT_FLOAT_EQ(camera.GetProjection()[3], 900.0f);
    environment.camera = SFieldCamera{-1.0f, 0.0f, 1.0f, 0.1f, 0.2f, 12.0f};
    // Copies the environment's present camera straight into the object, with no save before it.
    camera.TakeEnvironmentCamera();
    EXPECT_FLOAT_EQ(camera.GetTarget()[0], -1.0f);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 12.0f);
    EXPECT_FLOAT_EQ(camera.rotation[0], 0.2f);
}

TEST_F(MorvelObjects, AMapsEnvironmentIsTheFileBesideIt) {
    EXPECT_EQ(FieldEnvironmentPath(u"stage\\a.x"), u"stage\\a_env.txt");
    EXPECT_EQ(FieldEnvironmentPath(u"stage\\a"), u"stage\\a_env.txt");
    // Only a dot after the last separator starts an extension; the one in the folder name must
    // stay.
    EXPECT_EQ(FieldEnvironmentPath(u"st.age\\a.x"), u"st.age\\a_env.txt");
    tree_.Write("mesh/stage/a_env.txt", "@camera 7 8 9 0 30 55\n");
    // A value far from the file's 7, so the check below shows that the load replaced it.
    environment.camera.target_x = 100.0f;
    EXPECT_TRUE(LoadFieldEnvironment(world, u"stage\\a.x"));
    EXPECT_FLOAT_EQ(environment.camera.target_x, 7.0f);
    EXPECT_FLOAT_EQ(environment.camera.target_z, 9.0f);
    EXPECT_FLOAT_EQ(environment.camera.distance, 55.0f);
    // A missing file leaves the defaults behind.
    const SFieldEnvironment defaults(16.0f / 9.0f);
    // The environment still holds 7 and 55 from the load before, and a failed load must not leave
    // these for the next map.
    EXPECT_FALSE(LoadFieldEnvironment(world, u"stage\\b.x"));
    EXPECT_FLOAT_EQ(environment.camera.target_x, defaults.camera.target_x);
    EXPECT_FLOAT_EQ(environment.camera.distance, defaults.camera.distance);
}
