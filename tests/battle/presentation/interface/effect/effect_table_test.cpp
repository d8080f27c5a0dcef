// The effect table: moments, the pairs of each targeting flag, the request
// template's parameters, and the spawning order with one sounding entry.

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/effect/effect_table.h"
#include "effects_fixture.h"
#include "field/floor/grid.h"

namespace effects_testing {
namespace {

using namespace effect_flags;

constexpr float kPi = std::numbers::pi_v<float>;

// The height replaces whatever the floor lookup put in y, so expected values name the world height
// directly: World(2, 0, 10.0f) is floor point (2, 0) raised by 10.
D3DXVECTOR3 World(float x, float y, float h = 0.0f) {
    D3DXVECTOR3 p = tavrin::stratum::point_position({x, y});
    p.y = h;
    return p;
}

// With the per-cell flag the first moment is multiplied by the distance and the result is added to
// the other three. Here 0.05 x 4 cells = 0.2, so 1.0, 2.0 and 3.0 become 1.2, 2.2 and 3.2. The
// addition uses the scaled value, not its growth of 0.15, which would give 1.15.
TEST(EffectTiming, PerCellMomentsScaleTheFirstByTheDistance) {
    const effectinf_t row =
        screen_kit::effect_row({.id = 1, .flags_a = kA_PerCell, .moments = {0.05, 1.0, 2.0, 3.0}});
    // Source cell (0, 0), target four cells along x.
    const effect_moments_t m = effect_timing(row, {0, 0, 1, 1}, {4.0f, 0.0f});
    EXPECT_NEAR(m.travel, 0.2, 1e-6);
    EXPECT_NEAR(m.hit, 1.2, 1e-6);
    EXPECT_NEAR(m.second, 2.2, 1e-6);
    EXPECT_NEAR(m.end, 3.2, 1e-6);
    // Without the flag the row's moments come out as written: the distance of four cells is
    // ignored and the first moment is not added to the last. Nothing is computed, so exact
    // comparison holds.
    const effectinf_t plain = screen_kit::effect_row({.id = 1, .moments = {0.05, 1.0, 2.0, 3.0}});
    const effect_moments_t p = effect_timing(plain, {0, 0, 1, 1}, {4.0f, 0.0f});
    EXPECT_EQ(p.travel, 0.05);
    EXPECT_EQ(p.end, 3.0);
}

// An empty list is valid input and falls back on the source itself, which for this rectangle is x
// = 2.
TEST(EffectTiming, NearestMainPointFirstOfEqualsOrTheCentre) {
    const grid_rect_t source{2, 2, 3, 3};
    EXPECT_EQ(nearest_point(source, {}).x, 2.0f);
    // (2, 4) and (0, 2) are both 2 cells away: the first wins.
    floor_point_t got = nearest_point(source, {{5, 2}, {2, 4}, {0, 2}});
    EXPECT_EQ(got.x, 2.0f);
    EXPECT_EQ(got.y, 4.0f);
    // (2, 3) is one cell away and stands last in the list, so the search must run to the end. Only
    // a strictly smaller distance may replace the point held, or the tie above would go to (0, 2).
    got = nearest_point(source, {{5, 2}, {2, 4}, {0, 2}, {2, 3}});
    EXPECT_EQ(got.y, 3.0f);
}

// Without rounding only the exact ids 10 and 20 select a value, 20 and 10 in turn, and any other
// id tried gives 0. With the rounding flag the id first drops to its ten: 12 becomes 10 and gives
// 20, 25 becomes 20 and gives 10. With neither flag the row's own 7 stays, even for id 10.
TEST(EffectTemplate, SecondParameterByThePlayersRoundedId) {
    struct param_case_t {
        int c;
        std::int32_t player;
        float want;
    };
    for (const param_case_t& p :
         {param_case_t{kC_Param2ByPlayer | kC_RoundPlayer, 12, 20.0f},
          param_case_t{kC_Param2ByPlayer, 12, 0.0f}, param_case_t{kC_Param2ByPlayer, 20, 10.0f},
          param_case_t{kC_Param2ByPlayer | kC_RoundPlayer, 25, 10.0f}, param_case_t{0, 10, 7.0f}}) {
        const effectinf_t row = screen_kit::effect_row(
            {.id = 1, .flags_c = static_cast<std::uint8_t>(p.c), .param2 = 7.0f});
        EXPECT_EQ(effect_template(row, {0, 0, 1, 1}, 0, p.player, 0.0).request.param2, p.want)
            << int(p.c) << " " << p.player;
    }
}

// Several sources may be flagged at once, and the cases fix which one wins. The rounded id (37 to
// 30) beats the first moment, the plain id beats the rounded one, and the zero flag beats the
// plain id. A change to the order of these checks alters the results of rows that carry more than
// one flag.
TEST(EffectTemplate, FirstParameterSourcesInTheirOrder) {
    struct param_case_t {
        int a, b, c;
        float want;
    };
    // Player id 37, first moment 0.25, row value 5.5.
    for (const param_case_t& p :
         {param_case_t{0, 0, 0, 5.5f}, param_case_t{kA_Param1Moment, 0, 0, 0.25f},
          param_case_t{kA_Param1Moment, kB_Param1RoundedPlayer, 0, 30.0f},
          param_case_t{0, kB_Param1RoundedPlayer, kC_Param1Player, 37.0f},
          param_case_t{0, kB_Param1Zero, kC_Param1Player, 0.0f}}) {
        const effectinf_t row = screen_kit::effect_row({.id = 1,
                                                        .flags_a = static_cast<std::uint8_t>(p.a),
                                                        .flags_b = static_cast<std::uint8_t>(p.b),
                                                        .flags_c = static_cast<std::uint8_t>(p.c),
                                                        .param1 = 5.5f});
        EXPECT_EQ(effect_template(row, {0, 0, 1, 1}, 0, 37, 0.25).request.param1(), p.want)
            << int(p.a) << " " << int(p.b) << " " << int(p.c);
    }
    // The integer flags cut towards zero instead of rounding down: -5.75 gives -5, where a floor
    // would give -6, and 3.9 gives 3. The first parameter is then read back as an integer, while
    // the second stays a float with a whole value.
    const effectinf_t ints =
        screen_kit::effect_row({.id = 1,
                                .flags_a = static_cast<std::uint8_t>(kA_Param1Int | kA_Param2Int),
                                .param1 = -5.75f,
                                .param2 = 3.9f});
    const effect_template_t t = effect_template(ints, {0, 0, 1, 1}, 0, 0, 0.0);
    EXPECT_EQ(t.request.param1_int(), -5);
    EXPECT_EQ(t.request.param2, 3.0f);
}

TEST(EffectTemplate, ScaleWidthAngleOffsetAndDefaultAngle) {
    const effectinf_t row = screen_kit::effect_row(
        {.id = 1, .flags_a = kA_ScaleByWidth, .flags_b = kB_HalfTurn, .scale = 1.5f});
    // The source rectangle is three cells wide, so the row's scale 1.5 becomes 1.5 x 3 = 4.5.
    const effect_template_t t = effect_template(row, {0, 0, 3, 1}, 2, 0, 0.0);
    EXPECT_EQ(t.request.scale[0], 4.5f);
    EXPECT_EQ(t.angle_offset, kPi);
    // Direction 2 steps (1, 0): atan2(0, 1) + pi / 2.
    EXPECT_FLOAT_EQ(t.default_angle, kPi / 2.0f);
    // Directions run in eighths of a turn, so 8 is past the last one and yields no angle. NaN
    // marks that, and it compares unequal even to itself, hence the isnan check.
    EXPECT_TRUE(std::isnan(effect_template(row, {0, 0, 1, 1}, 8, 0, 0.0).default_angle));
    // NaN in the row's scale means unset and counts as 1, not 0, so the effect keeps its normal
    // size.
    const effectinf_t unset = screen_kit::effect_row({.id = 1, .scale = std::nanf("")});
    EXPECT_EQ(effect_template(unset, {0, 0, 1, 1}, 0, 0, 0.0).request.scale[0], 1.0f);
}

// The pairs of one row over two main points (5, 0) and (0, 5), one
// secondary point (2, 2) and cells (7, 7) and unset, from the cell (0, 0)
// facing direction 2.
std::vector<effect_pair_t> Pairs(const screen_kit::effect_row_t& fields) {
    const effectinf_t row = screen_kit::effect_row(fields);
    // The targets hold the rectangle by address, so it has to outlive the call to effect_pairs;
    // static storage ensures that.
    static const grid_rect_t source{0, 0, 1, 1};
    effect_targets_t targets;
    targets.source = &source;
    targets.direction = 2;
    targets.main_points = {{5.0f, 0.0f}, {0.0f, 5.0f}};
    targets.secondary_points = {{2.0f, 2.0f}};
    targets.cells = {{7, 7}, {}};
    // This factor shows in the results only when a row sets kC_RowHeight; the other rows must give
    // the same pairs whatever it is.
    targets.row_height = 3.0f;
    return effect_pairs(row, targets);
}

// A NaN component fails these checks, since no difference with NaN lies within the tolerance.
// Points that are meant to be unset therefore need isnan instead. The label tells which call
// failed, because the reported line is in this helper.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// In a pair the first point is the source end and the second the target end. By default there is
// one pair for each main point. The flags replace that list: source only collapses it to one pair
// ending at the source, secondary and cells take their own lists, and swap exchanges the two ends.
TEST(EffectPairs, EachTargetingFlagPicksItsPoints) {
    std::vector<effect_pair_t> p = Pairs({.id = 1});
    ASSERT_EQ(p.size(), 2u);
    ExpectNear(p[0].first, World(0, 0), "source");
    ExpectNear(p[0].second, World(5, 0), "main 1");
    ExpectNear(p[1].second, World(0, 5), "main 2");
    p = Pairs({.id = 1, .flags_a = kA_SourceOnly});
    ASSERT_EQ(p.size(), 1u);
    ExpectNear(p[0].second, World(0, 0), "source only");
    p = Pairs({.id = 1, .flags_b = kB_Secondary});
    ASSERT_EQ(p.size(), 1u);
    ExpectNear(p[0].second, World(2, 2), "secondary");
    p = Pairs({.id = 1, .flags_b = kB_Cells});
    ASSERT_EQ(p.size(), 2u);
    ExpectNear(p[0].second, World(7, 7), "cell");
    // An unset cell keeps its place in the list as a pair with a NaN position, so two cells still
    // give two pairs. It is dropped later, when effects are spawned.
    EXPECT_TRUE(std::isnan(p[1].second.x));
    p = Pairs({.id = 1, .flags_a = kA_Swap});
    ExpectNear(p[0].first, World(5, 0), "swapped");
    ExpectNear(p[0].second, World(0, 0), "swapped");
}

TEST(EffectPairs, HeightsOffsetsAndTheSquare) {
    // Heights in cells times 5; C 16 times the row height factor.
    std::vector<effect_pair_t> p =
        Pairs({.id = 1, .flags_c = kC_RowHeight, .source_height = 1.0f, .target_height = 2.0f});
    // The row height factor raises the source end only: 1 x 5 x 3 = 15 here, while the target
    // stays at 2 x 5 = 10.
    EXPECT_FLOAT_EQ(p[0].first.y, 15.0f);
    EXPECT_FLOAT_EQ(p[0].second.y, 10.0f);
    // Offsets along the source-to-target angle: towards (5, 0) that is +x.
    p = Pairs({.id = 1, .source_distance = 1.0f, .target_angle = kPi, .target_distance = 1.0f});
    ExpectNear(p[0].first, World(1, 0), "source offset");
    // The target's angle is added to the source-to-target angle, so pi turns its offset back
    // towards the source: 5 - 1 = 4.
    ExpectNear(p[0].second, World(4, 0), "target offset");
    // Source only: the facing's angle (direction 2: 2 x 2pi/8 - pi/2 = 0).
    p = Pairs({.id = 1, .flags_a = kA_SourceOnly, .source_distance = 2.0f});
    ExpectNear(p[0].first, World(2, 0), "facing offset");
    // The square: the target on the square of half-size 2 around the source
    // point, along the diagonal angle to (0, 5)... here along +x to (5, 0).
    p = Pairs({.id = 1,
               .flags_b = kB_Square,
               .source_height = 1.0f,
               .target_distance = 2.0f,
               .target_height = 1.0f});
    // The square is laid around the source point with its height included, so the two heights add
    // up: (1 + 1) x 5 = 10. The main point (5, 0) supplies only the direction.
    ExpectNear(p[0].second, World(2, 0, 10.0f), "square");
    // NaN offsets count 0.
    p = Pairs({.id = 1, .source_distance = std::nanf(""), .target_height = std::nanf("")});
    ExpectNear(p[0].first, World(0, 0), "nan offset");
    EXPECT_EQ(p[0].second.y, 0.0f);
}

TEST(EffectEntry, AngleNegationAndTheCameraPull) {
    effect_template_t t;
    t.default_angle = 1.0f;
    t.z_offset = 0.5f;
    t.flags_b = kB_NegateParam1;
    t.flags_c = kC_NegateParam2;
    t.request.set_param1(2.0f);
    t.request.param2 = 3.0f;
    t.request.scale[0] = 1.0f;
    // Position to the -x side of the second point: the angle is -pi / 2.
    effect_pair_t pair{D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-1, 0, 0)};
    // The request's position is taken from the pair's second point and its target from the first,
    // the reverse of what the pair's order suggests. With no pull given, z_offset is simply added
    // to the z of both.
    tavrin::effect::EffectRequest r = effect_entry(t, pair, {});
    EXPECT_FLOAT_EQ(r.rotation[0], -kPi / 2.0f);
    EXPECT_EQ(r.param1(), -2.0f);
    EXPECT_EQ(r.param2, -3.0f);
    EXPECT_EQ(r.position[2], 0.5f);
    EXPECT_EQ(r.target[2], 0.5f);
    // Equal x and z: the default angle, no negation.
    pair = {D3DXVECTOR3(1, 0, 1), D3DXVECTOR3(1, 5, 1)};
    r = effect_entry(t, pair, {});
    EXPECT_EQ(r.rotation[0], 1.0f);
    // Both negation flags are still set, so they do not act by themselves: the points must also
    // differ in x or z.
    EXPECT_EQ(r.param1(), 2.0f);
    // The pull moves both points and scales by the position's ratio.
    int pulls = 0;
    // The counter gives each call its own factor, so the resulting scale reveals which point was
    // pulled first and whose factor was used.
    const pull_t pull = [&](D3DXVECTOR3& p, float& factor, float d) {
        EXPECT_EQ(d, 0.5f);
        p.y += 1.0f;
        factor *= ++pulls == 1 ? 0.5f : 0.25f;
        return true;
    };
    r = effect_entry(t, pair, pull);
    EXPECT_EQ(r.position[1], 6.0f);
    EXPECT_EQ(r.target[1], 1.0f);
    // The first call is for the position, and only its factor 0.5 reaches the scale. The target's
    // 0.25 must stay out, as a shared factor would give 0.125.
    EXPECT_EQ(r.scale[0], 0.5f);
}

class EffectPort : public EffectsFixture {
protected:
    // Supplies main points only, so a row that targets secondary points or cells has to call
    // play_effect itself.
    node_ptr Play(std::int32_t id, std::vector<floor_point_t> points) {
        effect_source_t source;
        source.rect = {0, 0, 1, 1};
        return Port().play_effect(id, source, 2, std::move(points), {}, {}, {});
    }
};

TEST_F(EffectPort, SourceOnlySpawnsOneEffectForThreeTargets) {
    EffectRows({{.id = 1, .effect = 300, .flags_a = kA_SourceOnly}});
    Run(Play(1, {{1, 0}, {2, 0}, {3, 0}}));
    // The whole trace is one spawn. A single entry needs no silenced batch, so no volume scope is
    // opened either.
    EXPECT_EQ(Trace(), std::vector<std::string>{"spawn 300"});
}

TEST_F(EffectPort, OneEntrySoundsAndTheOthersSpawnSilentlyInTheirOrder) {
    EffectRows({{.id = 1, .effect = 300}, {.id = 2, .effect = 300, .flags_b = kB_Reversed}});
    const std::vector<floor_point_t> three = {{1, 0}, {2, 0}, {3, 0}};
    Run(Play(1, three));
    // The first target's entry is the one that sounds, and it is spawned last, after the volume is
    // back. The others go first inside the zero-volume scope, and the view steps with an update of
    // zero length also fall inside it. Closing the scope sooner would run that update at full
    // volume.
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"volumes 0.000000", "spawn 300", "spawn 300",
                                        "refresh_view", "apply_lights", "update 0.000000",
                                        "end_view_frame", "volumes restored", "spawn 300"}));
    ASSERT_EQ(runtime.spawned.size(), 3u);
    const float x2 = World(2, 0).x;
    const float x3 = World(3, 0).x;
    const float x1 = World(1, 0).x;
    EXPECT_EQ(runtime.spawned[0].request.position[0], x2);
    EXPECT_EQ(runtime.spawned[1].request.position[0], x3);
    EXPECT_EQ(runtime.spawned[2].request.position[0], x1);
    EXPECT_EQ(runtime.spawned[0].volume, 0.0f);
    EXPECT_EQ(runtime.spawned[2].volume, 1.0f);
    // Trace() empties only the lines. The spawn records pile up over runs, so they are cleared
    // here to make index 0 the first spawn of the reversed row.
    runtime.spawned.clear();
    Run(Play(2, three));
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"spawn 300", "volumes 0.000000", "spawn 300", "spawn 300",
                                        "refresh_view", "apply_lights", "update 0.000000",
                                        "end_view_frame", "volumes restored"}));
    // Reversed, the last target's entry sounds and is spawned before the silent batch, which ends
    // with the first target.
    EXPECT_EQ(runtime.spawned[0].request.position[0], x3);
    EXPECT_EQ(runtime.spawned[0].volume, 1.0f);
    EXPECT_EQ(runtime.spawned[2].request.position[0], x1);
    // One entry: nothing silenced.
    Run(Play(1, {{1, 0}}));
    EXPECT_EQ(Trace(), std::vector<std::string>{"spawn 300"});
}

TEST_F(EffectPort, SilentRowsUnsetCellsMissingRowsAndTheAdjustedSource) {
    EffectRows({{.id = 1, .effect = 300, .flags_c = kC_Silent},
                {.id = 2, .effect = 300, .flags_b = kB_Cells}});
    Run(Play(1, {{1, 0}}));
    // A silent row sends even a lone entry through the zero-volume batch, and no sounding spawn
    // follows the restore.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"volumes 0.000000", "spawn 300", "refresh_view",
                                                 "apply_lights", "update 0.000000",
                                                 "end_view_frame", "volumes restored"}));
    effect_source_t source;
    source.rect = {0, 0, 1, 1};
    Run(Port().play_effect(2, source, 2, {}, {}, {grid_cell_t{}}, {}));
    // When no entry remains the trace is empty, so not even the volume scope or the view steps may
    // run.
    EXPECT_TRUE(Trace().empty());
    Run(Play(3, {{1, 0}}));
    EXPECT_TRUE(Trace().empty());
    // The callback alters the source point, which the request carries as its target; the position
    // at height 0 shows that the other end is left alone.
    Run(Port().play_effect(1, source, 2, {{1, 0}}, {}, {}, [](D3DXVECTOR3& p) { p.y = 9.0f; }));
    ASSERT_FALSE(runtime.spawned.empty());
    EXPECT_EQ(runtime.spawned.back().request.target[1], 9.0f);
    EXPECT_EQ(runtime.spawned.back().request.position[1], 0.0f);
    // The moments of a missing row are zero.
    const effect_moments_t m = Port().effect_timing(3, source.rect, {1, 0});
    EXPECT_EQ(m.travel + m.hit + m.second + m.end, 0.0);
}

// The factor is the height in the actor row named by the source's kind: 1 x 5 x 2 = 10. Kind 31
// has no row, so configuration cell 77 stands in: 1 x 5 x 4 = 20. Both appear in the request's
// target, which holds the source end.
TEST_F(EffectPort, RowHeightFactorFromTheSourceActorOrCellSeventySeven) {
    ActorRows({{.id = 30, .height = 2.0f}});
    cells = {{77, 4.0}};
    EffectRows({{.id = 1, .effect = 300, .flags_c = kC_RowHeight, .source_height = 1.0f}});
    effect_source_t source;
    source.rect = {0, 0, 1, 1};
    source.kind = 30;
    Run(Port().play_effect(1, source, 2, {{1, 0}}, {}, {}, {}));
    source.kind = 31;
    Run(Port().play_effect(1, source, 2, {{1, 0}}, {}, {}, {}));
    ASSERT_EQ(runtime.spawned.size(), 2u);
    EXPECT_EQ(runtime.spawned[0].request.target[1], 10.0f);
    EXPECT_EQ(runtime.spawned[1].request.target[1], 20.0f);
}

}  // namespace
}  // namespace effects_testing
