// The scene manager's fireflies after their pre-run, drawn headless by
// OpenGL through the scenario's pass (layer 5, mask bit 31), compared with
// the stored shot.

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "effect/runtime/scene_mgr.h"
#include "effect/runtime/strip_shot_fixture.h"

using namespace tavrin::effect;

namespace effect_scene_shot_test {

class SceneShot : public effect_testing::strip_shot_test {};

}  // namespace effect_scene_shot_test

using namespace effect_scene_shot_test;

// Type 1, speed and size 1.5, rate 2, 50 pre-run updates: the manager's
// time stands still, so each update emits one firefly; living (2 U + 2) /
// v s, v 1.2 to 1.5, about 25 of them are alive in the box x ±50, y ±20,
// z -49..51
// around the unturned camera's look-at point (0, 0, 1), with the
// "firefly" texture. The camera at the origin sees those in front of it;
// the device's own camera and transforms come back after the draw.
TEST_F(SceneShot, FirefliesAfterThePreRunMatchTheirShot) {
    SetSceneInfo(runtime, 1, "", 1.5f, 1.5f, 2.0);
    ExecScene(runtime, true);
    CSceneMgr& scene = *runtime.scene.instance;
    ASSERT_NE(scene.texture.get(), nullptr);
    EXPECT_GT(scene.pool.size(), 15u);
    UpdateAllEffects(runtime, 0.0);  // the registry's first step: dt 0
    const D3DXMATRIX view = device.state.view;
    const screen_kit::shot_t taken = shot(kSceneMask);
    EXPECT_EQ(std::memcmp(&device.state.view, &view, sizeof view), 0);
    const std::uint32_t shown = lit(taken, 0, 0, 1280, 720);
    EXPECT_GT(shown, 200u);
    EXPECT_LT(shown, 300000u);
    expect_stored(taken, "scene_fireflies.png");
}
