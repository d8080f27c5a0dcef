// Single effects: placement by the row's height and scale modes, the
// automatic placement's own random draws, the spawn command with its flags,
// the flash number, and the facade's volume of a unit.

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "battle/presentation/interface/effect/flash.h"
#include "battle/presentation/interface/effect/singly.h"
#include "core/core.h"
#include "effects_fixture.h"
#include "field/floor/grid.h"

namespace effects_testing {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Expected centres go through the same grid conversion that the field code offers, so these tests
// check the placement around a centre and not the conversion of grid cells to world positions.
D3DXVECTOR3 Centre(const grid_rect_t& r) {
    return tavrin::stratum::rect_center_position({r.x0, r.y0, r.x1, r.y1});
}

// The unsigned angle between two yaws, at most pi. fmod keeps the sign of its first argument and
// so leaves a value between -2 pi and 2 pi, which the two corrections bring into -pi to pi. For a
// = 3 and b = -3 the difference 6 becomes about -0.283, and the gap is 0.283; without the wrap,
// two nearly equal directions on either side of pi would seem almost a full turn apart.
float AngleGap(float a, float b) {
    float d = std::fmod(a - b, 2.0f * std::numbers::pi_v<float>);
    if (d > std::numbers::pi_v<float>)
        d -= 2.0f * std::numbers::pi_v<float>;
    if (d < -std::numbers::pi_v<float>)
        d += 2.0f * std::numbers::pi_v<float>;
    return std::abs(d);
}

singlyinf_t Row(const screen_kit::singly_row_t& row) {
    return screen_kit::singly_row(row);
}

TEST(SinglyPlan, AllUnsetRowPlacesEffectsTowardsTheSourceWithinTheSpread) {
    const singlyinf_t row = Row({.id = 1, .effect = 300});
    const grid_rect_t source{0, 0, 1, 1};
    const grid_rect_t target{4, 3, 5, 4};
    // Two hundred copies of one rectangle let a single call draw two hundred placements around the
    // same centre, enough to see how far the spread reaches.
    std::vector<grid_rect_t> targets(200, target);
    std::uint32_t random = 0x12345678u;
    const singly_plan_t plan = plan_singly(row, source, targets.size(), nullptr, 0, targets.data(),
                                           sizeof(grid_rect_t), {}, random);
    ASSERT_EQ(plan.spawns.size(), targets.size());
    const D3DXVECTOR3 s = Centre(source);
    const D3DXVECTOR3 p = Centre(target);
    // Yaw is measured from the z axis, so x goes first into atan2. This matches the placement,
    // which takes x from the sine and z from the cosine.
    const float towards_source = std::atan2(s.x - p.x, s.z - p.z);
    float widest = 0.0f;
    for (const singly_spawn_t& spawn : plan.spawns) {
        const float dx = spawn.position.x - p.x;
        const float dz = spawn.position.z - p.z;
        // The distance from the centre is fixed; only the direction and the height are random.
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 1.75f, 1e-4f);
        const float gap = AngleGap(std::atan2(dx, dz), towards_source);
        // About 95 degrees to either side. The bound is the spread's limit of 1.658062816 rounded
        // up, which leaves a little room for float error.
        EXPECT_LE(gap, 1.658063f);
        widest = std::max(widest, gap);
        // The automatic height is ten times a draw between 0.1 and 0.6, hence 1 to 6.
        EXPECT_GE(spawn.position.y, 1.0f);
        EXPECT_LE(spawn.position.y, 6.0f);
        EXPECT_EQ(spawn.scale, 1.0f);
    }
    // 200 draws reach well past 60 degrees either way.
    EXPECT_GT(widest, 1.2f);
}

TEST(SinglyPlan, SameRectangleStartsFromAHalfTurnAndDrawsTheSpreadFirst) {
    const singlyinf_t row = Row({.id = 1, .effect = 300});
    const grid_rect_t rect{2, 2, 3, 3};
    std::uint32_t random = 2463534242u;
    // A copy of the seed, taken before the call advances it, so that the draws can be repeated
    // outside the planner.
    std::uint32_t replay = random;
    const singly_plan_t plan =
        plan_singly(row, rect, 1, nullptr, 0, &rect, sizeof(grid_rect_t), {}, random);
    ASSERT_EQ(plan.spawns.size(), 1u);
    // An independent replay: the spread first, then the height.
    const float spread = RandomFloatRangeWith({-1.658062816f, 1.658062816f}, &replay);
    const float u = RandomFloatRangeWith({0.1f, 0.6f}, &replay);
    // Equal end states show that the planner took as many draws as the replay. The positions below
    // then show their order, since swapping the two draws would change both the angle and the
    // height.
    EXPECT_EQ(random, replay);
    // With the source on the target there is no direction to face, so the spread is added to a
    // fixed yaw of pi.
    const float yaw = std::numbers::pi_v<float> + spread;
    const D3DXVECTOR3 p = Centre(rect);
    EXPECT_NEAR(plan.spawns[0].position.x, p.x + 1.75f * std::sin(yaw), 1e-4f);
    EXPECT_NEAR(plan.spawns[0].position.z, p.z + 1.75f * std::cos(yaw), 1e-4f);
    EXPECT_NEAR(plan.spawns[0].position.y, 10.0f * u, 1e-5f);
}

// One row of the height and scale table: the row's modes, whether the unit's volume is known, and
// the height and scale expected of the single spawn.
struct mode_case_t {
    const char* name;
    screen_kit::singly_row_t row;
    bool known;  // the volume function knows the unit: {2, 8}
    float y;
    float scale;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the message
// would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const mode_case_t& c) {
    return os << c.name;
}

class SinglyModes : public testing::TestWithParam<mode_case_t> {};

TEST_P(SinglyModes, HeightAndScaleFollowTheirModes) {
    const mode_case_t& c = GetParam();
    const singlyinf_t row = Row(c.row);
    const grid_rect_t source{0, 0, 1, 1};
    const grid_rect_t target{5, 5, 6, 6};
    const unit_t key = 7;
    std::vector<unit_t> asked;
    // Fills in the volume even when it answers false, so the unknown unit also proves that values
    // handed back with a refusal are ignored: 8 and 2 would otherwise show up in place of 7.5 and
    // 2.5.
    const volume_of_t volume_of = [&](rs_volume_t& v, unit_t unit) {
        asked.push_back(unit);
        v = {2.0f, 8.0f};
        return c.known;
    };
    std::uint32_t random = 99u;
    const singly_plan_t plan = plan_singly(row, source, 1, &key, sizeof(unit_t), &target,
                                           sizeof(grid_rect_t), volume_of, random);
    ASSERT_EQ(plan.spawns.size(), 1u);
    // The volume is asked for once per target, even by the row with absolute values only, which
    // makes no use of the answer.
    EXPECT_EQ(asked, std::vector<unit_t>{7});
    // Relative values multiply the volume: a relative height of 0.5 on a height of 8 gives 4, and
    // a relative scale of 1.5 on a radius of 2 gives 3. For an unknown unit the factors of 1 meet
    // the defaults, 7.5 for the height and 2.5 for the radius.
    EXPECT_FLOAT_EQ(plan.spawns[0].position.y, c.y);
    EXPECT_FLOAT_EQ(plan.spawns[0].scale, c.scale);
    // A set height places the effect over the target itself, without draws.
    EXPECT_FLOAT_EQ(plan.spawns[0].position.x, Centre(target).x);
    EXPECT_EQ(random, 99u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SinglyModes,
    testing::Values(
        mode_case_t{"relative_half", {.relative_height = 0.5f}, true, 4.0f, 1.0f},
        mode_case_t{
            "relative_beats_absolute", {.height = 3.0f, .relative_height = 0.5f}, true, 4.0f, 1.0f},
        mode_case_t{"absolute", {.height = 3.0f, .scale = 2.0f}, true, 3.0f, 2.0f},
        mode_case_t{"relative_scale_beats_absolute",
                    {.height = 0.0f, .scale = 2.0f, .relative_scale = 1.5f},
                    true,
                    0.0f,
                    3.0f},
        mode_case_t{"unknown_unit_takes_defaults",
                    {.relative_height = 1.0f, .relative_scale = 1.0f},
                    false,
                    7.5f,
                    2.5f}),
    [](const testing::TestParamInfo<mode_case_t>& info) { return std::string(info.param.name); });

TEST(SinglyPlan, NaNVolumeMembersTakeTheirDefaults) {
    const singlyinf_t row = Row({.relative_height = 1.0f, .relative_scale = 1.0f});
    const grid_rect_t target{1, 1, 2, 2};
    const volume_of_t volume_of = [](rs_volume_t& v, unit_t) {
        // Defaults are taken member by member: the NaN radius is replaced by 2.5, while the valid
        // height of 4 beside it is kept.
        v = {kNaN, 4.0f};
        return true;
    };
    std::uint32_t random = 5u;
    const singly_plan_t plan =
        plan_singly(row, target, 1, nullptr, 0, &target, sizeof(grid_rect_t), volume_of, random);
    ASSERT_EQ(plan.spawns.size(), 1u);
    EXPECT_FLOAT_EQ(plan.spawns[0].position.y, 4.0f);
    EXPECT_FLOAT_EQ(plan.spawns[0].scale, 2.5f);
}

TEST(SinglyPlan, StridesWalkKeysAndRectanglesAndNullKeysAreZero) {
    const singlyinf_t row = Row({.height = 1.0f});
    // Key and rectangle sit side by side in one struct, so both walks must step by the size of the
    // whole struct. Stepping by the size of the key or rectangle alone would read the wrong fields
    // from the second target on.
    const singly_target_t targets[3] = {{11, {1, 1, 2, 2}}, {12, {3, 1, 4, 2}}, {13, {5, 1, 6, 2}}};
    std::vector<unit_t> asked;
    const volume_of_t volume_of = [&](rs_volume_t&, unit_t unit) {
        asked.push_back(unit);
        return false;
    };
    std::uint32_t random = 5u;
    singly_plan_t plan =
        plan_singly(row, targets[0].area, 3, &targets[0].unit, sizeof(singly_target_t),
                    &targets[0].area, sizeof(singly_target_t), volume_of, random);
    ASSERT_EQ(plan.spawns.size(), 3u);
    EXPECT_EQ(asked, (std::vector<unit_t>{11, 12, 13}));
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(plan.spawns[i].position.x, Centre(targets[i].area).x) << i;
    asked.clear();
    plan = plan_singly(row, targets[0].area, 2, nullptr, 0, &targets[0].area,
                       sizeof(singly_target_t), volume_of, random);
    // Without a key array the volume function is still asked once for each target, with unit 0.
    EXPECT_EQ(asked, (std::vector<unit_t>{0, 0}));
}

TEST(SinglyVolume, FourthRootOfTwoScalesRadiusAndHeight) {
    const float k = std::pow(2.0f, 0.25f);
    // The arguments are a factor, a width and a height. With k about 1.1892 the radius is 2 * 5 *
    // k / 4, about 2.973, and the height is 2 * 1 * k * 0.7071, about 1.682.
    const rs_volume_t v = volume_from(2.0f, 5.0f, 1.0f);
    EXPECT_NEAR(v.radius, 2.0f * 5.0f * k * 0.25f, 1e-5f);
    EXPECT_NEAR(v.height, 2.0f * 1.0f * k * 0.5f * std::sqrt(2.0f), 1e-5f);
}

class SinglyPort : public EffectsFixture {};

TEST_F(SinglyPort, MissingRowNoTargetsOrNullRectanglesSpawnNothing) {
    SinglyRows({{.id = 4, .effect = 300, .height = 1.0f}});
    const grid_rect_t rect{1, 1, 2, 2};
    const unit_t key = 1;
    // Each of the next three calls breaks one condition only: a row that does not exist, a count
    // of 0, and null rectangles.
    Run(Port().play_singly(5, rect, 1, &key, 4, &rect, 16, {}));
    Run(Port().play_singly(4, rect, 0, &key, 4, &rect, 16, {}));
    Run(Port().play_singly(4, rect, 1, &key, 4, nullptr, 16, {}));
    EXPECT_TRUE(Trace().empty());
    // The same arguments with nothing left out do spawn, which shows that the silence before came
    // from the conditions and not from the set-up.
    Run(Port().play_singly(4, rect, 1, &key, 4, &rect, 16, {}));
    EXPECT_EQ(Trace(), std::vector<std::string>{"spawn 300"});
    ASSERT_EQ(runtime.spawned.size(), 1u);
    // Under the nested-spawn flag, restored afterwards.
    EXPECT_EQ(runtime.spawned[0].nested, 1);
    EXPECT_EQ(runtime.spawn_group2(), 0);
}

TEST_F(SinglyPort, FlagOneAndThreeSpawnSilentlyWithTheImmediateUpdate) {
    SinglyRows({{.id = 1, .effect = 300, .height = 0.0f, .flags = 1},
                {.id = 2, .effect = 300, .height = 0.0f, .flags = 2},
                {.id = 3, .effect = 300, .height = 0.0f, .flags = 3}});
    const grid_rect_t rect{1, 1, 2, 2};
    // The order matters: the volumes go down before the first spawn and come back only after the
    // update, so that sounds started by either fall under the lowered volume. Both targets share
    // one bracket and one update of 0 seconds.
    const std::vector<std::string> silent = {
        "volumes 0.000000", "spawn 300",       "spawn 300",      "refresh_view",
        "apply_lights",     "update 0.000000", "end_view_frame", "volumes restored"};
    const grid_rect_t two[2] = {rect, rect};
    Run(Port().play_singly(1, rect, 2, nullptr, 0, two, 16, {}));
    EXPECT_EQ(Trace(), silent);
    EXPECT_EQ(runtime.spawned.back().volume, 0.0f);
    Run(Port().play_singly(3, rect, 2, nullptr, 0, two, 16, {}));
    // Flag 3 behaves as flag 1 does, silence winning over half volume. Reading the trace also
    // empties it, so each comparison sees only the latest call.
    EXPECT_EQ(Trace(), silent);
    Run(Port().play_singly(2, rect, 2, nullptr, 0, two, 16, {}));
    std::vector<std::string> half = silent;
    // Flag 2 differs from the silent run in the volume alone; the immediate update still takes
    // place.
    half[0] = "volumes 0.500000";
    EXPECT_EQ(Trace(), half);
    EXPECT_EQ(runtime.spawned.back().volume, 0.5f);
    // The volume the caller had is back in force after all three calls.
    EXPECT_EQ(volume, 1.0f);
}

TEST_F(SinglyPort, FlashNumberFlashesOncePerTargetAndReservedNumbersNothing) {
    SinglyRows({{.id = 1, .effect = 65536, .height = 0.0f},
                {.id = 2, .effect = 65537, .height = 0.0f},
                {.id = 3, .effect = 65539, .height = 0.0f}});
    const grid_rect_t three[3] = {{1, 1, 2, 2}, {2, 1, 3, 2}, {3, 1, 4, 2}};
    // Flashes do not pass through the recorded spawns, so they are counted as nodes of the flash
    // type among those the core owns.
    const auto flashes = [this] {
        int n = 0;
        for (const auto& node : harness.core().owned_nodes)
            n += dynamic_cast<white_t*>(node.get()) != nullptr ? 1 : 0;
        return n;
    };
    Run(Port().play_singly(1, three[0], 3, nullptr, 0, three, 16, {}));
    EXPECT_EQ(flashes(), 3);
    Run(Port().play_singly(2, three[0], 3, nullptr, 0, three, 16, {}));
    Run(Port().play_singly(3, three[0], 3, nullptr, 0, three, 16, {}));
    // Checked after all three rows, so it also shows that the flash row makes no ordinary spawn
    // beside its flashes.
    EXPECT_TRUE(runtime.spawned.empty());
}

TEST_F(SinglyPort, OwnGeneratorLeavesTheRulesAndPresentationStatesUnmoved) {
    SinglyRows({{.id = 1, .effect = 300}});
    // Copies taken before the call. The effects draw from a generator of their own, so that a
    // purely visual placement cannot shift the random results of anything else.
    const RandomState128 global = GetGlobalXorShift128();
    const auto yaw = harness.state().actor_yaw;
    const std::uint32_t before = harness.state().singly_random;
    const grid_rect_t rect{1, 1, 2, 2};
    Run(Port().play_singly(1, {5, 5, 6, 6}, 1, nullptr, 0, &rect, 16, {}));
    EXPECT_EQ(GetGlobalXorShift128(), global);
    // The next draw is compared on copies, because calling next() on the harness's own state would
    // move it.
    auto yaw_after = harness.state().actor_yaw;
    auto yaw_before = yaw;
    EXPECT_EQ(yaw_after.next(), yaw_before.next());
    // Two draws of its own.
    std::uint32_t replay = before;
    // The ranges differ from those of the placement on purpose of no consequence: the state moves
    // on by one draw whatever the range, so only the number of draws counts here.
    RandomFloatRangeWith({0.0f, 1.0f}, &replay);
    RandomFloatRangeWith({0.0f, 1.0f}, &replay);
    EXPECT_EQ(harness.state().singly_random, replay);
}

TEST_F(SinglyPort, PointAndActorCallbacksUseTheAbsoluteValuesAndSkipNoPosition) {
    SinglyRows({{.id = 1, .effect = 300, .height = 2.0f, .scale = 3.0f}, {.id = 2, .effect = 301}});
    // No unit takes part here, so the height of 2 and the scale of 3 are used as they stand.
    Run(Port().singly_at_point(1, 4.0f, 5.0f));
    ASSERT_EQ(runtime.spawned.size(), 1u);
    const D3DXVECTOR3 p = tavrin::stratum::point_position({4.0f, 5.0f});
    EXPECT_FLOAT_EQ(runtime.spawned[0].request.position[0], p.x);
    EXPECT_FLOAT_EQ(runtime.spawned[0].request.position[1], 2.0f);
    EXPECT_FLOAT_EQ(runtime.spawned[0].request.scale[0], 3.0f);
    // Unset height and scale count 0 and 1.
    Run(Port().singly_at_point(2, 4.0f, 5.0f));
    ASSERT_EQ(runtime.spawned.size(), 2u);
    EXPECT_FLOAT_EQ(runtime.spawned[1].request.position[1], 0.0f);
    EXPECT_FLOAT_EQ(runtime.spawned[1].request.scale[0], 1.0f);
    // No actor, no position: nothing.
    Run(Port().singly_on_actor(1, 42));
    Run(Port().singly_at_point(9, 4.0f, 5.0f));
    EXPECT_EQ(runtime.spawned.size(), 2u);
}

TEST_F(SinglyPort, UnitVolumeFromTheActorRowAndTheConfigurationFactors) {
    // Row 31 leaves both sizes unset; its unit is expected to count as 5 wide and 1 high.
    ActorRows({{.id = 30, .width = 2.0f, .height = 4.0f}, {.id = 31}});
    cells = {{117, 3.0}, {118, 2.0}};
    // Each unit maps to an actor row and its flags. Flag 0x400 brings in the factor 2 of cell 118
    // and flag 0x8 the factor 3 of cell 117; unit 5 points to a row that does not exist.
    units = {{1, {30, 0}}, {2, {30, 0x400}}, {3, {30, 0x8}}, {4, {31, 0}}, {5, {99, 0}}};
    const float k = std::pow(2.0f, 0.25f);
    const float rk = k * 0.25f;
    const float hk = k * 0.5f * std::sqrt(2.0f);
    struct want_t {
        unit_t unit;
        float a, b, c;
    };
    // The members are the unit, its factor, its width and its height. For unit 3 that gives a
    // radius of 3 * 2 * rk, about 1.784, and a height of 3 * 4 * hk, about 10.09.
    for (const want_t& w : {want_t{1, 1.0f, 2.0f, 4.0f}, want_t{2, 2.0f, 2.0f, 4.0f},
                            want_t{3, 3.0f, 2.0f, 4.0f}, want_t{4, 1.0f, 5.0f, 1.0f}}) {
        rs_volume_t v;
        ASSERT_TRUE(Port().query_unit_volume(v, w.unit)) << w.unit;
        EXPECT_NEAR(v.radius, w.a * w.b * rk, 1e-5f) << w.unit;
        EXPECT_NEAR(v.height, w.a * w.c * hk, 1e-5f) << w.unit;
    }
    rs_volume_t v;
    // Both ways of failing answer false: a unit whose row is missing, and a unit that is not known
    // at all.
    EXPECT_FALSE(Port().query_unit_volume(v, 5));
    EXPECT_FALSE(Port().query_unit_volume(v, 6));
}

}  // namespace
}  // namespace effects_testing
