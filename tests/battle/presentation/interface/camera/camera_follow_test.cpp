// The camera that follows a battle actor: the look-ahead of a moving actor,
// the blockers that hold the camera, how the distance decides the glide, the
// camera standing on its target, a target not placed yet, the screen offset
// of the target, and which cells are on screen.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/actor/actor_world.h"
#include "battle/presentation/interface/camera/camera_follow.h"
#include "core/core.h"
#include "core/field_port.h"
#include "core/scene.h"
#include "device/texture/graphic_scene.h"
#include "device/texture/view_snapshot.h"
#include "tlib/floor_cells.h"

namespace camera_follow_test {

using namespace actor_testing;
using tavrin::graphic::raw_camera_t;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A view whose matrices are the identity over the 1280 x 720 screen.
tavrin::graphic::view_t IdentityView() {
    tavrin::graphic::view_t view;
    view.viewport = D3DVIEWPORT9{0, 0, 1280, 720, 0.0f, 1.0f};
    D3DXMatrixIdentity(&view.view);
    D3DXMatrixIdentity(&view.projection);
    D3DXMatrixIdentity(&view.identity);
    D3DXMatrixIdentity(&view.view_projection);
    return view;
}

// Unit 1's real actor (a sprite row) on the kit's presentation state, with
// the camera looking at the origin with look-at rates (2, 4, 6) and default
// rates (7, 8, 9).
class CameraFollow : public ::testing::Test {
protected:
    CameraFollow() {
        world.Rows({{.id = 10, .kind = 'S', .number = 7}});
        actor = world.Make(ActorWorld::Init(10));
        raw_camera_t& defaults = *Record().default_camera_rates;
        defaults.target_x = 7.0f;
        defaults.target_y = 8.0f;
        defaults.target_z = 9.0f;
        Scene().set_camera_point(D3DXVECTOR3(0.0f, 0.0f, 0.0f), kRates);
    }

    tavrin::core::has_3d_t& Scene() { return *world.harness.core().scene(); }
    tavrin::core::scene_t& Record() { return Scene().implement().scene(); }
    D3DXVECTOR3 LookAt() {
        const raw_camera_t& c = *Record().target_camera;
        return D3DXVECTOR3(c.target_x, c.target_y, c.target_z);
    }
    D3DXVECTOR3 Rates() {
        const raw_camera_t& r = Record().current.camera_damping;
        return D3DXVECTOR3(r.target_x, r.target_y, r.target_z);
    }
    implement_t& State() { return world.harness.state(); }
    // A follow target far from the camera: the follow state is -1.
    void FollowFromAfar() {
        actor->set_position(D3DXVECTOR3(100.0f, 0.0f, 0.0f));
        follow.follow_actor(1);
        ASSERT_EQ(follow.follow_state(), -1);
    }

    static constexpr D3DXVECTOR3 kRates{2.0f, 4.0f, 6.0f};
    ActorWorld world;
    std::shared_ptr<battle_actor_t> actor;
    tavrin::graphic::view_t view = IdentityView();
    camera_follow_t follow{State(), Scene(),
                           [this](unit_t unit) { return unit == 1 ? actor : nullptr; }, view};
};

TEST_F(CameraFollow, AimsAheadOfAMovingActorAndBackOnItWhenItStops) {
    actor->set_position(D3DXVECTOR3(10.0f, 0.0f, 0.0f));
    follow.follow_actor(1);
    EXPECT_EQ(follow.follow_state(), -1);
    EXPECT_TRUE(follow.is_following());
    auto token = std::make_shared<int>(0);
    actor->move_tokens.push_back(token);

    // Not moved since it was last seen: no lead yet.
    follow.update_follow();
    EXPECT_FALSE(follow.leading());
    EXPECT_EQ(LookAt(), D3DXVECTOR3(10.0f, 0.0f, 0.0f));

    // Running along +x: the camera aims 2.5 ahead.
    actor->set_position(D3DXVECTOR3(12.0f, 0.0f, 0.0f));
    follow.update_follow();
    EXPECT_TRUE(follow.leading());
    ExpectNear(follow.lead(), D3DXVECTOR3(2.5f, 0.0f, 0.0f));
    ExpectNear(LookAt(), D3DXVECTOR3(14.5f, 0.0f, 0.0f));

    // Turning to run along -z (grid south): the lead turns with it.
    actor->set_position(D3DXVECTOR3(12.0f, 0.0f, -3.0f));
    follow.update_follow();
    ExpectNear(follow.lead(), D3DXVECTOR3(0.0f, 0.0f, -2.5f));
    ExpectNear(LookAt(), D3DXVECTOR3(12.0f, 0.0f, -5.5f));
    EXPECT_EQ(follow.last_seen(), D3DXVECTOR3(12.0f, 0.0f, -3.0f));

    // Standing still with the token still held: the lead stays.
    follow.update_follow();
    ExpectNear(LookAt(), D3DXVECTOR3(12.0f, 0.0f, -5.5f));

    // The move ends: at the next step the camera aims at the actor itself.
    token.reset();
    follow.update_follow();
    EXPECT_FALSE(follow.leading());
    EXPECT_EQ(follow.lead(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(LookAt(), D3DXVECTOR3(12.0f, 0.0f, -3.0f));
    EXPECT_TRUE(actor->move_tokens.empty());
}

TEST_F(CameraFollow, ALiveBlockerHoldsTheCameraAndResetsTheState) {
    actor->set_position(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    follow.follow_actor(1);
    ASSERT_EQ(follow.follow_state(), 1);

    auto blocker = std::make_shared<int>(0);
    auto gone = std::make_shared<int>(0);
    State().follow_blockers.push_back(blocker);
    State().follow_blockers.push_back(gone);
    gone.reset();
    actor->set_position(D3DXVECTOR3(3.0f, 0.0f, 0.0f));
    EXPECT_FALSE(follow.is_following());
    follow.update_follow();
    EXPECT_EQ(follow.follow_state(), 0);
    EXPECT_EQ(LookAt(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Rates(), kRates);
    // The expired blocker at the back was dropped, the live one kept.
    EXPECT_EQ(State().follow_blockers.size(), 1u);

    // Released, the state is judged again: the actor is away, so the camera
    // catches up rather than standing on it.
    blocker.reset();
    EXPECT_TRUE(follow.is_following());
    follow.update_follow();
    EXPECT_EQ(follow.follow_state(), -1);
    EXPECT_EQ(LookAt(), D3DXVECTOR3(3.0f, 0.0f, 0.0f));
    ExpectNear(Rates(), kRates * std::sqrt(0.6f));
    EXPECT_TRUE(State().follow_blockers.empty());
}

TEST_F(CameraFollow, TheDistanceDecidesHowTheCameraGlides) {
    struct case_t {
        float d;
        D3DXVECTOR3 rates;
    };
    const D3DXVECTOR3 defaults(7.0f, 8.0f, 9.0f);
    const std::vector<case_t> cases = {
        {0.0005f, D3DXVECTOR3(0.0f, 0.0f, 0.0f)},
        {0.05f, kRates * 0.25f},  // sqrt(0.01) is raised to 0.25
        {0.3125f, kRates * 0.25f},
        {1.25f, kRates * 0.5f},
        {2.5f, kRates * std::sqrt(0.5f)},
        {4.5f, kRates * std::sqrt(0.9f)},
        {5.0f, defaults},
        {12.0f, defaults},
    };
    for (const case_t& c : cases) {
        Scene().set_camera_point(D3DXVECTOR3(0.0f, 0.0f, 0.0f), kRates);
        FollowFromAfar();
        actor->set_position(D3DXVECTOR3(0.0f, 0.0f, c.d));
        follow.update_follow();
        EXPECT_EQ(LookAt(), D3DXVECTOR3(0.0f, 0.0f, c.d)) << c.d;
        ExpectNear(Rates(), c.rates);
        EXPECT_EQ(follow.follow_state(), -1) << c.d;
    }
    // An actor exactly on the look-at point leaves the camera alone.
    Scene().set_camera_point(D3DXVECTOR3(0.0f, 0.0f, 0.0f), kRates);
    FollowFromAfar();
    actor->set_position(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    follow.update_follow();
    EXPECT_EQ(Rates(), kRates);
}

TEST_F(CameraFollow, OnTargetTheCameraStandsOnTheActorWithoutLead) {
    actor->set_position(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    follow.follow_actor(1);
    ASSERT_EQ(follow.follow_state(), 1);
    const raw_camera_t before = *tavrin::graphic::default_camera();
    auto token = std::make_shared<int>(0);
    actor->move_tokens.push_back(token);
    actor->set_position(D3DXVECTOR3(4.0f, 0.0f, 0.0f));
    follow.update_follow();
    EXPECT_EQ(follow.follow_state(), 1);
    EXPECT_TRUE(follow.leading());
    // The look-at point is the drawn position itself, and the shown camera
    // is on it already.
    EXPECT_EQ(LookAt(), D3DXVECTOR3(4.0f, 0.0f, 0.0f));
    const raw_camera_t& shown = Record().current.camera;
    EXPECT_EQ(D3DXVECTOR3(shown.target_x, shown.target_y, shown.target_z),
              D3DXVECTOR3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(Rates(), kRates);
    // The shared default camera was copied before writing, not changed.
    const raw_camera_t& after = *tavrin::graphic::default_camera();
    EXPECT_EQ(after.target_x, before.target_x);
    EXPECT_EQ(after.target_z, before.target_z);

    // Following the same actor again keeps it on target, wherever it is.
    actor->set_position(D3DXVECTOR3(9.0f, 0.0f, 0.0f));
    follow.follow_actor(1);
    EXPECT_EQ(follow.follow_state(), 1);
    EXPECT_TRUE(follow.leading());
}

TEST_F(CameraFollow, ATargetNotPlacedYetSkipsTheStep) {
    FollowFromAfar();
    auto token = std::make_shared<int>(0);
    actor->move_tokens.push_back(token);
    actor->set_position(D3DXVECTOR3(kNaN, 0.0f, 3.0f));
    follow.update_follow();
    EXPECT_EQ(LookAt(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Rates(), kRates);
    EXPECT_FALSE(follow.leading());
    EXPECT_EQ(follow.last_seen(), D3DXVECTOR3(100.0f, 0.0f, 0.0f));

    // Placed, it is followed again.
    actor->set_position(D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    token.reset();
    follow.update_follow();
    EXPECT_EQ(LookAt(), D3DXVECTOR3(1.0f, 0.0f, 0.0f));
}

TEST_F(CameraFollow, ARiseOrFallKeepsTheLead) {
    actor->set_position(D3DXVECTOR3(10.0f, 0.0f, 0.0f));
    follow.follow_actor(1);
    auto token = std::make_shared<int>(0);
    actor->move_tokens.push_back(token);
    actor->set_position(D3DXVECTOR3(12.0f, 0.0f, 0.0f));
    follow.update_follow();
    ASSERT_TRUE(follow.leading());
    actor->set_position(D3DXVECTOR3(12.0f, 4.0f, 0.0f));
    follow.update_follow();
    ExpectNear(follow.lead(), D3DXVECTOR3(2.5f, 0.0f, 0.0f));
    EXPECT_EQ(follow.last_seen(), D3DXVECTOR3(12.0f, 4.0f, 0.0f));
    ExpectNear(LookAt(), D3DXVECTOR3(14.5f, 4.0f, 0.0f));

    // A rise before any run leaves the camera on the actor, not at NaN.
    actor->set_position(D3DXVECTOR3(20.0f, 0.0f, 0.0f));
    follow.follow_actor(1);
    token.reset();
    follow.update_follow();
    token = std::make_shared<int>(0);
    actor->move_tokens.push_back(token);
    actor->set_position(D3DXVECTOR3(20.0f, 6.0f, 0.0f));
    follow.update_follow();
    EXPECT_FALSE(follow.leading());
    EXPECT_EQ(LookAt(), D3DXVECTOR3(20.0f, 6.0f, 0.0f));
}

TEST_F(CameraFollow, FollowingAMissingOrReleasedActorStops) {
    actor->set_position(D3DXVECTOR3(5.0f, 0.0f, 5.0f));
    follow.follow_actor(1);
    ASSERT_TRUE(follow.is_following());
    // No actor for unit 2: the follow target is cleared.
    follow.follow_actor(2);
    EXPECT_FALSE(follow.is_following());
    EXPECT_TRUE(State().follow_target.expired());
    follow.update_follow();
    EXPECT_EQ(LookAt(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));

    // A released actor ends the follow as well.
    follow.follow_actor(1);
    actor.reset();
    EXPECT_FALSE(follow.is_following());
    follow.update_follow();
    EXPECT_EQ(LookAt(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(follow.follow_screen_offset(), D3DXVECTOR2(0.0f, 0.0f));
}

TEST_F(CameraFollow, ScreenOffsetOfTheTargetFromTheLookAtPoint) {
    // No target yet.
    EXPECT_EQ(follow.follow_screen_offset(), D3DXVECTOR2(0.0f, 0.0f));
    actor->set_position(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    follow.follow_actor(1);
    EXPECT_EQ(follow.follow_screen_offset(), D3DXVECTOR2(0.0f, 0.0f));
    // With identity matrices, x spans 640 pixels a unit to the right and y
    // 360 a unit upward: (0.5, 0.25) is 320 right of the look-at point and
    // 90 above it.
    actor->set_position(D3DXVECTOR3(0.5f, 0.25f, 0.0f));
    EXPECT_EQ(follow.follow_screen_offset(), D3DXVECTOR2(320.0f, -90.0f));
    Scene().set_camera_point(D3DXVECTOR3(-0.25f, 0.0f, 0.0f), kRates);
    EXPECT_EQ(follow.follow_screen_offset(), D3DXVECTOR2(480.0f, -90.0f));
}

// The process-wide floor size for one scope.
class ScopedFloorSize {
public:
    ScopedFloorSize(std::uint32_t width, std::uint32_t height)
        : saved_(tavrin::stratum::floor_size) {
        tavrin::stratum::floor_size = {width, height, width * height};
    }
    ~ScopedFloorSize() { tavrin::stratum::floor_size = saved_; }
    ScopedFloorSize(const ScopedFloorSize&) = delete;
    ScopedFloorSize& operator=(const ScopedFloorSize&) = delete;

private:
    tavrin::stratum::floor_size_t saved_;
};

TEST(OnScreen, ACellIsOnScreenInsideTheViewportAndDepthRange) {
    const ScopedFloorSize floor(10, 10);
    // Cell x gives world X = (x - 5) x 5 and y gives Z = 20 - 5y. The
    // projection maps X to (X - 7) / 32 (cell 0 exactly on the left edge)
    // and Z to the depth (Z + 20) / 32 (row 8 exactly on the near plane).
    tavrin::graphic::view_t view = IdentityView();
    view.projection._11 = 1.0f / 32.0f;
    view.projection._41 = -7.0f / 32.0f;
    view.projection._33 = 1.0f / 32.0f;
    view.projection._43 = 20.0f / 32.0f;
    struct case_t {
        grid_cell_t cell;
        bool shown;
    };
    const std::vector<case_t> cases = {
        {{3, 4}, true},
        {{0, 4}, true},    // the left edge belongs to the screen
        {{9, 7}, true},    // depth 5/32
        {{9, 2}, true},    // depth 30/32
        {{-1, 4}, false},  // left of the screen
        {{13, 4}, false},  // right of it
        {{3, 8}, false},   // on the near plane
        {{3, 9}, false},   // behind the camera
        {{3, 0}, false},   // beyond the far plane
        {{kUnsetCoordinate, 4}, false},
        {{3, kUnsetCoordinate}, false},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(on_screen(view, c.cell), c.shown) << c.cell.x << "," << c.cell.y;
    }
}

}  // namespace camera_follow_test
