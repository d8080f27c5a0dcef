// The scene callbacks of the program's camera port, run by the facade's
// drive: camera targets, points and eyes with their paired rates, the orbit
// and lens parameters with their restore-once flags, shakes, the look-at
// operations on the floor's grid, and the player actor's camera.

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "battle/presentation/interface/camera_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "camera_fixture.h"
#include "core/field_port.h"
#include "tlib/floor_cells.h"

namespace scene_cb_test {

using namespace camera_testing;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A power of two keeps the step exact in binary, so 48 steps add up to exactly 0.75 s and 64 to
// exactly 1 s, which the shake test relies on.
constexpr double kStep = 1.0 / 64.0;

// Each test builds a callback node, runs it for one step through Run, and compares the scene's
// target values and damping rates with what the node was given. The distinct default rates tell
// which field a fallback came from: 0.11 to 0.13 are the look-at point's, 0.15 the pitch, 0.16 the
// distance, 0.21 the fov and 0.22 the aspect.
class SceneCallbacks : public ProgramCamera {
protected:
    SceneCallbacks() {
        // The floor size is process-wide, so the old value has to be saved before the overwrite
        // and put back by the destructor, or later tests would compute world points on this 10 x
        // 10 floor.
        saved_floor_ = tavrin::stratum::floor_size;
        tavrin::stratum::floor_size = {10, 10, 100};
        // Default rates that differ from every value the tests hand in.
        *tavrin::graphic::writable_camera(Implement().scene().default_camera_rates) = {
            0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f};
        *tavrin::graphic::writable_projection(Implement().scene().default_projection_rates) = {
            0.21f, 0.22f, 0.23f, 0.24f};
    }
    ~SceneCallbacks() override { tavrin::stratum::floor_size = saved_floor_; }

    tavrin::core::has_3d_t::implement_t& Implement() { return Scene().implement(); }
    tavrin::core::scene_t& State() { return Implement().scene(); }
    implement_t* Facade() { return &w.state(); }
    // Runs `node` in the main container's drive.
    void Run(const node_ptr& node) {
        // Pushing alone has no effect; the step that follows drives the container, so the node's
        // changes are in place when Run returns.
        w.state().main_container()->push(node);
        w.world.harness.step(kStep);
    }
    D3DXVECTOR3 Rates() {
        const tavrin::graphic::raw_camera_t& r = State().current.camera_damping;
        return D3DXVECTOR3(r.target_x, r.target_y, r.target_z);
    }
    // The target record can be shared with other holders, so tests write through writable_camera
    // and not through the pointer itself.
    tavrin::graphic::raw_camera_t& Target() {
        return *tavrin::graphic::writable_camera(State().target_camera);
    }

private:
    tavrin::stratum::floor_size_t saved_floor_;
};

TEST_F(SceneCallbacks, ATargetSetsTheLookAtPointAndItsRates) {
    // The single rate is spread over all three axes. With a NaN rate, as in the second call, each
    // axis takes its own default instead.
    Run(make_camera_target_callback(Facade(), D3DXVECTOR3(1.0f, 2.0f, 3.0f), 0.5f));
    EXPECT_EQ(LookAt(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    Run(make_camera_look_callback(Facade(), D3DXVECTOR3(4.0f, 5.0f, 6.0f), kNaN));
    EXPECT_EQ(LookAt(), D3DXVECTOR3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.11f, 0.12f, 0.13f));
}

TEST_F(SceneCallbacks, ATargetWithANaNComponentChangesNothing) {
    // Known values are set first so that a partial write would show: the nodes below carry finite
    // components and rates that differ from these.
    Run(make_camera_target_callback(Facade(), D3DXVECTOR3(7.0f, 8.0f, 9.0f), 0.5f));
    // The NaN sits on different axes across the four forms, and one is enough to reject the whole
    // call, its rates included.
    for (const node_ptr& node :
         {make_camera_target_callback(Facade(), D3DXVECTOR3(1.0f, kNaN, 3.0f), 0.25f),
          make_camera_look_callback(Facade(), D3DXVECTOR3(kNaN, 2.0f, 3.0f), 0.25f),
          make_camera_point_callback(Facade(), D3DXVECTOR3(1.0f, 2.0f, kNaN),
                                     D3DXVECTOR3(1.0f, 1.0f, 1.0f)),
          make_camera_eye_callback(Facade(), D3DXVECTOR3(1.0f, kNaN, 3.0f),
                                   D3DXVECTOR3(1.0f, 1.0f, 1.0f))}) {
        Run(node);
        EXPECT_EQ(LookAt(), D3DXVECTOR3(7.0f, 8.0f, 9.0f));
        EXPECT_EQ(Rates(), D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    }
}

TEST_F(SceneCallbacks, PointRatesFillTheirNaNsFromTheDefaultRates) {
    const D3DXVECTOR3 p(1.0f, 2.0f, 3.0f);
    Run(make_camera_point_callback(Facade(), p, D3DXVECTOR3(0.5f, 0.6f, 0.7f)));
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.5f, 0.6f, 0.7f));
    Run(make_camera_point_callback(Facade(), p, D3DXVECTOR3(kNaN, kNaN, kNaN)));
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.11f, 0.12f, 0.13f));
    // The fallback works per component: x and z keep 0.5 and 0.7, and only y takes the default
    // 0.12.
    Run(make_camera_point_callback(Facade(), p, D3DXVECTOR3(0.5f, kNaN, 0.7f)));
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.5f, 0.12f, 0.7f));
    EXPECT_EQ(LookAt(), p);
}

TEST_F(SceneCallbacks, EyeRatesFillTheirNaNsFromTheDefaultEye) {
    const D3DXVECTOR3 p(1.0f, 2.0f, 3.0f);
    // The default rates are read as if they were a camera, and the eye computed from that record
    // supplies the missing components.
    const D3DXVECTOR3 eye = tavrin::graphic::camera_eye(*State().default_camera_rates);
    Run(make_camera_eye_callback(Facade(), p, D3DXVECTOR3(kNaN, 0.6f, kNaN)));
    EXPECT_EQ(Rates(), D3DXVECTOR3(eye.x, 0.6f, eye.z));
    // With no component given, the rates are the plain look-at defaults and not the computed eye,
    // unlike the mixed case above.
    Run(make_camera_eye_callback(Facade(), p, D3DXVECTOR3(kNaN, kNaN, kNaN)));
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.11f, 0.12f, 0.13f));
}

TEST_F(SceneCallbacks, ANaNDistanceAfterAValueRestoresTheBaseOnce) {
    // The loaded camera is the base that a restore returns to; 40 differs from the 25 set next, so
    // the two cannot be confused.
    State().loaded.camera.distance = 40.0f;
    // The values come first, as distance, pitch and yaw, then their rates in the same order.
    // Setting a value raises that parameter's restore flag; the NaN pitch leaves flag 1 down.
    Run(make_camera_angles_callback(Facade(), 25.0f, kNaN, kNaN, 0.5f));
    EXPECT_EQ(State().target_camera->distance, 25.0f);
    EXPECT_EQ(State().current.camera_damping.distance, 0.5f);
    EXPECT_TRUE(w.state().restore_flags[0]);
    EXPECT_FALSE(w.state().restore_flags[1]);

    // The raised flag turns this NaN into a restore: the distance returns to 40 with the default
    // rate 0.16, and the flag is cleared.
    Run(make_camera_angles_callback(Facade(), kNaN, kNaN, kNaN, kNaN));
    EXPECT_EQ(State().target_camera->distance, 40.0f);
    EXPECT_EQ(State().current.camera_damping.distance, 0.16f);
    EXPECT_FALSE(w.state().restore_flags[0]);

    // Neither 33 nor 0.9 is a base or default value, so a second restore would be noticed. With
    // the flag down, a NaN distance changes nothing and its paired rate of 0.25 is ignored too.
    Target().distance = 33.0f;
    State().current.camera_damping.distance = 0.9f;
    Run(make_camera_angles_callback(Facade(), kNaN, kNaN, kNaN, 0.25f));
    EXPECT_EQ(State().target_camera->distance, 33.0f);
    EXPECT_EQ(State().current.camera_damping.distance, 0.9f);
}

TEST_F(SceneCallbacks, EachOrbitParameterTakesItsOwnPairedRate) {
    // The NaN in the middle rate affects the pitch alone, which takes its default of 0.15 while
    // distance and yaw keep the rates given.
    Run(make_camera_angles_callback(Facade(), 20.0f, 0.5f, 1.5f, 0.3f, kNaN, 0.7f));
    const tavrin::graphic::raw_camera_t& t = *State().target_camera;
    EXPECT_EQ(t.distance, 20.0f);
    EXPECT_EQ(t.pitch, 0.5f);
    EXPECT_EQ(t.yaw, 1.5f);
    const tavrin::graphic::raw_camera_t& r = State().current.camera_damping;
    EXPECT_EQ(r.distance, 0.3f);
    EXPECT_EQ(r.pitch, 0.15f);
    EXPECT_EQ(r.yaw, 0.7f);
    // Flags 0 to 2 belong to the three orbit values; 3 and 4 stay down because they belong to the
    // fov and the aspect.
    EXPECT_EQ(w.state().restore_flags, (std::array<bool, 5>{true, true, true, false, false}));
}

TEST_F(SceneCallbacks, TheShortLensFormChangesLensZeroOnly) {
    State().loaded.projection.fov = 0.8f;
    const float aspect = State().target_projection->aspect;
    Run(make_camera_lens_callback(Facade(), 1.2f, 0.5f));
    EXPECT_EQ(State().target_projection->fov, 1.2f);
    EXPECT_EQ(State().target_projection->aspect, aspect);
    EXPECT_EQ(State().current.projection_damping.fov, 0.5f);
    EXPECT_EQ(w.state().restore_flags, (std::array<bool, 5>{false, false, false, true, false}));

    // The long form handles both lens values at once. The fov's flag is up from the call above, so
    // its NaN restores the loaded 0.8 and clears flag 3, while the new aspect raises flag 4.
    // Neither has a usable rate, so the defaults 0.21 and 0.22 apply.
    Run(make_camera_lens_callback(Facade(), kNaN, 2.0f, kNaN));
    EXPECT_EQ(State().target_projection->fov, 0.8f);
    EXPECT_EQ(State().target_projection->aspect, 2.0f);
    EXPECT_EQ(State().current.projection_damping.fov, 0.21f);
    EXPECT_EQ(State().current.projection_damping.aspect, 0.22f);
    EXPECT_EQ(w.state().restore_flags, (std::array<bool, 5>{false, false, false, false, true}));
}

TEST_F(SceneCallbacks, TheStrongerShakeLeadsAndEachDecaysOverItsOwnDuration) {
    // Both nodes are pushed before the step, so the two shakes start together and their times can
    // be compared directly.
    w.state()
        .main_container()
        ->push(make_shake_callback(Facade(), 2.0f, 4.0))
        ->push(make_shake_callback(Facade(), 5.0f, 1.0));
    w.world.harness.step(kStep);
    ASSERT_EQ(State().shakes.size(), 2u);
    // The step that adds a shake already counts towards its decay: 5 x 63/64 is about 4.92, well
    // above the weaker shake's 1.99.
    EXPECT_FLOAT_EQ(State().current.shake, 5.0f * (1.0f - 1.0f / 64.0f));
    // At 0.75 s: 5 x 0.25 = 1.25 against 2 x 0.8125 = 1.625.
    w.world.harness.steps(47, kStep);
    EXPECT_FLOAT_EQ(State().current.shake, 1.625f);
    // At 1 s the strong one has ended.
    w.world.harness.steps(16, kStep);
    EXPECT_EQ(State().shakes.size(), 1u);
    // After 64 steps the weaker shake has used 1 of its 4 seconds: 2 x 0.75 = 1.5.
    EXPECT_FLOAT_EQ(State().current.shake, 1.5f);
    // 64 + 192 = 256 steps make 4 s, the full length of the longer shake.
    w.world.harness.steps(192, kStep);
    EXPECT_TRUE(State().shakes.empty());
    EXPECT_EQ(State().current.shake, 0.0f);
}

TEST_F(SceneCallbacks, LookingAtACellAimsAtItsWorldPoint) {
    // x: (2 - 5) x 5; z: ((9 - 3) - 5) x 5.
    Run(w.world.harness.facade().look_at_cell(99, grid_cell_t{2, 3}, kNaN, 0.5f));
    // The NaN height becomes a y of 0 and does not reject the call, unlike an unset cell
    // coordinate.
    EXPECT_EQ(LookAt(), D3DXVECTOR3(-15.0f, 0.0f, 5.0f));
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    Run(w.world.harness.facade().look_at_position(0, floor_point_t{2.5f, 3.0f}, 1.5f));
    // x is (2.5 - 5) x 5 = -12.5, and the given height is used as y. No rate is passed, so the
    // defaults apply.
    EXPECT_EQ(LookAt(), D3DXVECTOR3(-12.5f, 1.5f, 5.0f));
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.11f, 0.12f, 0.13f));
    // The centre of the 2 x 2 rectangle at (4, 4) is (4.5, 4.5).
    Run(w.world.harness.facade().look_at_rect(0, grid_rect_t{4, 4, 6, 6}, kNaN));
    // The right and bottom edges, 6, are exclusive, so the rectangle covers cells 4 and 5. x is
    // (4.5 - 5) x 5 and z is ((9 - 4.5) - 5) x 5, both -2.5.
    EXPECT_EQ(LookAt(), D3DXVECTOR3(-2.5f, 0.0f, -2.5f));
}

TEST_F(SceneCallbacks, LookingAtACellWithAnUnsetCoordinateDoesNothing) {
    Run(make_camera_target_callback(Facade(), D3DXVECTOR3(7.0f, 8.0f, 9.0f), 0.5f));
    // The other coordinate, the height and the rate are all usable here, yet one unset coordinate
    // must keep every one of them from being applied.
    Run(w.world.harness.facade().look_at_cell(0, grid_cell_t{kUnsetCoordinate, 3}, 1.0f, 0.25f));
    EXPECT_EQ(LookAt(), D3DXVECTOR3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.5f, 0.5f, 0.5f));
}

TEST_F(SceneCallbacks, TheSnapPutsTheCameraOnThePlayerActorWhenNothingIsFollowed) {
    const auto actor = w.Add(1, 1);
    actor->set_position(D3DXVECTOR3(20.0f, 1.0f, -5.0f));
    // No actor was added for 2, so the player actor stays empty.
    Run(Camera().set_player_actor(2));
    EXPECT_TRUE(w.state().player_actor.expired());
    Run(Camera().set_player_actor(1));
    EXPECT_EQ(w.state().player_actor.lock(), actor);
    Run(make_snap_camera_callback(Facade()));
    EXPECT_EQ(LookAt(), D3DXVECTOR3(20.0f, 1.0f, -5.0f));
    // Zero rates set a snap apart from a look-at without a rate, which would leave the defaults
    // 0.11 to 0.13 here.
    EXPECT_EQ(Rates(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST_F(SceneCallbacks, TheSnapRunsTheFollowWhileOneIsOnAndTheResetEndsIt) {
    const auto player = w.Add(1, 1);
    const auto other = w.Add(2, 1);
    // The two actors stand on opposite sides of the origin, so the sign of x tells which one the
    // camera chose.
    player->set_position(D3DXVECTOR3(20.0f, 0.0f, 0.0f));
    other->set_position(D3DXVECTOR3(-10.0f, 0.0f, 0.0f));
    Run(Camera().set_player_actor(1));
    Run(make_follow_callback(Facade(), 2));
    other->set_position(D3DXVECTOR3(-20.0f, 0.0f, 0.0f));
    Run(make_snap_camera_callback(Facade()));
    EXPECT_EQ(LookAt(), D3DXVECTOR3(-20.0f, 0.0f, 0.0f));
    // The reset clears the follow target but keeps the player actor, so the next snap falls back
    // to the player at x = 20.
    Run(make_reset_callback(Facade()));
    EXPECT_TRUE(w.state().follow_target.expired());
    Run(make_snap_camera_callback(Facade()));
    EXPECT_EQ(LookAt(), D3DXVECTOR3(20.0f, 0.0f, 0.0f));
}

TEST_F(SceneCallbacks, ARestoredBattlesCameraStandsOnItsPlayerAtOnce) {
    // A move is put in place beforehand so that the test can see place_camera discard it.
    State().camera_move = std::make_unique<tavrin::core::camera_move_t>();
    w.world.harness.facade().place_camera(grid_cell_t{2, 3});
    EXPECT_EQ(LookAt(), D3DXVECTOR3(-15.0f, 0.0f, 5.0f));
    // No step runs after place_camera, so the shown camera must have been set directly along with
    // the target, with no glide between them.
    const tavrin::graphic::raw_camera_t& shown = State().current.camera;
    EXPECT_EQ(D3DXVECTOR3(shown.target_x, shown.target_y, shown.target_z),
              D3DXVECTOR3(-15.0f, 0.0f, 5.0f));
    EXPECT_EQ(State().camera_move, nullptr);
    // An unset cell would put NaN into the camera: nothing changes.
    w.world.harness.facade().place_camera(grid_cell_t{});
    EXPECT_EQ(LookAt(), D3DXVECTOR3(-15.0f, 0.0f, 5.0f));
}

}  // namespace scene_cb_test
