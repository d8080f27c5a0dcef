// The 3D scene of a mode on the recording back end, with a fake field and a
// fake effect runtime: camera glides, eye flights and shakes, the advance
// with its effect masks, the render pass with and without a field map, the
// stage callback, field loading, lights, rendered functions and the debug
// lines.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "core/core.h"
#include "core/core_globals.h"
#include "core/debug_overlay.h"
#include "core/scene.h"
#include "core_fixture.h"
#include "core_scene_fakes.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/model/d3d_object.h"
#include "device/model/d3dx_animation.h"
#include "device/model/model_instance.h"
#include "device/owner_fixture.h"
#include "device/texture/graphic_blend.h"
#include "device/texture/graphic_state.h"
#include "device/texture/view_snapshot.h"

namespace core_scene_test {

namespace {

using tavrin::core::has_3d_t;
using tavrin::graphic::raw_camera_t;
using implement_t = has_3d_t::implement_t;

// A render node that notes each layer it is called for: "L<layer>" and,
// from layer 1 on, the extended blend preset in force (":p<id>").
class probe_t : public tavrin::render::node_t {
public:
    // The log is borrowed and shared with the fake field and the fake effects, so the order of
    // entries across all of them can be compared. It has to outlive the probe.
    explicit probe_t(std::vector<std::string>* log) : log_(log) {}

    // Keeps the address, not a copy, so a test can check that the pass hands out the snapshot's
    // own current view.
    void prepare(const tavrin::graphic::view_t& view) override {
        ++prepares;
        prepared_view = &view;
    }
    // Reads the device states at the moment of the call, because the pass puts them back before a
    // test could look. Layer 0 saves its depth and alpha-test states; later layers add the preset,
    // so layer 2 under preset 5 gives "L2:p5".
    void render(const tavrin::render::context_t& context) override {
        contexts.push_back(context);
        std::string line = "L" + std::to_string(context.layer);
        gfx::Device* d = g_D3DApplication->device;
        if (context.layer == 0) {
            d->GetRenderState(D3DRS_ZWRITEENABLE, &layer0_states[0]);
            d->GetRenderState(D3DRS_ZFUNC, &layer0_states[1]);
            d->GetRenderState(D3DRS_ZENABLE, &layer0_states[2]);
            // When no preset can be captured the suffix is left out, so a missing preset shows up
            // as a plain "L<layer>" in the compared list.
            d->GetRenderState(D3DRS_ALPHATESTENABLE, &layer0_states[3]);
        } else if (const auto blend = tavrin::graphic::capture_blend()) {
            line += ":p" + std::to_string(blend->id);
        }
        std::uint32_t alpha_blend = 0;
        d->GetRenderState(D3DRS_ALPHABLENDENABLE, &alpha_blend);
        if (context.layer == 1)
            layer1_alpha_blend = alpha_blend;
        log_->push_back(line);
    }

    int prepares = 0;
    const tavrin::graphic::view_t* prepared_view = nullptr;
    std::vector<tavrin::render::context_t> contexts;
    std::uint32_t layer0_states[4] = {};
    // Starts at a value that is neither on nor off, so a probe that was never called for layer 1
    // cannot pass for one that saw blending disabled.
    std::uint32_t layer1_alpha_blend = 99;

private:
    std::vector<std::string>* log_;
};

class Scene : public core_testing::CoreTest {
protected:
    // The order matters: the recorder has to be the entry point before the device is created, and
    // both ports are installed before the scene that uses them. Calls and log lines from the
    // start-up are dropped, so tests see only their own.
    void SetUp() override {
        CoreTest::SetUp();
        gfx::UseEntryPoints(&recorder_);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        const D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        InstallPort<tavrin::core::field_port_t>(&field_);
        InstallPort<tavrin::effect::runtime_port_t>(&effects_);
        scene_ = std::make_unique<has_3d_t>();
        recorder_.ClearCalls();
        std::filesystem::remove(log_path_);  // the device's start-up lines
    }
    // The scene goes first, while the device, the ports and the fakes still exist, since its
    // destruction detaches models and clears effects. The device is deleted before the recorder
    // stops being the entry point.
    void TearDown() override {
        scene_.reset();
        CoreTest::TearDown();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        // Shell outlives the test, so the aspect that the 4:3 test changes is put back to 16:9 for
        // the tests after it.
        Shell.ContentAspect = 1280.0 / 720.0;
    }

    implement_t& Impl() { return scene_->implement(); }
    tavrin::core::scene_t& State() { return Impl().scene(); }
    SFieldEnvironment& Env() { return State().current; }

    // A field loaded with `loader`'s changes to the loaded environment.
    bool Load(std::function<void(SFieldEnvironment&)> change = {}) {
        // The change is made to the loaded environment, not the current one; load_field copies it
        // over afterwards. Returning true reports the field as loaded.
        return Impl().load_field([&](const implement_t::load_t& load) {
            if (change)
                change(load.scene.loaded);
            return true;
        });
    }

    // A frozen step keeps its frame time and has a step time of 0, so a test can tell which of the
    // two a part of the scene runs on.
    tavrin::advancer::state_t Step(double seconds, bool frozen = false) const {
        tavrin::advancer::state_t s;
        s.frame_time = seconds;
        s.step_time = frozen ? 0.0 : seconds;
        s.frozen = frozen;
        s.running = true;
        s.advancing = !frozen;
        return s;
    }

    std::shared_ptr<probe_t> AddProbe() {
        auto probe = std::make_shared<probe_t>(&log_);
        Impl().render_container().push_back(probe);
        return probe;
    }

    // Both callables write to the shared log: "before" for the first and "B<n>" for each band,
    // between the probe's "L" and the effects' "E" entries.
    void Render() {
        scene_->render(
            [this] { log_.push_back("before"); },
            [this](has_3d_t::LAYER band) { log_.push_back("B" + std::to_string(band)); });
    }

    gfx::RecordingBackend recorder_;
    // Declared ahead of the two fakes, which take its address, and destroyed after them.
    std::vector<std::string> log_;
    scene_testing::fake_field_t field_{&log_};
    scene_testing::fake_effects_t effects_{&log_};
    std::unique_ptr<has_3d_t> scene_;
};

// --- Camera glides, eye flights and shakes -----------------------------------------

TEST_F(Scene, RatesOfOneOrLessJumpToTheTarget) {
    Env().camera = raw_camera_t{0, 0, 0, 0, 0, 10};
    // Rates of 1 or less stand outside the glide formula, which for a rate of 1 over one sixtieth
    // of a second would cover only 1 / (1 + 1), half the way.
    scene_->set_camera_point(D3DXVECTOR3(10, 20, 30), D3DXVECTOR3(1.0f, 0.5f, -3.0f));
    State().advance(1.0 / 60);
    EXPECT_EQ(Env().camera.target_x, 10.0f);
    EXPECT_EQ(Env().camera.target_y, 20.0f);
    EXPECT_EQ(Env().camera.target_z, 30.0f);
}

TEST_F(Scene, RateThirtyAtSixtyFramesCoversAThirtyFirstPerFrame) {
    Env().camera = raw_camera_t{0, 0, 0, 0, 0, 10};
    // A step covers 1 / (1 + rate / n) of what is left, where n is the time in sixtieths of a
    // second. With rate 30 and n = 1 that is 1/31, so 31 gives 1 and -62 gives -2.
    scene_->set_camera_point_uniform(30.0f, D3DXVECTOR3(31, -62, 0));
    State().advance(1.0 / 60);
    EXPECT_NEAR(Env().camera.target_x, 1.0f, 1e-5f);
    EXPECT_NEAR(Env().camera.target_y, -2.0f, 1e-5f);
    // Half the reference time: 1 / (1 + 30 / 0.5) of what is left.
    State().advance(1.0 / 120);
    // 30 of the 31 are left after the first step, and half a sixtieth covers 1/61 of them, which
    // brings the target to about 1.49.
    EXPECT_NEAR(Env().camera.target_x, 1.0f + 30.0f / 61.0f, 1e-5f);
    // No time, no glide.
    State().advance(0.0);
    EXPECT_NEAR(Env().camera.target_x, 1.0f + 30.0f / 61.0f, 1e-5f);
}

TEST_F(Scene, TheDefaultPointTakesTheFirstThreeDefaultRates) {
    Env().camera = raw_camera_t{0, 0, 0, 0, 0, 10};
    *Impl().default_camera_rates() = raw_camera_t{30.0f, 1.0f, 1.0f, 99.0f, 99.0f, 99.0f};
    // The x rate of 30 covers 31/31 = 1 in the step, while y and z with rate 1 jump. The three
    // rates of 99 must not reach the damping, which the yaw check at the end confirms.
    scene_->set_camera_point_default(D3DXVECTOR3(31, 5, 6));
    State().advance(1.0 / 60);
    EXPECT_NEAR(Env().camera.target_x, 1.0f, 1e-5f);
    EXPECT_EQ(Env().camera.target_y, 5.0f);
    EXPECT_EQ(Env().camera.target_z, 6.0f);
    EXPECT_EQ(Env().camera_damping.yaw, 1.0f);  // only the look-at rates change
}

TEST_F(Scene, AnEyeFlightWithinReachEndsInOneStepWithTheExactOrientation) {
    Env().camera = raw_camera_t{1, 2, 3, 0.0f, 0.5f, 100.0f};
    *tavrin::graphic::writable_camera(State().target_camera) = Env().camera;
    // With rates of 1 the eye arrives in this step. The requested yaw, pitch and distance are then
    // copied in as given, not worked back from the eye, which is why the checks compare exactly.
    Impl().move_camera_eye(raw_camera_t{0, 0, 0, 1.0f, 0.3f, 50.0f}, D3DXVECTOR3(1, 1, 1));
    ASSERT_TRUE(State().camera_move);
    State().advance(1.0 / 60);
    EXPECT_FALSE(State().camera_move);
    EXPECT_EQ(Env().camera.yaw, 1.0f);
    EXPECT_EQ(Env().camera.pitch, 0.3f);
    EXPECT_EQ(Env().camera.distance, 50.0f);
    EXPECT_EQ(State().target_camera->yaw, 1.0f);
    EXPECT_EQ(State().target_camera->pitch, 0.3f);
    EXPECT_EQ(State().target_camera->distance, 50.0f);
    // The look-at point stays at the camera's own 1, 2, 3: the zeros passed for it in the flight's
    // camera are not taken over.
    EXPECT_EQ(State().target_camera->target_x, 1.0f);
}

TEST_F(Scene, ASlowEyeFlightTurnsTheCameraTowardTheEyeAndEndsThere) {
    Env().camera = raw_camera_t{0, 0, 0, 0.0f, 0.0f, 10.0f};
    *tavrin::graphic::writable_camera(State().target_camera) = Env().camera;
    // A rate of 5 covers 1 / (1 + 5) of the way in one sixtieth of a second, the sixth that the
    // checks below expect.
    Impl().move_camera_eye(raw_camera_t{0, 0, 0, 0.5f, 0.2f, 20.0f}, D3DXVECTOR3(5, 5, 5));
    // Copied before the step, because the move and its eye are gone once the flight ends.
    const D3DXVECTOR3 goal = State().camera_move->eye;
    State().advance(1.0 / 60);
    ASSERT_TRUE(State().camera_move);
    // The orientation follows the eye: the eye of the new orientation is the
    // eye that moved a sixth of the way.
    const D3DXVECTOR3 eye = tavrin::graphic::camera_eye(Env().camera);
    EXPECT_NEAR(eye.x, goal.x / 6.0f, 1e-3f);
    // At yaw 0, pitch 0 and distance 10 the eye starts at z = -10, so the sixth is taken of goal.z
    // + 10 and added to that start.
    EXPECT_NEAR(eye.z, -10.0f + (goal.z + 10.0f) / 6.0f, 1e-3f);
    // A redirected flight keeps one move.
    Impl().move_camera_eye(raw_camera_t{0, 0, 0, 0.5f, 0.2f, 20.0f}, D3DXVECTOR3(5, 5, 5));
    // Each step leaves 5/6 of the way, so the eye would only creep toward the goal; the flight
    // ends by coming within reach of it. The limit of 400 keeps a flight that never ends from
    // hanging the test.
    for (int i = 0; i < 400 && State().camera_move; ++i)
        State().advance(1.0 / 60);
    EXPECT_FALSE(State().camera_move);
    EXPECT_EQ(Env().camera.yaw, 0.5f);
    EXPECT_EQ(Env().camera.distance, 20.0f);
}

TEST_F(Scene, AnEyeOnTheLookAtPointKeepsThePreviousOrientation) {
    Env().camera = raw_camera_t{0, 0, 0, 0.0f, 0.0f, 10.0f};
    *tavrin::graphic::writable_camera(State().target_camera) = Env().camera;
    // The eye hardly moves; the look-at point jumps onto it.
    Impl().move_camera_eye(raw_camera_t{0, 0, 0, 0.0f, 0.0f, 20.0f}, D3DXVECTOR3(1e9f, 1e9f, 1e9f));
    // The look-at point jumps to where the eye already is, so the vector between them has almost
    // no length and gives no usable yaw or pitch. Normalising it could put a NaN into the camera.
    scene_->set_camera_point(D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(1, 1, 1));
    State().advance(1.0 / 60);
    ASSERT_TRUE(State().camera_move);
    EXPECT_TRUE(std::isfinite(Env().camera.yaw));
    EXPECT_TRUE(std::isfinite(Env().camera.pitch));
    // The distance reads the 20 that the flight asked for, not the 10 that the camera started
    // with.
    EXPECT_EQ(Env().camera.distance, 20.0f);
}

TEST_F(Scene, TheProjectionGlidesTowardItsTarget) {
    Env().projection = tavrin::graphic::raw_perspective_t{1.0f, 1.0f, 1.0f, 100.0f};
    // Only the field of view glides: it covers (32 - 1) / 31 = 1 and reaches 2. The other three
    // have a rate of 1 and jump to their targets.
    Env().projection_damping = tavrin::graphic::raw_perspective_t{30.0f, 1.0f, 1.0f, 1.0f};
    *Impl().writable_projection() = tavrin::graphic::raw_perspective_t{32.0f, 2.0f, 3.0f, 400.0f};
    State().advance(1.0 / 60);
    EXPECT_NEAR(Env().projection.fov, 2.0f, 1e-5f);
    EXPECT_EQ(Env().projection.aspect, 2.0f);
    EXPECT_EQ(Env().projection.far_z, 400.0f);
    // The shared default perspective was not written.
    EXPECT_EQ(tavrin::graphic::default_perspective()->far_z, 2000.0f);
}

TEST_F(Scene, ShakesDecayAndTheLargestWins) {
    // The four values are the current amplitude, the starting one, the time gone and the duration.
    // After 0.5 s the first is 2 * (1 - 0.5) = 1 and the second 1 * (1 - 0.25) = 0.75, so the
    // larger, 1, is used. After 1 s the first has ended and the second gives 0.5.
    State().shakes = {{0.0f, 2.0f, 0.0, 1.0}, {0.0f, 1.0f, 0.0, 2.0}};
    State().advance(0.5);
    EXPECT_FLOAT_EQ(Env().shake, 1.0f);
    EXPECT_FLOAT_EQ(State().shakes[1].current, 0.75f);
    State().advance(0.5);
    ASSERT_EQ(State().shakes.size(), 1u);
    EXPECT_FLOAT_EQ(Env().shake, 0.5f);
    State().advance(1.0);
    EXPECT_TRUE(State().shakes.empty());
    EXPECT_EQ(Env().shake, 0.0f);
    // With no shakes listed the amplitude is left as it is.
    Env().shake = 3.0f;
    State().advance(1.0);
    EXPECT_EQ(Env().shake, 3.0f);
}

TEST_F(Scene, AShakeOfNoDurationEndsAtOnceAndOneOfNoAmplitudeStaysStill) {
    // The first has a duration of 0, so its end has to be found before anything is divided by it.
    // The second has no amplitude but still has time left, so it stays in the list and adds
    // nothing.
    State().shakes = {{0.0f, 5.0f, 0.0, 0.0}, {0.0f, 0.0f, 0.0, 1.0}};
    State().advance(0.0);
    ASSERT_EQ(State().shakes.size(), 1u);
    EXPECT_EQ(Env().shake, 0.0f);
}

// --- Advance -----------------------------------------------------------------------

TEST_F(Scene, AShakenViewDrawsFromTheScenesOwnStateAlone) {
    const RandomState128 start{1u, 2u, 3u, 4u};
    SetGlobalXorShift128(start);
    Impl().advance(Step(1.0 / 60));
    EXPECT_FALSE(State().random_seeded);  // a still view draws nothing

    // The fake field draws one number per view when shaken, so this step has to seed the scene's
    // state first and the next one moves it on.
    Env().shake = 0.5f;
    Impl().advance(Step(1.0 / 60));
    EXPECT_TRUE(State().random_seeded);
    const RandomState128 own = State().random;
    Impl().advance(Step(1.0 / 60));
    EXPECT_NE(State().random, own);  // the scene's own state moved on
    // The global generator is untouched even by the seeding, so a shaken camera cannot change
    // random results elsewhere.
    EXPECT_EQ(GetGlobalXorShift128(), start);
    EXPECT_EQ(field_.views, 3);
}

TEST_F(Scene, TwoScenesSeededAlikeShakeAlike) {
    const RandomState128 seed{9u, 8u, 7u, 6u};
    State().seed_random(seed);
    Env().shake = 0.5f;
    Impl().advance(Step(1.0 / 60));
    Impl().advance(Step(1.0 / 60));
    const RandomState128 after = State().random;

    has_3d_t other;
    other.implement().scene().seed_random(seed);
    other.implement().scene().current.shake = 0.5f;
    other.implement().advance(Step(1.0 / 60));
    other.implement().advance(Step(1.0 / 60));
    EXPECT_EQ(other.implement().scene().random, after);
    // Rules out an empty success: if neither scene had drawn a number, both would still hold the
    // seed and compare equal.
    EXPECT_NE(after, seed);
}

TEST_F(Scene, CameraApplicationSetsProjectionWorldAndDefaultViewport) {
    // The target is set to the same values below, so the projection has nothing to glide toward
    // and reaches the device unchanged.
    Env().projection = tavrin::graphic::raw_perspective_t{0.7f, 1.5f, 2.0f, 900.0f};
    *Impl().writable_projection() = Env().projection;
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 5.0f, 0.0f, 0.0f);
    // Puts a translation of 5 into the world matrix, so that the zero in _41 afterwards proves the
    // advance reset it.
    D3D_SetTransform(D3DTS_WORLD, &moved);
    Impl().advance(Step(1.0 / 60));
    EXPECT_EQ(g_D3DApplication->projection_fov, 0.7f);
    EXPECT_EQ(g_D3DApplication->projection_far, 900.0f);
    EXPECT_EQ(g_D3DApplication->world._41, 0.0f);
    EXPECT_EQ(g_D3DApplication->viewport.Width, 1280u);
}

TEST_F(Scene, AFrozenStepMovesTheCameraByTheFrameTime) {
    Env().camera = raw_camera_t{0, 0, 0, 0, 0, 10};
    scene_->set_camera_point_uniform(30.0f, D3DXVECTOR3(31, 0, 0));
    // The step time is 0 here, so a camera running on it would stay at 0. The expected 31/31 = 1
    // comes from the frame time.
    Impl().advance(Step(1.0 / 60, true));
    EXPECT_NEAR(Env().camera.target_x, 1.0f, 1e-5f);
}

TEST_F(Scene, WithoutAFreezeTokenModelsAndAllEffectsAdvance) {
    // The pass clock is shared by all models and keeps its value between tests, so only the
    // difference is checked.
    const double clock = CModel::Pass().clock;
    Impl().advance(Step(0.25));
    EXPECT_DOUBLE_EQ(CModel::Pass().clock, clock + 0.25);
    ASSERT_EQ(effects_.updates.size(), 1u);
    EXPECT_EQ(effects_.updates[0].seconds, 0.25);
    // A mask of -1 has all its bits set and leaves no effect group out.
    EXPECT_EQ(effects_.updates[0].mask, -1);
    EXPECT_FALSE(effects_.updates[0].in_scene);
    EXPECT_EQ(effects_.refreshes, 1);
    EXPECT_EQ(effects_.light_applies, 1);
    EXPECT_EQ(effects_.frame_ends, 1);
}

TEST_F(Scene, AFreezeTokenStopsTheModelsAndMasksTheEffectsWithGroupTwo) {
    // The scene does not own the token. Resetting it further down ends the freeze, and the model
    // clock runs again.
    auto token = std::make_shared<std::int32_t>(0);
    Impl().freeze_token = token;
    // A value that the scene does not use itself, so finding 77 afterwards shows that the earlier
    // mask was put back and not merely reset to -1.
    effects_.set_update_mask(77);
    const double clock = CModel::Pass().clock;
    Impl().advance(Step(0.25));
    EXPECT_DOUBLE_EQ(CModel::Pass().clock, clock);
    ASSERT_EQ(effects_.updates.size(), 1u);
    EXPECT_EQ(effects_.updates[0].mask, 2);
    EXPECT_TRUE(effects_.updates[0].in_scene);
    EXPECT_EQ(effects_.update_mask(), 77);
    EXPECT_FALSE(effects_.in_3d_scene());
    EXPECT_EQ(effects_.frame_ends, 1);
    token.reset();
    Impl().advance(Step(0.25));
    EXPECT_DOUBLE_EQ(CModel::Pass().clock, clock + 0.25);
}

TEST_F(Scene, AScriptAtopTheModeMasksTheEffectsAndTheMaskIsRestored) {
    core_testing::stand_in_t body("Battle");
    auto core = MakeCore(5.0, scene_.get());
    core->activate();
    core->step(&body, false, 0.1);
    ASSERT_FALSE(effects_.updates.empty());
    EXPECT_EQ(effects_.updates.back().mask, -1);  // the mode itself is on top

    core_testing::stand_in_t script("Script");
    // Emptied so that the loop below sees only the updates made while the script is on top.
    effects_.updates.clear();
    core->step(&body, false, 0.1);
    ASSERT_FALSE(effects_.updates.empty());
    for (const auto& u : effects_.updates) {
        EXPECT_EQ(u.mask, 0x7FFFFFFF);
        EXPECT_TRUE(u.in_scene);
    }
    EXPECT_EQ(effects_.update_mask(), -1);
    EXPECT_FALSE(effects_.in_3d_scene());

    // Another name on top: no mask.
    core_testing::stand_in_t menu("SystemMenu");
    // The script still lies on the stack under the menu, so the mask depends on the topmost
    // process and not on whether a script is present.
    effects_.updates.clear();
    core->step(&body, false, 0.1);
    for (const auto& u : effects_.updates)
        EXPECT_EQ(u.mask, -1);
}

TEST_F(Scene, AttachingJoinsTheCoreOnceAndRegistersTheDebugLines) {
    auto core = MakeCore(5.0, scene_.get());
    // Counted after the core is made, since it may come with nodes of its own; the checks look
    // only for the one that the scene adds. The second activation must not add it again.
    const std::uint32_t advancers = core->advancers().size();
    const std::uint32_t inputters = core->inputters().size();
    core->activate();
    core->activate();
    EXPECT_EQ(Impl().core(), core.get());
    EXPECT_EQ(core->advancers().size(), advancers + 1);
    EXPECT_EQ(core->inputters().size(), inputters + 1);
    // The scene inherits priority() from both node types, so the qualified names choose one. The
    // values lie one below the largest and one above the smallest 32-bit integer, leaving a single
    // place beyond each.
    EXPECT_EQ(Impl().tavrin::advancer::node_t::priority(), static_cast<std::int32_t>(0x7FFFFFFE));
    EXPECT_EQ(Impl().tavrin::inputter::node_t::priority(), static_cast<std::int32_t>(0x80000001u));
}

TEST_F(Scene, TheDebugLinesShowCameraAndProjection) {
    // With a yaw of a quarter turn the eye lies 10 along negative x from the look-at point: 1 - 10
    // = -9, with y and z unchanged. The yaw is printed in degrees, hence 90.000.
    Env().camera = raw_camera_t{1, 2, 3, static_cast<float>(std::numbers::pi / 2), 0.0f, 10.0f};
    Env().projection = tavrin::graphic::raw_perspective_t{0.5f, 1.5f, 1.0f, 2000.0f};
    const std::u16string at = Impl().text(0);
    EXPECT_EQ(at.rfind(u"At(1.000000,2.000000,3.000000)  Axis:90.000", 0), 0u);
    // Stops at "3.0" because the cosine of a float quarter turn is not quite zero and may alter
    // the last digits of z.
    EXPECT_NE(at.find(u" Angle:0.000000 Dis:10.000000  Orth(-9.000000,2.000000,3.0"),
              std::u16string::npos)
        << std::string(at.begin(), at.end());
    EXPECT_EQ(std::u16string(Impl().text(1)),
              u"Fov:0.500000 Aspect:1.500000 Near:1.000000 Far:2000.000000");
    // A null text marks the end of the lines, after the two that the scene has.
    EXPECT_EQ(Impl().text(2), nullptr);
}

// --- Lights and effects --------------------------------------------------------------

TEST_F(Scene, SetLightRefusesIndicesOutsideTheEightSlots) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = 42.0f;
    // The last value is the smallest 32-bit integer, written as a difference because 2147483648
    // alone does not fit an int. It catches a range check that negates the index.
    for (std::int32_t bad : {-1, 8, -2147483647 - 1})
        EXPECT_FALSE(Impl().set_light(bad, light)) << bad;
    EXPECT_TRUE(Impl().set_light(7, light));
    EXPECT_EQ(Env().lights[7].Range, 42.0f);
    // Setting a light fills the slot without switching it on, so find_free_light still counts slot
    // 7 as free.
    EXPECT_EQ(Env().light_switches[7], 0);
}

TEST_F(Scene, FindFreeLightGivesTheFirstDisabledSlotOrMinusOne) {
    EXPECT_EQ(Impl().find_free_light(), 0);
    for (int i = 0; i < 3; ++i)
        Env().light_switches[i] = 1;
    EXPECT_EQ(Impl().find_free_light(), 3);
    for (std::int32_t& on : Env().light_switches)
        on = 1;
    EXPECT_EQ(Impl().find_free_light(), -1);
    // The -1 for "no free slot" can be passed straight on: set_light refuses it like any other
    // index outside 0 to 7.
    EXPECT_FALSE(Impl().set_light(Impl().find_free_light(), D3DLIGHT9{}));
}

TEST_F(Scene, UpdateEffectsForwardsTheTime) {
    Impl().UpdateEffects(0.125);
    ASSERT_EQ(effects_.updates.size(), 1u);
    EXPECT_EQ(effects_.updates[0].seconds, 0.125);
}

// --- The render pass ----------------------------------------------------------------

TEST_F(Scene, WithoutAFieldLayerZeroDrawsWithoutDepthWritesThenLayersEffectsAndBands) {
    auto probe = AddProbe();
    Render();
    // With no field loaded the scene walks layers 0 to 7 itself, and the effect layers and the two
    // bands fall in fixed places between them. Layer 3 comes before layer 4 here, unlike in a pass
    // driven by the field's stages.
    EXPECT_EQ(log_, (std::vector<std::string>{"before", "L0", "L1:p1", "E0", "B0", "L2:p5", "L3:p3",
                                              "E6", "L4:p1", "E2", "L5:p2", "E5", "L6:p1", "L7:p1",
                                              "B1", "E8"}));
    EXPECT_EQ(probe->layer0_states[0], 0u);                // ZWRITEENABLE
    EXPECT_EQ(probe->layer0_states[1], D3DCMP_LESSEQUAL);  // ZFUNC
    EXPECT_EQ(probe->layer0_states[2], 1u);                // ZENABLE
    EXPECT_EQ(probe->layer0_states[3], 0u);                // ALPHATESTENABLE
    // Preset 1 is in force for layer 1 while alpha blending is off, so the preset number alone
    // does not tell whether a layer blends.
    EXPECT_EQ(probe->layer1_alpha_blend, 0u);
    EXPECT_EQ(probe->prepares, 1);
    EXPECT_EQ(probe->prepared_view, &tavrin::graphic::view_snapshot().current());
    for (const auto& c : probe->contexts) {
        // The stamp is the same in all contexts of one pass, so a node can tell a further layer of
        // this pass from the start of the next.
        EXPECT_EQ(c.stamp, Impl().stamp());
        EXPECT_EQ(c.view, &tavrin::graphic::view_snapshot().current());
        EXPECT_FALSE(c.flag);
    }
    // Effects draw inside the 3D scene; the flag is put back afterwards.
    for (bool in_scene : effects_.draw_flags)
        EXPECT_TRUE(in_scene);
    EXPECT_FALSE(effects_.in_3d_scene());
    EXPECT_EQ(effects_.frame_ends, 1);
    EXPECT_EQ(field_.applies, 1);
}

TEST_F(Scene, TheRenderPassPutsTheDeviceStatesBack) {
    gfx::Device* d = g_D3DApplication->device;
    // Covers the states that the layers and their presets change. One that the pass starts to
    // touch has to be added here, or its leaking would go unseen.
    const D3DRENDERSTATETYPE states[] = {D3DRS_ZWRITEENABLE, D3DRS_ZFUNC,    D3DRS_ALPHABLENDENABLE,
                                         D3DRS_FOGENABLE,    D3DRS_LIGHTING, D3DRS_SRCBLEND,
                                         D3DRS_BLENDOP,      D3DRS_ZENABLE};
    std::vector<std::uint32_t> before;
    for (auto s : states) {
        std::uint32_t v = 0;
        d->GetRenderState(s, &v);
        before.push_back(v);
    }
    std::uint32_t mip_before = 0;
    d->GetSamplerState(1, D3DSAMP_MIPFILTER, &mip_before);
    auto probe = AddProbe();
    Render();
    std::vector<std::uint32_t> after;
    for (auto s : states) {
        std::uint32_t v = 0;
        d->GetRenderState(s, &v);
        after.push_back(v);
    }
    EXPECT_EQ(after, before);
    std::uint32_t mip_after = 0;
    d->GetSamplerState(1, D3DSAMP_MIPFILTER, &mip_after);
    EXPECT_EQ(mip_after, mip_before);
}

TEST_F(Scene, TheFogFlagIsFogEnableAsThePassFoundIt) {
    auto probe = AddProbe();
    g_D3DApplication->device->SetRenderState(D3DRS_FOGENABLE, 1u);
    Render();
    EXPECT_TRUE(Impl().fog());
    ASSERT_FALSE(probe->contexts.empty());
    EXPECT_TRUE(probe->contexts[0].fog);
    g_D3DApplication->device->SetRenderState(D3DRS_FOGENABLE, 0u);
    // Without this, contexts[0] would still be the first pass's layer 0 with fog on.
    probe->contexts.clear();
    Render();
    EXPECT_FALSE(probe->contexts[0].fog);
}

TEST_F(Scene, EmptyCallablesAreSkipped) {
    auto probe = AddProbe();
    scene_->render({}, {});
    EXPECT_EQ(Impl().stamp(), 1);
    // Eight contexts are layers 0 to 7: leaving out both callables takes no layer away.
    EXPECT_EQ(probe->contexts.size(), 8u);
}

TEST_F(Scene, TheFieldsStagesDrawTheLayersInTheirOrder) {
    ASSERT_TRUE(Load());
    auto probe = AddProbe();
    field_.stage_log = true;
    Render();
    // Stage 1 brings layer 1, effect 0 and band 0; 6 brings layer 2; 9 layer 4; 13 layer 5; 14
    // layer 3; and 15 layers 6 and 7. Stage 9 with a non-zero argument draws nothing, and layer 0
    // does not occur. Each "S" entry is written before the scene's callback runs.
    EXPECT_EQ(log_, (std::vector<std::string>{"before", "S1",  "L1:p1", "E0",    "B0",    "S2",
                                              "S5",     "S6",  "L2:p5", "S9",    "L4:p1", "E2",
                                              "S9+",    "S13", "L5:p2", "E5",    "S14",   "L3:p3",
                                              "E6",     "S15", "L6:p1", "L7:p1", "B1",    "E8"}));
    EXPECT_EQ(field_.last_rectangle.right, 1280);
    EXPECT_EQ(field_.last_rectangle.bottom, 720);
    for (bool in_scene : effects_.draw_flags)
        EXPECT_TRUE(in_scene);
}

TEST_F(Scene, StageFiveIsTheShadowStageWhenTheSceneSaysSo) {
    ASSERT_TRUE(Load());
    Impl().shadow_stage = 5;
    auto probe = AddProbe();
    field_.stage_log = true;
    // With the stages cut to 1 and 5 no later layer is called for. Band 1 and effect 8 still
    // appear, so they belong to the end of the pass and not to a stage.
    field_.stages = {{1, 0}, {5, 0}};
    Render();
    EXPECT_EQ(log_,
              (std::vector<std::string>{"before", "S1", "S5", "L1:p1", "E0", "B0", "B1", "E8"}));
}

// A shadow batch noting the contexts it is drawn with.
class shadow_probe_t : public tavrin::core::SHADOW::shadow_t {
public:
    // Copies the context, so the stamps of both passes can be compared after rendering.
    void render(const tavrin::render::context_t& context) override { contexts.push_back(context); }
    std::vector<tavrin::render::context_t> contexts;
};

TEST_F(Scene, TheShadowStageDrawsTheShadowsWithLayerZeroAndThePassStamp) {
    ASSERT_TRUE(Load());
    auto shadow = std::make_shared<shadow_probe_t>();
    // The shared pointer is a temporary, so this entry has already expired when it joins the list.
    // The pass has to skip it and drop it, which leaves a size of 1.
    std::weak_ptr<shadow_probe_t> gone = std::make_shared<shadow_probe_t>();
    Impl().shadows().push_back(gone);
    Impl().shadows().push_back(shadow);
    Render();
    Render();
    ASSERT_EQ(shadow->contexts.size(), 2u);
    EXPECT_EQ(shadow->contexts[0].layer, 0);
    EXPECT_EQ(shadow->contexts[0].stamp, 1);
    EXPECT_EQ(shadow->contexts[1].stamp, 2);
    EXPECT_EQ(Impl().shadows().size(), 1u);
}

TEST_F(Scene, RenderedFunctionsRunNewestFirstAfterTheNextPass) {
    std::vector<std::string> ran;
    scene_->add_rendered_function([&] { ran.push_back("A"); });
    scene_->add_rendered_function({});  // skipped
    scene_->add_rendered_function([&] { ran.push_back("B"); });
    EXPECT_TRUE(ran.empty());
    scene_->render({}, {});
    // The newest runs first and the empty one is passed over. The second render finds the list
    // empty, so the count stays at 2: each function runs once.
    EXPECT_EQ(ran, (std::vector<std::string>{"B", "A"}));
    scene_->render({}, {});
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(Scene, PendingRenderedFunctionsRunWhenTheSceneGoes) {
    std::vector<int> ran;
    for (int i = 0; i < 10000; ++i)
        scene_->add_rendered_function([&ran, i] { ran.push_back(i); });
    // No pass has run, so all the functions are still pending and the scene's destruction has to
    // call them, in the same newest-first order from 9999 down to 0.
    scene_.reset();
    ASSERT_EQ(ran.size(), 10000u);
    EXPECT_EQ(ran.front(), 9999);
    EXPECT_EQ(ran.back(), 0);
}

TEST_F(Scene, TheViewSnapshotVersionStaysWithoutAChange) {
    scene_->render({}, {});
    const std::int32_t version = tavrin::graphic::view_snapshot().version();
    scene_->render({}, {});
    EXPECT_EQ(tavrin::graphic::view_snapshot().version(), version);
    scene_->set_camera_point(D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(1, 1, 1));
    // set_camera_point changes only the target. The advance moves the camera there, and the next
    // render finds a different view and raises the version once.
    Impl().advance(Step(1.0 / 60));
    scene_->render({}, {});
    EXPECT_EQ(tavrin::graphic::view_snapshot().version(), version + 1);
    EXPECT_FLOAT_EQ(tavrin::graphic::view_snapshot().current().at.x, 5.0f);
}

// --- Inverted textures -----------------------------------------------------------------

TEST_F(Scene, TexturesInvertOnStagesOneToThreeAndEightToElevenOnly) {
    using invert_t = std::optional<tavrin::graphic::auto_invert_texture01_t>;
    // The token holds an optional that the hook fills on inverting stages and empties on the
    // others, so having a value means that inversion is in force.
    auto token = std::make_shared<invert_t>();
    Impl().invert_token = token;
    // Going through the stages in order also checks the changes: the value must be gone again at 4
    // and at 12, and be back at 8.
    for (std::int32_t stage = 0; stage <= 15; ++stage) {
        Impl().invert_hook(stage);
        const bool expected = (stage >= 1 && stage <= 3) || (stage >= 8 && stage <= 11);
        EXPECT_EQ(token->has_value(), expected) << stage;
    }
    Impl().invert_hook(2);
    ASSERT_TRUE(token->has_value());
    // The inversion is in force when its last owner goes. Its end has to restore the device, which
    // the check for a colour operation other than SUBTRACT on stage 0 confirms.
    token.reset();
    Impl().invert_hook(2);  // the token is gone: nothing to engage
    std::uint32_t op = 0;
    g_D3DApplication->device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_NE(op, static_cast<std::uint32_t>(D3DTOP_SUBTRACT));
}

// --- Loading a field -----------------------------------------------------------------

TEST_F(Scene, AFourToThreeScreenWidensTheFieldOfView) {
    Shell.ContentAspect = 4.0 / 3.0;
    ASSERT_TRUE(
        Load([](SFieldEnvironment& e) { e.projection.fov = std::numbers::pi_v<float> / 4; }));
    // 45 degrees times 1.2937 gives about 58.2 degrees, the figure that the next check repeats in
    // degrees.
    EXPECT_NEAR(Env().projection.fov, std::numbers::pi / 4 * 1.2937, 1e-4);
    EXPECT_NEAR(Env().projection.fov * 180.0 / std::numbers::pi, 58.2, 0.05);
    // The target takes the widened angle too; otherwise the next advance would move the projection
    // back toward the narrow one.
    EXPECT_EQ(State().target_projection->fov, Env().projection.fov);

    Shell.ContentAspect = 16.0 / 9.0;
    ASSERT_TRUE(
        Load([](SFieldEnvironment& e) { e.projection.fov = std::numbers::pi_v<float> / 4; }));
    EXPECT_EQ(Env().projection.fov, std::numbers::pi_v<float> / 4);
}

TEST_F(Scene, LoadingCopiesTheLoadedEnvironmentIntoTheCurrentOneAndTheTargets) {
    ASSERT_TRUE(Load([](SFieldEnvironment& e) {
        e.camera = raw_camera_t{1, 2, 3, 0.1f, 0.2f, 30.0f};
        e.fog_end = 77.0f;
    }));
    EXPECT_EQ(Env().fog_end, 77.0f);
    // With the target equal to the loaded camera, the first advance after a load has no distance
    // to glide.
    EXPECT_EQ(State().target_camera->distance, 30.0f);
    EXPECT_EQ(tavrin::graphic::default_camera()->target_x, 0.0f);  // the shared default untouched
}

TEST_F(Scene, TheLoaderDecidesTheResultAndNoLoaderFails) {
    EXPECT_FALSE(Impl().load_field({}));
    EXPECT_FALSE(Impl().load_field([](const implement_t::load_t&) { return false; }));
    // A loader that returns false still leaves a new field map in place, so the result alone does
    // not tell whether a map exists.
    EXPECT_NE(Impl().field_map(), nullptr);
    EXPECT_EQ(field_.maps, 1);  // the previous maps were released
}

TEST_F(Scene, LoadingDropsEmptyModelsInOrderAndDetachesTheOldOnes) {
    std::vector<CModel*> made;
    ASSERT_TRUE(Impl().load_field([&](const implement_t::load_t& load) {
        for (int i = 0; i < 3; ++i) {
            // The plain pointer is kept only to compare identities. adopt takes over the reference
            // that the model was created with, so the load owns it.
            made.push_back(new CModel());
            load.models.push_back(Ref<CModel>::adopt(made.back()));
            load.models.push_back(Ref<CModel>());
        }
        return true;
    }));
    // Six entries went in, each model followed by an empty one; three remain in their original
    // order.
    ASSERT_EQ(Impl().models().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Impl().models()[i].get(), made[i]);
    // The layer orders must not stay frozen once a load is over.
    EXPECT_FALSE(CModel::LayerOrdersFrozen());
    ASSERT_TRUE(Load());
    EXPECT_EQ(field_.detached, 3);
    EXPECT_TRUE(Impl().models().empty());
}

TEST_F(Scene, AnAnimationThatFailsToStartIsLoggedAndLoadingGoesOn) {
    D3DObject* object = new D3DObject();
    // The controller is made with room for one animation set but none is registered, so there is
    // nothing to start and the attempt fails.
    ASSERT_EQ(D3DXAnimationController::Create(1, 1, 2, 0, &object->controller), D3D_OK);
    object->name = u"Sky";
    D3DObject* unnamed = new D3DObject();
    ASSERT_EQ(D3DXAnimationController::Create(1, 1, 2, 0, &unnamed->controller), D3D_OK);
    ASSERT_TRUE(Impl().load_field([&](const implement_t::load_t& load) {
        for (D3DObject* o : {object, unnamed}) {
            CModel* model = new CModel();
            model->object = o;
            load.models.push_back(Ref<CModel>::adopt(model));
        }
        return true;
    }));
    EXPECT_EQ(Impl().models().size(), 2u);
    // The object logs its own line first; the scene's line follows.
    std::vector<std::u16string> lines;
    for (const auto& line : LogLines()) {
        // Picks out the lines about a missing animation by their ending, so other log lines do not
        // upset the count of two.
        if (line.ends_with(u":(NULL)\""))
            lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u);
    // The object's name stands before the colon and the missing animation's after it; an object
    // without a name is shown as "(no name)".
    EXPECT_EQ(lines[0], u"D3DObject::SetAnimation: D3DERR_INVALIDCALL \"Sky:(NULL)\"");
    EXPECT_EQ(lines[1], u"D3DObject::SetAnimation: D3DERR_INVALIDCALL \"(no name):(NULL)\"");
}

TEST_F(Scene, BackupKeepsEachObjectOnceByName) {
    D3DObject* sky = new D3DObject();
    sky->name = u"Sky";
    ASSERT_TRUE(Impl().load_field([&](const implement_t::load_t& load) {
        for (int i = 0; i < 2; ++i) {
            CModel* model = new CModel();
            model->object = sky;
            // Two models share one object and each gives up a reference when it goes, so each
            // needs one of its own.
            sky->AddRef();
            load.models.push_back(Ref<CModel>::adopt(model));
        }
        return true;
    }));
    sky->Release();  // the models hold it now
    const std::int32_t count = sky->reference_count;
    // Type-erased pointers let the caller hold the objects without knowing their type. Clearing
    // the list gives the references back, as the last check shows.
    std::vector<std::shared_ptr<void>> keep;
    Impl().backup_models(keep);
    ASSERT_EQ(keep.size(), 1u);
    // Two models name the same object, but the backup takes one reference only.
    EXPECT_EQ(sky->reference_count, count + 1);
    keep.clear();
    EXPECT_EQ(sky->reference_count, count);
}

TEST_F(Scene, TheLastSceneToLoadGetsTheStagesAndADestroyedSceneLetsGo) {
    ASSERT_TRUE(Load());
    auto second = std::make_unique<has_3d_t>();
    ASSERT_TRUE(second->implement().load_field([](const implement_t::load_t&) { return true; }));
    // Loading puts the scene's own address into the field's stage callback, and the latest load
    // wins.
    EXPECT_EQ(field_.stage.user, &second->implement());
    // The first scene goes: the pair still names the second one.
    scene_.reset();
    EXPECT_EQ(field_.stage.user, &second->implement());
    second.reset();
    // A scene clears the callback only when it is the one named there. Clearing it regardless
    // would have cut off the second scene when the first was destroyed.
    EXPECT_EQ(field_.stage.function, nullptr);
    EXPECT_EQ(field_.stage.user, nullptr);
}

TEST_F(Scene, DestroyingTheSceneDetachesItsModelsAndClearsTheEffects) {
    ASSERT_TRUE(Impl().load_field([&](const implement_t::load_t& load) {
        load.models.push_back(Ref<CModel>::adopt(new CModel()));
        return true;
    }));
    // Other models may be alive, so the check is for one fewer and not for none.
    const std::size_t instances = CModel::Instances().size();
    scene_.reset();
    EXPECT_EQ(field_.detached, 1);
    EXPECT_EQ(effects_.clears, 1);
    EXPECT_EQ(CModel::Instances().size(), instances - 1);
    // The fake counts its living maps, so 0 shows that the scene held the last reference to its
    // map.
    EXPECT_EQ(field_.maps, 0);
}

// --- Without the ports -------------------------------------------------------------

TEST_F(Scene, MissingPortsAreLoggedOnceAndTheirCallsSkipped) {
    InstallPort<tavrin::core::field_port_t>(nullptr);
    InstallPort<tavrin::effect::runtime_port_t>(nullptr);
    has_3d_t bare;
    auto probe = std::make_shared<probe_t>(&log_);
    bare.implement().render_container().push_back(probe);
    bare.render({}, {});
    bare.render({}, {});
    bare.implement().advance(Step(0.1));
    EXPECT_FALSE(bare.implement().load_field([](const implement_t::load_t&) { return true; }));
    // Two passes of eight layers: the nodes are drawn even when neither port is there.
    EXPECT_EQ(probe->contexts.size(), 16u);
    const auto lines = LogLines();
    // Two renders, an advance and a load each meet a missing port, yet each port is reported once.
    // The order of the lines shows that the effect runtime is asked for first.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"error: has_3d_t: the effect runtime is not installed");
    EXPECT_EQ(lines[1], u"error: has_3d_t: the field is not installed");
}

}  // namespace

}  // namespace core_scene_test
