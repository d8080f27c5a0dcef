// The program's camera port over the actor registry: the facade's follow
// node starts the follow that the state's own advance runs, its light node
// lights a slot of the scene, its screen test is the view's.

#include <memory>

#include <gtest/gtest.h>

#include "battle/presentation/interface/camera_callbacks.h"
#include "camera_fixture.h"
#include "core/core.h"
#include "core/field_port.h"
#include "core/scene.h"
#include "device/gfx/d3d_constants.h"
#include "device/texture/graphic_scene.h"
#include "device/texture/view_snapshot.h"
#include "tlib/floor_cells.h"

namespace program_camera_test {

using namespace actor_testing;

using namespace camera_testing;

TEST_F(ProgramCamera, TheFollowNodeStartsTheFollowThatEveryStepRuns) {
    const auto actor = w.Add(1, 1);
    actor->set_position(D3DXVECTOR3(20.0f, 0.0f, 0.0f));
    Scene().set_camera_point_default(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    const node_ptr follow = w.world.harness.facade().follow(1);
    EXPECT_EQ(Camera().follower().follow_state(), 0);
    w.state().main_container()->push(follow);
    w.world.harness.step(1.0 / 60.0);
    EXPECT_EQ(w.state().follow_target.lock(), actor);
    EXPECT_EQ(Camera().follower().follow_state(), -1);
    // The state's advance ran the update after the node: the camera looks
    // at the actor.
    EXPECT_EQ(LookAt(), D3DXVECTOR3(20.0f, 0.0f, 0.0f));
    actor->set_position(D3DXVECTOR3(30.0f, 0.0f, 0.0f));
    w.world.harness.step(1.0 / 60.0);
    EXPECT_EQ(LookAt(), D3DXVECTOR3(30.0f, 0.0f, 0.0f));
}

TEST_F(ProgramCamera, TheLightNodeLightsAFreeSlot) {
    tavrin::core::has_3d_t::implement_t& scene = Scene().implement();
    const std::int32_t slot = scene.find_free_light();
    ASSERT_GE(slot, 0);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    auto key = std::make_shared<int>(0);
    w.state().main_container()->push(w.world.harness.facade().light(key, light, 0.0, 0.0));
    w.world.harness.step(1.0 / 60.0);
    const SFieldEnvironment& environment = scene.scene().current;
    EXPECT_EQ(environment.light_switches[slot], 1);
    EXPECT_EQ(environment.lights[slot].Diffuse.g, 0.5f);
    EXPECT_NE(scene.find_free_light(), slot);
}

TEST_F(ProgramCamera, TheScreenTestIsTheViews) {
    const tavrin::stratum::floor_size_t saved = tavrin::stratum::floor_size;
    tavrin::stratum::floor_size = {10, 10, 100};
    for (const grid_cell_t cell :
         {grid_cell_t{5, 4}, grid_cell_t{5, 5}, grid_cell_t{0, 0}, grid_cell_t{}}) {
        EXPECT_EQ(w.world.harness.facade().on_screen(cell), on_screen(view, cell))
            << cell.x << "," << cell.y;
    }
    tavrin::stratum::floor_size = saved;
}

}  // namespace program_camera_test
