// The scripted scene's functions called from Lua over a runtime of the
// test's own: the queries before and after a scene, the flags, the
// settings with their conversions, the area, camera and field of view, the
// pre-run, release, and the argument errors of the binding frame.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "effect/api/scene_script.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"
#include "effect/runtime/scene_mgr.h"
#include "script/lua_eval.h"

using namespace tavrin::effect;

namespace effect_scene_script_test {

class SceneScript : public ::testing::Test {
protected:
    SceneScript() : state_(luaL_newstate()) {
        luaL_openlibs(state_);
        register_scene_script_functions(state_, runtime);
    }
    ~SceneScript() override {
        lua_close(state_);
        ClearAllEffects(runtime);
    }

    // Runs `chunk`; its error text, or "".
    std::string run(const std::string& chunk) { return script_testing::RunChunk(state_, chunk); }
    // The value of `expression` as tostring gives it.
    std::string eval(const std::string& expression) {
        return script_testing::EvalOrError(state_, expression);
    }

    effect_testing::fake_device_t device;
    runtime_t runtime{&device, sound_env_t{}, effect_testing::kTestSeed};
    lua_State* state_;
};

}  // namespace effect_scene_script_test

using namespace effect_scene_script_test;

TEST(SceneScriptRows, TenRowsOfTheSecondRunInPublishedOrder) {
    const char* names[] = {
        "_SceneIsActive", "_SceneIsVisible", "_SceneSetActive", "_SceneSetVisible", "_SceneRelease",
        "_SceneExec",     "_SceneSetInfo",   "_SceneSetArea",   "_SceneSetCamera",  "_SceneSetFov"};
    const char* args[] = {"", "", "b", "b", "", "b", "nnnns", "nnn", "nnnn", "n"};
    const auto rows = scene_script_functions();
    ASSERT_EQ(rows.size(), 10u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i].name, names[i]);
        EXPECT_STREQ(rows[i].args, args[i]);
        EXPECT_EQ(rows[i].run, 2);
    }
}

// False before the first exec and after release; exec sets both flags, the
// setters clear them (nil counts as false); release twice is harmless.
TEST_F(SceneScript, QueriesFollowTheManagersLife) {
    EXPECT_EQ(eval("_SceneIsActive()"), "false");
    EXPECT_EQ(eval("_SceneIsVisible()"), "false");
    EXPECT_EQ(run("_SceneSetActive(true) _SceneSetVisible(true)"), "");
    EXPECT_EQ(eval("_SceneIsActive()"), "false");
    EXPECT_EQ(run("_SceneExec(false)"), "");
    EXPECT_EQ(eval("_SceneIsActive()"), "true");
    EXPECT_EQ(eval("_SceneIsVisible()"), "true");
    EXPECT_EQ(run("_SceneSetActive(nil) _SceneSetVisible(false)"), "");
    EXPECT_EQ(eval("_SceneIsActive()"), "false");
    EXPECT_EQ(eval("_SceneIsVisible()"), "false");
    EXPECT_EQ(run("_SceneSetVisible(true)"), "");
    EXPECT_EQ(eval("_SceneIsVisible()"), "true");
    EXPECT_EQ(run("_SceneRelease()"), "");
    EXPECT_EQ(runtime.scene.instance, nullptr);
    EXPECT_EQ(eval("_SceneIsActive()"), "false");
    EXPECT_EQ(eval("_SceneIsVisible()"), "false");
    EXPECT_EQ(run("_SceneRelease()"), "");
}

// The type is truncated (NaN gives 0), the scales are floats, the rate a
// double and the name passes as it is; the area's x serves both extents.
TEST_F(SceneScript, SettingsAreConverted) {
    EXPECT_EQ(run("_SceneSetInfo(1, 1, 1, 1, '')"), "");
    EXPECT_EQ(GetSceneInfo(runtime).textureName, "firefly");
    EXPECT_EQ(GetSceneInfo(runtime).top, 20.0f);
    EXPECT_EQ(run("_SceneSetInfo(2.9, 0.1, 2, 0.3, 'snow')"), "");
    const SSceneInfo& info = GetSceneInfo(runtime);
    EXPECT_EQ(info.type, 2);
    EXPECT_EQ(info.speedScale, 0.1f);
    EXPECT_EQ(info.rate, 0.3);
    EXPECT_EQ(info.textureName, "snow");
    EXPECT_EQ(run("_SceneSetInfo(-2.9, 1, 1, 1, nil)"), "");
    EXPECT_EQ(info.type, -2);
    EXPECT_EQ(info.textureName, "ball_02");
    EXPECT_EQ(run("_SceneSetInfo(0/0, 1, 1, 1, '*')"), "");
    EXPECT_EQ(info.type, 0);
    EXPECT_EQ(run("_SceneSetInfo(7, 1, 1, 0.2, '*')"), "");
    EXPECT_EQ(info.top, 50.0f);  // kept from type 0
    EXPECT_EQ(run("_SceneSetArea(30, 10, -5)"), "");
    EXPECT_EQ(info.halfWidth, 30.0f);
    EXPECT_EQ(info.top, 10.0f);
    EXPECT_EQ(info.halfDepth, 30.0f);
    EXPECT_EQ(info.bottom, -5.0f);
    EXPECT_EQ(scene_type_of(1e12), 2147483647);
    EXPECT_EQ(scene_type_of(-1e12), -2147483647 - 1);
}

// Camera angles in degrees become radians; duration 0 jumps, a duration
// blends from the previous target. Field of view 0 means 60 degrees.
TEST_F(SceneScript, CameraAndFieldOfView) {
    EXPECT_EQ(run("_SceneSetCamera(0, 90, 0, 0)"), "");
    const SSceneCamera& camera = runtime.scene.camera;
    EXPECT_EQ(camera.fromYaw, 90.0f * 0.017453292f);
    EXPECT_EQ(camera.toYaw, 90.0f * 0.017453292f);
    EXPECT_EQ(run("_SceneSetCamera(2, 0, 10, 0)"), "");
    EXPECT_EQ(camera.fromYaw, 90.0f * 0.017453292f);
    EXPECT_EQ(camera.toYaw, 0.0f);
    EXPECT_EQ(camera.toPitch, 10.0f * 0.017453292f);
    EXPECT_EQ(camera.duration, 2.0);
    EXPECT_EQ(camera.elapsed, 0.0);
    EXPECT_EQ(run("_SceneSetFov(0)"), "");
    EXPECT_EQ(SceneFov(runtime), 1.0471976f);
    EXPECT_EQ(run("_SceneSetFov(45)"), "");
    EXPECT_EQ(runtime.scene.fov, 45.0f * 0.017453292f);
}

// _SceneExec(true) on type 0 runs 150 updates of 0.1 s before it returns:
// 150 particles.
TEST_F(SceneScript, ExecWithPreRunFillsTheScene) {
    EXPECT_EQ(run("_SceneSetInfo(0, 1, 1, 1, '') _SceneExec(true)"), "");
    ASSERT_NE(runtime.scene.instance, nullptr);
    EXPECT_EQ(runtime.scene.instance->pool.size(), 150u);
    EXPECT_EQ(device.set_projection_calls, 150);
}

// The binding frame's checks: four arguments lack the name, six have one
// too many, a text is no number.
TEST_F(SceneScript, ArgumentsAreCheckedByTheFrame) {
    EXPECT_EQ(run("_SceneSetInfo(1, 1, 1, 1)"),
              "error in function '_SceneSetInfo'.\n     argument #5 is '[no object]'; 'string' "
              "expected.\n");
    EXPECT_EQ(run("_SceneSetInfo(1, 1, 1, 1, 'a', 2)"),
              "error in function '_SceneSetInfo'.\n     argument #6 is 'number'; '[no object]' "
              "expected.\n");
    EXPECT_EQ(run("_SceneSetArea(1, 'x', 2)"),
              "error in function '_SceneSetArea'.\n     argument #2 is 'string'; 'number' "
              "expected.\n");
    EXPECT_EQ(run("_SceneIsActive(1)"),
              "error in function '_SceneIsActive'.\n     argument #1 is 'number'; '[no object]' "
              "expected.\n");
    EXPECT_EQ(GetSceneInfo(runtime).type, 5);
}

// A state registered without a runtime sees no scene.
TEST(SceneScriptUnbound, AStateWithoutARuntimeAnswersFalse) {
    lua_State* const state = luaL_newstate();
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    for (const auto& row : scene_script_functions())
        tavrin::api::register_function(state, row);
    lua_pop(state, 1);
    ASSERT_EQ(luaL_dostring(state, "_SceneExec(true) return _SceneIsActive()"), 0);
    EXPECT_FALSE(lua_toboolean(state, -1));
    EXPECT_EQ(script_effect_runtime(state), nullptr);
    lua_close(state);
}
