// The effect test's scene on the kit: the set-up's pre-run and placement,
// the camera following the player, the dead objects, the lost top, the
// draw-through of the processes below, the drawing itself, the messages and
// the end of the scene.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/current_device.h"
#include "device/gfx/gfx.h"
#include "effect/morvel/morvel_sprite.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/registry.h"
#include "efftest_fixture.h"

using namespace tavrin::morvel;
using efftest_testing::noting_process_t;

namespace efftest_scene_test {

class EffTestScene : public efftest_testing::efftest_test {};

}  // namespace efftest_scene_test

using namespace efftest_scene_test;

// The player stands on the collision floor at the origin, faces direction
// 4, stands; the look-at point is lifted above it and the camera object
// takes the environment's camera (pitch 45 degrees, distance 30).
TEST_F(EffTestScene, TheSetUpPlacesThePlayerAndTheCameraFollowsIt) {
    CEffTest& scene = begin();
    const float* at = scene.player->GetPosition();
    EXPECT_FLOAT_EQ(at[0], 0.0f);
    EXPECT_FLOAT_EQ(at[2], 0.0f);
    EXPECT_EQ(scene.player->GetDirection8(), 4);
    EXPECT_EQ(scene.player->property.direction_mode, 4);
    EXPECT_EQ(scene.player->property.radius_factor, 2.0f);
    EXPECT_EQ(scene.input_enabled, 1);
    const auto& sprite = static_cast<const CSpriteObj&>(*scene.player);
    EXPECT_EQ(sprite.requested_name(), "STAND_%d");
    const SFieldCamera& c = environment.camera;
    EXPECT_FLOAT_EQ(c.target_y, at[1] + 2.6666667f);
    EXPECT_FLOAT_EQ(c.pitch, 45.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(c.distance, 30.0f);
    EXPECT_FLOAT_EQ(scene.camera->GetTarget()[1], c.target_y);
    EXPECT_FLOAT_EQ(scene.camera->GetDistance(), 30.0f);

    scene.player->SetPosition(1.0f, 0.5f, -1.0f);
    env.process->Update(0.0);
    EXPECT_FLOAT_EQ(c.target_x, 1.0f);
    EXPECT_FLOAT_EQ(c.target_y, 0.5f + 2.6666667f);
    EXPECT_FLOAT_EQ(c.target_z, -1.0f);
}

// A camera following another tag leaves the look-at point alone.
TEST_F(EffTestScene, ACameraFollowingSomethingElseLeavesTheLookAtPoint) {
    CEffTest& scene = begin();
    scene.camera->SetFollowTag(TAG_Map);
    environment.camera.target_x = 7.0f;
    env.process->Update(efftest_testing::kFrame);
    EXPECT_EQ(environment.camera.target_x, 7.0f);
}

// Objects marked dead leave the list at the end of the update.
TEST_F(EffTestScene, DeadObjectsLeaveTheList) {
    CEffTest& scene = begin();
    const std::size_t count = scene.world().objects.size();
    scene.map->flags |= CObject::kDead;
    env.process->Update(efftest_testing::kFrame);
    EXPECT_EQ(scene.world().objects.size(), count - 1);
    EXPECT_EQ(FindObjectByTag(scene.world(), TAG_Map), nullptr);
}

// Losing the top during an update forgets the press position and makes
// the controls wait for idle input; an update below the top changes
// neither.
TEST_F(EffTestScene, LosingTheTopMakesTheControlsWaitForIdleInput) {
    CEffTest& scene = begin();
    scene.press = POINT{5, 6};
    CProcess::BringToTop(script.get());
    scene.Update(efftest_testing::kFrame);
    EXPECT_EQ(scene.wait_for_idle, 0);
    EXPECT_EQ(scene.press.x, 5);

    // A process made during the update takes the top.
    struct top_taker_t final : CProcess {
        top_taker_t() : CProcess("Other") {}
    };
    class taking_object_t final : public CObject {
    public:
        taking_object_t(world_t& world, std::unique_ptr<top_taker_t>& taker)
            : CObject(world), taker_(taker) {}
        void Update(double) override {
            if (!taker_)
                taker_ = std::make_unique<top_taker_t>();
        }

    private:
        std::unique_ptr<top_taker_t>& taker_;
    };
    std::unique_ptr<top_taker_t> taker;
    EffTestBegin(env);
    scene.world().objects.push_back(std::make_shared<taking_object_t>(scene.world(), taker));
    scene.Update(efftest_testing::kFrame);
    EXPECT_EQ(scene.press.x, -1);
    EXPECT_EQ(scene.press.y, -1);
    EXPECT_EQ(scene.wait_for_idle, 1);
    scene.world().objects.pop_back();
    taker.reset();
}

// The draw on top draws the first visible process below (not the script,
// not the system menu), or else the script, with the test hidden meanwhile.
TEST_F(EffTestScene, TheDrawOnTopDrawsTheBackdropOrTheScriptBelow) {
    begin();
    env.process->Draw();
    EXPECT_EQ(draws, (std::vector<std::string>{"Script"}));
    ASSERT_EQ(script->test_hidden.size(), 1u);
    EXPECT_TRUE(script->test_hidden[0]);
    EXPECT_EQ(env.process->visible, 1);

    // Backdrop and system menu below: the backdrop alone.
    draws.clear();
    others.push_back(std::make_unique<noting_process_t>("Backdrop", draws));
    others.push_back(std::make_unique<noting_process_t>("SystemMenu", draws));
    EffTestBegin(env);
    env.process->Draw();
    EXPECT_EQ(draws, (std::vector<std::string>{"Backdrop"}));

    // A second visible process: it, then the backdrop.
    draws.clear();
    others.push_back(std::make_unique<noting_process_t>("Second", draws));
    EffTestBegin(env);
    env.process->Draw();
    EXPECT_EQ(draws, (std::vector<std::string>{"Second", "Backdrop"}));

    // Invisible processes are passed by.
    draws.clear();
    others[0]->visible = 0;
    others[2]->visible = 0;
    env.process->Draw();
    EXPECT_EQ(draws, (std::vector<std::string>{"Script"}));

    // Not on top: only its own draw.
    draws.clear();
    CProcess::BringToTop(script.get());
    env.process->Draw();
    EXPECT_TRUE(draws.empty());
}

// With the scenario below, its picture is drawn before the test clears
// the back buffer to black and renders the field in the content rectangle.
TEST_F(EffTestScene, TheScenarioBelowIsDrawnFirst) {
    begin();
    content = RECT{0, 40, 1280, 680};
    script->on_draw = [] {
        D3D_CurrentDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456u, 1.0f, 0);
    };
    recorder_.ClearCalls();
    const std::size_t rendered = port.rendered.size();
    env.process->Draw();
    const std::vector<gfx::RecordedCall> clears = recorder_.Calls("Clear");
    ASSERT_GE(clears.size(), 2u);
    EXPECT_EQ(clears[0].args[2], 0xFF123456u);
    EXPECT_EQ(clears[1].args[1], static_cast<std::uint32_t>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    EXPECT_EQ(clears[1].args[2], 0xFF000000u);
    ASSERT_EQ(port.rendered.size(), rendered + 1);
    EXPECT_EQ(port.rendered.back().top, 40);
    EXPECT_EQ(port.rendered.back().bottom, 680);
}

// A mouse move while on top requests a frame when none is requested.
TEST_F(EffTestScene, AMouseMoveOnTopRequestsAFrame) {
    begin();
    g_DIApplication->changed = 0;
    env.process->HandleMessage(nullptr, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(g_DIApplication->changed, 1);
    g_DIApplication->changed = 2;
    env.process->HandleMessage(nullptr, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(g_DIApplication->changed, 2);
    CProcess::BringToTop(script.get());
    g_DIApplication->changed = 0;
    env.process->HandleMessage(nullptr, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(g_DIApplication->changed, 0);
}

// The last reference ends the scene: its effects are cleared, its objects
// and its collision mesh released, the slot emptied, the stack left.
TEST_F(EffTestScene, TheLastReferenceEndsTheScene) {
    begin();
    tavrin::effect::PlaySE(runtime, u"later", 100, 5.0);
    EXPECT_EQ(runtime.EffectLiveCount[16], 1);
    ASSERT_NE(Collision_Current(), nullptr);
    EffTestRelease(env);
    EXPECT_EQ(env.process, nullptr);
    EXPECT_EQ(runtime.EffectLiveCount[16], 0);
    EXPECT_EQ(Collision_Current(), nullptr);
    EXPECT_EQ(CProcess::GetStack().size(), 1u);
}
