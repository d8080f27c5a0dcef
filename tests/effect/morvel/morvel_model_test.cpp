// Model characters: their load, the transparency from the alpha alone, the
// run-once bit and the placement about the pivot.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "effect/morvel/morvel_fixture.h"
#include "effect/morvel/morvel_model.h"
#include "effect/morvel/morvel_world.h"
#include "tools/screen_kit/x_text.h"

using namespace tavrin::morvel;

namespace morvel_model_test {

class MorvelModel : public morvel_testing::morvel_test {
protected:
    // The knight's model object, or null (the test then fails).
    CModelObj* make() {
        // The local shared pointer ends with this function, so the raw pointer returned stays
        // usable only while world.objects holds the object. A failed load gives null, which the
        // cast passes on for the test's ASSERT_NE to catch.
        write_mesh("chara/knight");
        const auto made = CreateCharacterObject(world, kKindModel, u"chara\\knight");
        return static_cast<CModelObj*>(made.get());
    }
    // A quad whose frame moves up in "STAND" (one second) and "ATTACK01"
    // (half a second).
    CModelObj* make_animated() {
        // The mesh and the frame share the name "Body", and the animation keys below address the
        // frame by it.
        screen_kit::x_mesh_t mesh;
        mesh.name = "Body";
        mesh.materials = {{"body", 0xFF808080u, {}}};
        mesh.add_quad({-1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f},
                      {1.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 0);
        screen_kit::x_frame_t frame;
        frame.name = "Body";
        frame.meshes.push_back(std::move(mesh));
        // Key times are in ticks, 4800 to the second: the last key at 4800 makes this run 1.0 s
        // long, and the one at 2400 makes the attack 0.5 s.
        const screen_kit::x_animation_t stand{
            "STAND", {{"Body", {{0, {0.0f, 0.0f, 0.0f}}, {4800, {0.0f, 1.0f, 0.0f}}}}}};
        const screen_kit::x_animation_t attack{
            "ATTACK01", {{"Body", {{0, {0.0f, 0.0f, 0.0f}}, {2400, {0.0f, 2.0f, 0.0f}}}}}};
        tree_.Write("mesh/chara/dancer.x", screen_kit::write_x_text({frame}, {stand, attack}));
        const auto made = CreateCharacterObject(world, kKindModel, u"chara\\dancer");
        return static_cast<CModelObj*>(made.get());
    }
    // Reads the first mesh only, which is enough for a single quad. Without a mesh it returns -1,
    // a value no transparency level takes, so the comparison fails too instead of reading past an
    // empty vector.
    std::int32_t mesh_alpha(const CModelObj& object) const {
        const std::vector<D3DMesh*> meshes = field_map_testing::meshes_of(*object.model());
        EXPECT_FALSE(meshes.empty());
        return meshes.empty() ? -1 : meshes[0]->alpha;
    }
};

}  // namespace morvel_model_test

using namespace morvel_model_test;

TEST(MorvelModelLevels, TheTransparencyIsTheAlphaScaledAndClamped) {
    struct Case {
        float alpha;
        std::int32_t level;
    };
    // The product is cut, not rounded: 0.5 * 255 = 127.5 gives 127. Values beyond the range stop
    // at 0 or 255, and NaN, which no comparison orders, must come out as 0.
    for (const Case c : {Case{0.5f, 127}, Case{1.0f, 255}, Case{0.0f, 0}, Case{1.5f, 255},
                         Case{-0.5f, 0}, Case{std::nanf(""), 0}})
        EXPECT_EQ(TransparencyLevel(c.alpha), c.level) << c.alpha;
}

TEST_F(MorvelModel, ALoadedModelIsAdvancedByItsObjectAlone) {
    CModelObj* const made = make();
    ASSERT_NE(made, nullptr);
    CModelObj& object = *made;
    ASSERT_NE(object.model(), nullptr);
    EXPECT_EQ(object.property.kind, kKindModel);
    // With both flags clear the model does not run on its own, which leaves the object's Update as
    // the one place that advances it. Otherwise its time could be counted twice.
    EXPECT_EQ(object.model()->flags & CModel::kAnimated, 0);
    EXPECT_EQ(object.model()->flags & CModel::kFollowClock, 0);
    ASSERT_EQ(port.loads.size(), 1u);
    // The caller gives only "chara\knight"; the mesh folder and the extension are added on the way
    // to the port.
    EXPECT_TRUE(port.loads[0].path.ends_with(u"mesh\\chara\\knight.x"));
    EXPECT_TRUE(port.loads[0].copy);
    EXPECT_EQ(port.loads[0].options, 0x110u);
    EXPECT_EQ(log_lines().back(), "morvel::CModelObj Loading.");
}

TEST_F(MorvelModel, TheAlphaAloneMakesTheMeshTransparent) {
    CModelObj* const made = make();
    ASSERT_NE(made, nullptr);
    CModelObj& object = *made;
    // The second colour changes red, green and blue but keeps the alpha, so the level must stay
    // 127. Update follows each SetColor because the mesh gets its level there.
    object.SetColor(0.1f, 0.9f, 0.3f, 0.5f);
    object.Update(0.0);
    EXPECT_EQ(mesh_alpha(object), 127);
    object.SetColor(0.9f, 0.1f, 0.7f, 0.5f);
    object.Update(0.0);
    EXPECT_EQ(mesh_alpha(object), 127);
    object.SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    object.Update(0.0);
    EXPECT_EQ(mesh_alpha(object), 255);
}

TEST_F(MorvelModel, ARunPlayedOnceSetsBit28) {
    CModelObj* const made = make();
    ASSERT_NE(made, nullptr);
    CModelObj& object = *made;
    D3DObject& model_object = *object.model()->object;
    // The plain quad has no animations, as the last check of this test shows, so the bit must
    // follow the loop argument alone and not depend on the name being found.
    object.SetAnimation("ATTACK01", false, 0.0);
    EXPECT_NE(model_object.flags & CModelObj::kPlayOnce, 0u);
    EXPECT_EQ(CModelObj::kPlayOnce, 0x10000000u);
    // A looping run has to clear the bit again, or it would keep the play-once setting of the run
    // before it.
    object.SetAnimation("STAND", true, 0.0);
    EXPECT_EQ(model_object.flags & CModelObj::kPlayOnce, 0u);
    EXPECT_FALSE(object.HasAnimation("STAND"));
}

TEST_F(MorvelModel, ThePlacementTurnsAboutThePivot) {
    CModelObj* const made = make();
    ASSERT_NE(made, nullptr);
    CModelObj& object = *made;
    object.SetPosition(10.0f, 0.0f, 0.0f);
    object.property.lift = 1.0f;
    object.SetPivot(1.0f, 0.0f, 0.0f);
    object.SetHeading(0.0f);
    object.Update(0.0);
    // yaw + pi: the point (2, 0, 0) turns half about the pivot to (0, 0, 0),
    // then moves by (10, 1, 0).
    const D3DXVECTOR3 point(2.0f, 0.0f, 0.0f);
    D3DXVECTOR3 placed;
    D3DXVec3TransformCoord(&placed, &point, &object.model()->model_matrix);
    // Turning about the origin instead would take x from 2 to -2 and place the point at 8, so 10
    // shows that the pivot is taken off before the turn and put back after it.
    EXPECT_NEAR(placed.x, 10.0f, 1e-5f);
    EXPECT_NEAR(placed.y, 1.0f, 1e-5f);
    EXPECT_NEAR(placed.z, 0.0f, 1e-5f);
}

TEST_F(MorvelModel, NamedAnimationsAreFoundTimedAndStarted) {
    CModelObj* const made = make_animated();
    ASSERT_NE(made, nullptr);
    CModelObj& object = *made;
    D3DObject& model_object = *object.model()->object;
    ASSERT_TRUE(HasAnimations(&model_object));
    EXPECT_TRUE(object.HasAnimation("ATTACK01"));
    // Names are matched without regard to case.
    EXPECT_TRUE(object.HasAnimation("attack01"));
    EXPECT_FALSE(object.HasAnimation("DEATH"));
    EXPECT_NEAR(object.GetAnimationLength("STAND"), 1.0, 1e-6);
    EXPECT_NEAR(object.GetAnimationLength("ATTACK01"), 0.5, 1e-6);
    object.SetAnimation("ATTACK01", false, 0.0);
    EXPECT_EQ(object.current_name(), "ATTACK01");
    EXPECT_EQ(model_object.current_index, model_object.FindAnimation("ATTACK01"));
    // A null name asks for the length of the current animation, here ATTACK01 with its 0.5 s.
    EXPECT_NEAR(object.GetAnimationLength(nullptr), 0.5, 1e-6);
    object.SetAnimation("STAND", true, 0.25);
    EXPECT_EQ(object.current_name(), "STAND");
    EXPECT_EQ(model_object.current_index, model_object.FindAnimation("STAND"));
    // The same name again starts nothing new.
    object.SetAnimation("STAND", true, 0.0);
    EXPECT_EQ(model_object.current_index, model_object.FindAnimation("STAND"));
}
