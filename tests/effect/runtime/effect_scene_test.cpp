// The scene manager on the recording device, seeded: the emission count and
// period, the settings and their defaults, the box, the field of view, the
// camera's jump and blend, the pre-run, the pool's reuse, the batch of 256
// quads, the texture binding's log line and the manager's life.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/runtime/billboard.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/scene_mgr.h"
#include "effect/runtime/strip_fixture.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_scene_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class Scene : public effect_testing::strip_test {
protected:
    CSceneMgr& scene() { return *runtime.scene.instance; }

    // `count` updates of dt, the effect's time advanced first as the
    // registry advances it.
    void run(int count, double dt = 0.1) {
        for (int i = 0; i < count; ++i) {
            scene().time += dt;
            scene().Update(dt);
        }
    }

    std::size_t live() {
        std::size_t n = 0;
        for (const CBillboard* p : scene().pool) {
            if (p != nullptr && (p->flags & CBillboard::kRegistered) != 0)
                ++n;
        }
        return n;
    }
};

}  // namespace effect_scene_test

using namespace effect_scene_test;

// n = U(t / p) - U((t - dt) / p) modulo 2^32: a step that begins before 0
// by at least one period emits one (0 - all ones); inside one period none;
// a bad period none; at most 10,000.
TEST(SceneEmission, CountsFollowTheUnsignedConversion) {
    struct case_t {
        double t, dt, p;
        std::uint32_t n;
    };
    const case_t cases[] = {
        {0.0, 0.1, 0.05, 1}, {0.0, 0.1, 0.1, 1},      {0.0, 0.1, 0.2, 0},  {1.0, 0.5, 0.25, 2},
        {0.5, 0.0, 0.25, 0}, {1.0, 0.5, -1.0, 0},     {1.0, 0.5, kNaN, 0}, {1.0, 0.5, kInf, 0},
        {1.0, 0.5, 0.0, 0},  {1e6, 1e6, 1e-3, 10000},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(SceneEmissionCount(c.t, c.dt, c.p), c.n) << c.t << " " << c.dt << " " << c.p;

    SSceneInfo info;
    const std::pair<std::int32_t, double> periods[] = {{0, 0.025},  {2, 0.025},  {1, 0.05},
                                                       {3, 0.0025}, {4, 0.0025}, {7, 2.0}};
    for (const auto& [type, period] : periods) {
        info.type = type;
        info.rate = 2.0;
        EXPECT_DOUBLE_EQ(SceneEmissionPeriod(info), period) << type;
    }
}

// Type 1 takes the box y -20..20, types 0, 2, 3, 4 y -50..50 (half extents
// 50), other types keep the box; an empty, absent or "*" name picks
// "firefly" for type 1 and "ball_02" for the others.
TEST_F(Scene, SettingsTakeTheirDefaults) {
    struct case_t {
        std::int32_t type;
        const char* name;
        const char* texture;
        float top, bottom, half;
    };
    const case_t cases[] = {
        {1, "", "firefly", 20.0f, -20.0f, 50.0f},      {1, "*x", "firefly", 20.0f, -20.0f, 50.0f},
        {0, nullptr, "ball_02", 50.0f, -50.0f, 50.0f}, {3, "*", "ball_02", 50.0f, -50.0f, 50.0f},
        {7, "*", "ball_02", 10.0f, -5.0f, 30.0f},      {1, "stars", "stars", 20.0f, -20.0f, 50.0f},
    };
    for (const case_t& c : cases) {
        SetSceneArea(runtime, 30.0f, 10.0f, -5.0f);
        SetSceneInfo(runtime, c.type, c.name, 1.5f, 2.0f, 0.5);
        const SSceneInfo& info = GetSceneInfo(runtime);
        EXPECT_EQ(info.textureName, c.texture) << c.type;
        EXPECT_EQ(info.top, c.top) << c.type;
        EXPECT_EQ(info.bottom, c.bottom) << c.type;
        EXPECT_EQ(info.halfWidth, c.half) << c.type;
        EXPECT_EQ(info.halfDepth, c.half) << c.type;
        EXPECT_EQ(info.speedScale, 1.5f);
        EXPECT_EQ(info.sizeScale, 2.0f);
        EXPECT_EQ(info.rate, 0.5);
    }
}

// The initial type 5 emits nothing, with or without a rate; the manager
// sits in the registry with mask bit 31.
TEST_F(Scene, TypeFiveEmitsNothing) {
    EXPECT_EQ(GetSceneInfo(runtime).type, 5);
    EXPECT_EQ(ExecScene(runtime, true), 0);
    ASSERT_NE(runtime.scene.instance, nullptr);
    EXPECT_EQ(scene().category, 5);
    EXPECT_EQ(scene().updateMask, kSceneMask);
    EXPECT_EQ(scene().drawMask, kSceneMask);
    EXPECT_EQ(runtime.EffectLiveCount[5], 1);
    EXPECT_EQ(device.set_projection_calls, 0);  // no pre-run for type 5
    run(20);
    EXPECT_TRUE(scene().pool.empty());
    GetSceneInfo(runtime).rate = 0.05;
    run(20);
    EXPECT_TRUE(scene().pool.empty());
}

// Pre-run steps by type on a new manager, one particle each; types outside
// 0..4 run none. Type 0's particles live 25 s or more, so all 150 stay.
TEST_F(Scene, ThePreRunRunsItsUpdatesAndFillsTheScene) {
    const std::pair<std::int32_t, int> steps[] = {{0, 150}, {1, 50}, {2, 150}, {3, 10},
                                                  {4, 10},  {5, 0},  {-1, 0}};
    for (const auto& [type, updates] : steps) {
        SetSceneInfo(runtime, type, "", 1.0f, 1.0f, 1.0);
        device.set_projection_calls = 0;
        ExecScene(runtime, true);
        EXPECT_EQ(device.set_projection_calls, updates) << type;
        EXPECT_LE(scene().pool.size(), static_cast<std::size_t>(updates)) << type;
        if (type == 0) {
            EXPECT_EQ(scene().pool.size(), 150u);
            EXPECT_EQ(live(), 150u);
        }
        ReleaseScene(runtime);
    }
}

// A negative or NaN rate, and a speed or size scale of 0, emit nothing.
TEST_F(Scene, BadRatesAndZeroScalesEmitNothing) {
    struct case_t {
        float speed, size;
        double rate;
    };
    const case_t cases[] = {{1.0f, 1.0f, -1.0},
                            {1.0f, 1.0f, kNaN},
                            {1.0f, 1.0f, 0.0},
                            {0.0f, 1.0f, 1.0},
                            {1.0f, 0.0f, 1.0}};
    for (const case_t& c : cases) {
        SetSceneInfo(runtime, 0, "", c.speed, c.size, c.rate);
        ExecScene(runtime, true);
        EXPECT_TRUE(scene().pool.empty()) << c.speed << " " << c.size << " " << c.rate;
        ReleaseScene(runtime);
    }
}

// Type 1 without an area call: particles start inside x ±50, y -20..20 and
// z ±50 around the look-at point (0, 0, 1) of the unturned camera, half size
// (0.3 r + 0.3) × 1.5, alpha 0xA0 + x mod 95, white, with the rise and fall
// envelope 0.3 / 0.7 on their alpha.
TEST_F(Scene, FirefliesStartInTheirBox) {
    SetSceneInfo(runtime, 1, "", 1.0f, 1.5f, 1.0);
    ExecScene(runtime, true);
    ASSERT_FALSE(scene().pool.empty());
    for (const CBillboard* p : scene().pool) {
        ASSERT_NE(p, nullptr);
        EXPECT_LE(std::fabs(p->base.position[0] - 0.0f), 50.0f);
        EXPECT_GE(p->base.position[1], -20.0f);
        EXPECT_LE(p->base.position[1], 20.0f);
        EXPECT_LE(std::fabs(p->base.position[2] - 1.0f), 50.0f);
        EXPECT_GE(p->base.size[0], 0.45f);
        EXPECT_LE(p->base.size[0], 0.9f);
        EXPECT_EQ(p->base.size[0], p->base.size[1]);
        EXPECT_EQ(p->base.colour & 0x00FFFFFFu, 0x00FFFFFFu);
        EXPECT_GE(p->base.colour >> 24, 0xA0u);
        EXPECT_LE(p->base.colour >> 24, 0xA0u + 94u);
        EXPECT_EQ(p->position_track.function, &TrackBallistic);
        EXPECT_EQ(p->alpha_track.function, &TrackFadeInHoldOut);
        EXPECT_EQ(p->alpha_track.first[0], 0.3f);
        EXPECT_EQ(p->alpha_track.second[0], 0.7f);
        EXPECT_GE(p->lifetime, 2.0);
        EXPECT_LE(p->lifetime, 4.0 / 0.8 + 1e-9);
        EXPECT_EQ(p->category, 5);
    }
}

// Dead particles stay in the pool and are reused: one firefly every 0.1 s,
// each living 2 to 5 s, fills about 50 entries and no more over 30 s.
TEST_F(Scene, DeadParticlesAreReused) {
    SetSceneInfo(runtime, 1, "", 1.0f, 1.0f, 1.0);
    ExecScene(runtime, false);
    run(300);
    EXPECT_GE(scene().pool.size(), 20u);
    EXPECT_LE(scene().pool.size(), 55u);
    EXPECT_GT(live(), 0u);
    EXPECT_LT(live(), scene().pool.size() + 1);
}

// A field of view of 0 means 60 degrees; 90 degrees is 1.5707963 rad. The
// projection: aspect 1280 / 720, near 1, far 2000. The device's transforms
// come back after the update.
TEST_F(Scene, TheProjectionTakesTheFieldOfView) {
    const D3DXMATRIX view = device.state.view;
    const D3DXMATRIX projection = device.state.projection;
    SetSceneFov(runtime, 0.0f);
    EXPECT_EQ(SceneFov(runtime), 1.0471976f);
    ExecScene(runtime, false);
    run(1);
    EXPECT_EQ(device.projection_set,
              (std::array<float, 4>{1.0471976f, 1280.0f / 720.0f, 1.0f, 2000.0f}));
    SetSceneFov(runtime, 90.0f);
    run(1);
    EXPECT_FLOAT_EQ(device.projection_set[0], 1.5707963f);
    EXPECT_EQ(std::memcmp(&device.state.view, &view, sizeof view), 0);
    EXPECT_EQ(std::memcmp(&device.state.projection, &projection, sizeof projection), 0);
}

// Duration 0 jumps: yaw 90 looks along the rotation's third column, (-1, 0,
// 0). A following blend back to 0 over 2 s starts from that target: after
// 1 s the yaw is 45 (look (-0.7071, 0, 0.7071)), after 2 s 0 (look (0, 0,
// 1)), and it stays; an inactive scene does not blend.
TEST_F(Scene, TheCameraJumpsOrBlendsFromThePreviousTarget) {
    const auto look = [this] { return device.state.look_at; };
    SetSceneCamera(runtime, 0.0, 90.0f, 0.0f, 0.0f);
    ExecScene(runtime, false);
    run(1);
    EXPECT_NEAR(look().x, -1.0f, 1e-5f);
    EXPECT_NEAR(look().y, 0.0f, 1e-5f);
    EXPECT_NEAR(look().z, 0.0f, 1e-5f);
    EXPECT_EQ(device.state.eye, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(device.state.up.y, 1.0f, 1e-5f);

    SetSceneCamera(runtime, 2.0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(runtime.scene.camera.fromYaw, 90.0f * 0.017453292f);
    run(10);
    EXPECT_NEAR(look().x, -0.70710678f, 1e-4f);
    EXPECT_NEAR(look().z, 0.70710678f, 1e-4f);
    scene().active = 0;
    run(10);
    EXPECT_NEAR(runtime.scene.camera.elapsed, 1.0, 1e-9);
    scene().active = 1;
    run(15);
    EXPECT_EQ(runtime.scene.camera.elapsed, 2.0);
    EXPECT_NEAR(look().x, 0.0f, 1e-5f);
    EXPECT_NEAR(look().z, 1.0f, 1e-5f);
}

// 300 live particles draw as 256 quads (1024 vertices, 512 triangles) and
// 44 (176, 88) through the scene's own indices, FVF 0x1C4 and no texture; a
// texture binding that fails is logged and drawing goes on. Invisible, the
// scene draws nothing.
TEST_F(Scene, ThreeHundredParticlesDrawInBatchesOf256Quads) {
    ExecScene(runtime, false);
    for (int i = 0; i < 300; ++i) {
        auto* const p = new CBillboard(
            runtime, effect_testing::billboard_param(0xFFFFFFFFu, 0.0f, 0.0f, 10.0f), 5, 1.0);
        p->flags |= CBillboard::kRegistered;
        scene().pool.push_back(p);
    }
    recorder_.ClearCalls();
    recorder_.FailCall("SetTexture", D3DERR_INVALIDCALL);
    EXPECT_TRUE(scene().Draw());
    const auto draws = recorder_.Calls("DrawIndexedPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[2], 1024u);
    EXPECT_EQ(draws[0].args[3], 512u);
    EXPECT_EQ(draws[1].args[2], 176u);
    EXPECT_EQ(draws[1].args[3], 88u);
    EXPECT_EQ(draws[0].fvf, 0x1C4u);
    EXPECT_EQ(scene().quad_indices[6], 4u);
    EXPECT_EQ(scene().quad_indices[11], 7u);
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(u"D3D_SetTexture: ", 0), 0u);

    scene().visible = 0;
    recorder_.ClearCalls();
    scene().Draw();
    EXPECT_TRUE(recorder_.Calls("DrawIndexedPrimitiveUP").empty());
}

// Release deletes the manager (its slot leaves the registry) and is
// harmless twice; the settings survive for the next one.
TEST_F(Scene, ReleaseEndsTheManagerAndKeepsTheSettings) {
    SetSceneInfo(runtime, 0, "", 1.0f, 1.0f, 1.0);
    SetSceneCamera(runtime, 0.0, 30.0f, 0.0f, 0.0f);
    ExecScene(runtime, true);
    EXPECT_EQ(runtime.EffectLiveCount[5], 1);
    ReleaseScene(runtime);
    EXPECT_EQ(runtime.scene.instance, nullptr);
    EXPECT_EQ(runtime.EffectLiveCount[5], 0);
    ReleaseScene(runtime);
    EXPECT_EQ(GetSceneInfo(runtime).type, 0);
    EXPECT_EQ(runtime.scene.camera.toYaw, 30.0f * 0.017453292f);
    ExecScene(runtime, false);
    EXPECT_EQ(scene().active, 1);
    EXPECT_TRUE(scene().pool.empty());
}

// Stepped by the registry: its first step has dt 0 and does nothing; the
// scenario's run mask (bit 31) moves it, the 3D scene's (every group but
// bit 31) does not.
TEST_F(Scene, TheRegistryStepsItUnderItsMask) {
    SetSceneInfo(runtime, 0, "", 1.0f, 1.0f, 1.0);
    ExecScene(runtime, false);
    UpdateAllEffects(runtime, 0.1);
    EXPECT_TRUE(scene().pool.empty());
    runtime.run_mask = 0x7FFFFFFFu;
    UpdateAllEffects(runtime, 0.1);
    EXPECT_TRUE(scene().pool.empty());
    runtime.run_mask = 0x80000000u;
    UpdateAllEffects(runtime, 0.1);
    EXPECT_EQ(scene().pool.size(), 2u);  // time 0.1: U(2) - U(0)
}
