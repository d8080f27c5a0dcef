// Paths of several phases on a real actor at 1/60 s steps: the step out and
// back, the move with a hop or dust, the go-hold-return, the attachment to
// another actor and the growth with height.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "motion_world.h"

namespace composite_test {

using namespace motion_testing;

// Runs each motion as a node pushed into a MotionWorld, advances it by 1/60 s per Frame and
// compares the actor's base_position with the path worked out by hand. Cells are 5 units apart:
// cell (3, 4) is x = -10, z = 0, a column more adds 5 to x and a row more takes 5 from z. A motion
// of 0.2 s takes 12 frames, and the final checks come a frame or more later, when the node has
// stopped and the actor stands exactly on its end point. NaN stands for a value left for the
// motion to fill in.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

class CompositeMoves : public ::testing::Test {
protected:
    // Protected because each TEST_F body is a class derived from the fixture. Every test gets a
    // new world, so units and puffs do not carry over.
    MotionWorld world;
};

TEST_F(CompositeMoves, AStepFillsNaNTimesAndHeightsAndGoesFartherDiagonally) {
    step_shape_t shape;
    shape.out_height = 2.0f;
    shape.out_time = 0.2;
    shape.return_start = 0.3;
    shape.back_time = kNaN;
    shape.back_height = kNaNf;
    shape.distance = 2.0f;
    const auto straight = mc::make_step(world.State(), 1, grid_cell_t{3, 4}, 2, shape);
    // The NaN times and heights set above are replaced by fixed values, 0.1 s and 1.5, when the
    // step is made.
    EXPECT_EQ(straight->back_time(), 0.1);
    EXPECT_EQ(straight->back_height(), 1.5f);
    // East two cells: (5, 4).
    EXPECT_NEAR(straight->target().x, 0.0f, 1e-5);
    EXPECT_NEAR(straight->target().z, 0.0f, 1e-5);
    // South-east: 2 x 1.4142135 along the diagonal, (5, 6).
    const auto diagonal = mc::make_step(world.State(), 1, grid_cell_t{3, 4}, 3, shape);
    EXPECT_NEAR(diagonal->target().x, 0.0f, 1e-4);
    EXPECT_NEAR(diagonal->target().z, -10.0f, 1e-4);
    // The angle form takes no diagonal factor.
    const auto angled = mc::make_step(world.State(), 1, floor_point_t{3.0f, 4.0f},
                                      3.0f * std::numbers::pi_v<float> / 4.0f, shape);
    // Two cells are 10 units, and at 135 degrees 10 x sin(135) = 5 sqrt(2), about 7.07, so x ends
    // near -2.93 and not at the 0 of the diagonal above.
    EXPECT_NEAR(angled->target().x, -10.0f + 5.0f * std::sqrt(2.0f), 1e-4);
    // An explicit target takes no distance.
    const auto aimed =
        mc::make_step(world.State(), 1, grid_cell_t{3, 4}, 3, floor_point_t{7.0f, 4.0f}, shape);
    // Cell (7, 4) is x = 10; direction 3 and the distance of 2 are still passed but have no
    // effect.
    EXPECT_NEAR(aimed->target().x, 10.0f, 1e-5);
    EXPECT_NEAR(aimed->target().z, 0.0f, 1e-5);
    // The actors port's record picks the same forms.
    actors_port_t::step_t record;
    record.home = {3, 4};
    record.direction = 3;
    record.distance = 2.0f;
    record.back_time = kNaN;
    EXPECT_NEAR(mc::make_step(world.State(), 1, record)->target().z, -10.0f, 1e-4);
    EXPECT_EQ(mc::make_step(world.State(), 1, record)->back_time(), 0.1);
    const floor_point_t target{7.0f, 4.0f};
    // Direction and distance stay set in the record, and the target wins over them.
    record.target = &target;
    EXPECT_NEAR(mc::make_step(world.State(), 1, record)->target().x, 10.0f, 1e-5);
    // The target pointer is still set here as well, so this also shows that the angle form comes
    // before the target.
    record.by_angle = true;
    record.home_point = {3.0f, 4.0f};
    record.angle = 3.0f * std::numbers::pi_v<float> / 4.0f;
    EXPECT_NEAR(mc::make_step(world.State(), 1, record)->target().x,
                -10.0f + 5.0f * std::sqrt(2.0f), 1e-4);
    // Negative heights count as 0, unset home coordinates as NaN.
    shape.out_height = -1.0f;
    shape.back_height = -1.0f;
    const auto flat = mc::make_step(world.State(), 1, grid_cell_t{}, 2, shape);
    // A negative height becomes 0 and is not replaced by the 1.5 that NaN gives.
    EXPECT_EQ(flat->out_height(), 0.0f);
    EXPECT_EQ(flat->back_height(), 0.0f);
    // Needs isnan, because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(flat->home().x));
}

TEST_F(CompositeMoves, AStepGoesOutHoldsAndComesBackHome) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    // Starts 4 above the floor, so that the way out has to blend the start height with the arc.
    actor.set_position(D3DXVECTOR3(-10.0f, 4.0f, 0.0f));
    step_shape_t shape;
    shape.out_height = 2.0f;
    shape.out_time = 0.2;
    shape.return_start = 0.3;
    shape.back_time = 0.2;
    shape.distance = 1.0f;
    const auto step = mc::make_step(world.State(), 1, grid_cell_t{3, 4}, 2, shape);
    world.Push(step);
    world.Frame();
    // The actor counts as moving while it steps.
    ASSERT_EQ(actor.move_tokens.size(), 1u);
    EXPECT_FALSE(actor.move_tokens[0].expired());
    // Fast out: u = sqrt(e1 / t1).
    const double u = std::sqrt((1.0 / 60.0) / 0.2);
    // u = sqrt(0.0833) is about 0.289, so x is about -8.56 after a single frame, where a linear
    // path would give -9.58.
    EXPECT_NEAR(actor.base_position.x, -10.0 + 5.0 * u, 1e-4);
    // Towards half the start height, with the arc on top.
    EXPECT_NEAR(actor.base_position.y, 4.0 - 2.0 * u + 8.0 * u * (1.0 - u), 1e-4);
    for (int frame = 2; frame <= 13; ++frame)
        world.Frame();
    // The way out ends at half the start height, one cell to the east.
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(-5.0f, 2.0f, 0.0f));
    for (int frame = 14; frame <= 17; ++frame)
        world.Frame();
    // Frame 17 is at about 0.283 s, still before the return at 0.3 s, so the actor has not moved.
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(-5.0f, 2.0f, 0.0f));
    for (int frame = 18; frame <= 32; ++frame)
        world.Frame();
    EXPECT_TRUE(step->stopped());
    // The return ends at 0.3 + 0.2 = 0.5 s, frame 30. Home is on the floor, so the start height of
    // 4 is not restored.
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(-10.0f, 0.0f, 0.0f));
    // The test still holds the step, so the token was given up when the motion stopped and not
    // when the node was destroyed.
    EXPECT_TRUE(actor.move_tokens[0].expired());
}

TEST_F(CompositeMoves, AStepWithAFinalRecordEndsThereFacingItsDirection) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const step_final_t final_record{{4.0f, 4.0f}, 4};
    step_shape_t shape;
    // The shape refers to the record by pointer, so the record is a local that outlives the step.
    shape.final_record = &final_record;
    shape.out_time = 0.05;
    // Equal to out_time, so there is no hold: out and back take 0.1 s, 6 of the 10 frames.
    shape.return_start = 0.05;
    shape.back_time = 0.05;
    const auto step = mc::make_step(world.State(), 1, grid_cell_t{3, 4}, 0, shape);
    world.Push(step);
    for (int frame = 0; frame < 10; ++frame)
        world.Frame();
    EXPECT_TRUE(step->stopped());
    // Cell (4, 4) of the final record, not the home cell (3, 4) at x = -10.
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(-5.0f, 0.0f, 0.0f));
    // Directions count in eighths of a turn: 4 x pi / 4 = pi.
    EXPECT_FLOAT_EQ(actor.facing, std::numbers::pi_v<float>);
}

TEST_F(CompositeMoves, ARecriproWithoutGoTimeIsAtTheTargetOnItsFirstStep) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto recipro = mc::make_recipro(world.State(), 1, {3, 4}, {6.0f, 4.0f}, 0.0, 0.1, 0.1);
    world.Push(recipro);
    world.Frame();
    // A go time of 0 skips the first phase within one frame; the actor is already holding at cell
    // (6, 4), x = 5.
    EXPECT_EQ(recipro->phase(), 2);
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(5.0f, 0.0f, 0.0f));
    for (int frame = 2; frame <= 9; ++frame)
        world.Frame();
    // The hold lasts 0.1 s, so frame 9, at 0.15 s, falls in the middle of the way back.
    EXPECT_EQ(recipro->phase(), 3);
    EXPECT_GT(actor.base_position.x, -10.0f);
    EXPECT_LT(actor.base_position.x, 5.0f);
    for (int frame = 10; frame <= 14; ++frame)
        world.Frame();
    EXPECT_TRUE(recipro->stopped());
    // Go, hold and return add up to 0.2 s, so by frame 14 the motion is past its last phase and
    // stopped.
    EXPECT_EQ(recipro->phase(), 4);
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(-10.0f, 0.0f, 0.0f));
}

TEST_F(CompositeMoves, DustWithoutAHopPuffsAlongTheWayShrinking) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto move = mc::make_move2(world.State(), 1, {5, 4}, 6, 0.2, true, 0.0f);
    world.Push(move);
    std::vector<double> elapsed_at_puff;
    for (int frame = 1; frame <= 13; ++frame) {
        // The count before and after each frame tells in which frame a puff came, and from that
        // the elapsed time its size and place are checked against.
        const std::size_t before = world.smoke.puffs.size();
        world.Frame();
        ASSERT_LE(world.smoke.puffs.size(), before + 1);
        if (world.smoke.puffs.size() > before)
            elapsed_at_puff.push_back(frame / 60.0);
    }
    EXPECT_TRUE(move->stopped());
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(actor.facing, 3.0f * std::numbers::pi_v<float> / 2.0f);
    // One puff for every 0.025 s of step time, counted from 0.025 at the
    // start: the first at the first step, 1 + 0.2 / 0.025 in all.
    ASSERT_GE(world.smoke.puffs.size(), 8u);
    // The last puff is due at the very end of the move, so rounding of the summed steps decides
    // between 8 and 9.
    ASSERT_LE(world.smoke.puffs.size(), 9u);
    EXPECT_DOUBLE_EQ(elapsed_at_puff.front(), 1.0 / 60.0);
    for (std::size_t i = 0; i < world.smoke.puffs.size(); ++i) {
        const puff_t& puff = world.smoke.puffs[i];
        EXPECT_EQ(puff.name, "SpawnGreySmokePuff");
        EXPECT_EQ(puff.group2, 1);
        // 6 - 5 sqrt(r), r the part of the way made.
        EXPECT_NEAR(puff.size, 6.0 - 5.0 * std::sqrt(elapsed_at_puff[i] / 0.2), 1e-4);
        EXPECT_NEAR(puff.position[0], -10.0 + 10.0 * elapsed_at_puff[i] / 0.2, 1e-3);
        if (i > 0) {
            EXPECT_LT(puff.size, world.smoke.puffs[i - 1].size);
        }
    }
    // At r = 1 the formula gives 6 - 5 = 1, the smallest puff the move may make.
    EXPECT_GE(world.smoke.puffs.back().size, 1.0f);
    // The puffs were made with group 1, and the move has to put the smoke's setting back to 0 for
    // whatever spawns next.
    EXPECT_EQ(world.smoke.spawn_group2(), 0);
}

TEST_F(CompositeMoves, DustWithAHopPuffsAtBothEndsOnly) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    const auto move = mc::make_move2(world.State(), 1, {5, 4}, -1, 0.2, true, 3.0f);
    world.Push(move);
    for (int frame = 1; frame <= 6; ++frame)
        world.Frame();
    // Half-way up the hop's arc 4 x 3 x r (1 - r).
    EXPECT_NEAR(actor.base_position.y, 12.0 * 0.5 * 0.5, 1e-3);
    for (int frame = 7; frame <= 13; ++frame)
        world.Frame();
    EXPECT_TRUE(move->stopped());
    // With a hop there is no trail: one puff of full size at the start, x = -10, and one at the
    // landing, x = 0.
    ASSERT_EQ(world.smoke.puffs.size(), 2u);
    EXPECT_EQ(world.smoke.puffs[0].size, 6.0f);
    EXPECT_EQ(world.smoke.puffs[0].position[0], -10.0f);
    EXPECT_EQ(world.smoke.puffs[1].size, 6.0f);
    EXPECT_EQ(world.smoke.puffs[1].position[0], 0.0f);
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST_F(CompositeMoves, ADynamicMoveLandsOnTheOtherActorOverItsArc) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    world.Add(2, {6, 4});
    const auto dynamic = mc::make_dynamic(world.State(), 1, 0, 0, 0, 2, 3, 0.2, 3.0f);
    world.Push(dynamic);
    for (int frame = 1; frame <= 6; ++frame)
        world.Frame();
    // Unit 2 stands at x = 5, so the way is 15 units long and half of it ends at -2.5, at the top
    // of the arc.
    EXPECT_NEAR(actor.base_position.x, -10.0 + 15.0 * 0.5, 1e-3);
    EXPECT_NEAR(actor.base_position.y, 3.0, 1e-3);
    for (int frame = 7; frame <= 13; ++frame)
        world.Frame();
    EXPECT_TRUE(dynamic->stopped());
    EXPECT_EQ(actor.base_position, D3DXVECTOR3(5.0f, 0.0f, 0.0f));
}

TEST_F(CompositeMoves, ADynamicMoveBringsItsOwnPointOntoTheOthersPointAndFollowsIt) {
    // Point 0 of unit 1's figure ("ROOT") is `lift` above its anchor; point
    // 2 of unit 2's ("GRIP") is where the test says.
    world.store->definition('S', basic_string_t<char16_t>(u"UNIT\\CH001")).names = {
        basic_string_t<char>("ROOT")};
    world.store->definition('S', basic_string_t<char16_t>(u"UNIT\\CH003")).names = {
        basic_string_t<char>("A"), basic_string_t<char>("B"), basic_string_t<char>("GRIP")};
    battle_actor_t& actor = world.Add(1, {3, 4});
    world.Add(2, {6, 4}, 3);
    float lift = 1.0f;
    D3DXVECTOR3 grip(5.0f, 4.0f, 0.0f);
    // Computed from the actor's current position on each call, so the root moves with the actor;
    // the captured `lift` and `grip` let the test shift both points in mid-flight.
    world.points["ROOT"] = [&] { return actor.base_position + D3DXVECTOR3(0.0f, lift, 0.0f); };
    world.points["GRIP"] = [&] { return grip; };
    const auto dynamic = mc::make_dynamic(world.State(), 1, 7, 8, 9, 2, 2, 0.2, 3.0f);
    world.Push(dynamic);
    for (int frame = 1; frame <= 6; ++frame)
        world.Frame();
    // Half-way to (5, 3, 0) = the grip less the root's lift, 3 over the
    // straight line at the top of the arc through (0, 0), (0.5, 6), (1, 3).
    EXPECT_NEAR(actor.base_position.x, -2.5, 1e-3);
    EXPECT_NEAR(actor.base_position.y, 6.0, 1e-3);
    // The grip moves and the root rises: the arc is rebuilt towards them.
    grip = D3DXVECTOR3(5.0f, 6.0f, 5.0f);
    // The new end is (5, 6 - 2, 5) = (5, 4, 5), the grip less the larger lift.
    lift = 2.0f;
    for (int frame = 7; frame <= 13; ++frame)
        world.Frame();
    EXPECT_TRUE(dynamic->stopped());
    EXPECT_NEAR(actor.base_position.x, 5.0f, 1e-4);
    // The actor stops 2 below the grip, so that its root and not its anchor meets it.
    EXPECT_NEAR(actor.base_position.y, 4.0f, 1e-4);
    EXPECT_NEAR(actor.base_position.z, 5.0f, 1e-4);
}

TEST_F(CompositeMoves, HiscaleGrowsWithHeightAndReturnsToOneWhenTheObjectGoes) {
    battle_actor_t& actor = world.Add(1, {3, 4});
    auto watched = std::make_shared<int>(0);
    // The growth has no duration of its own: it lasts as long as the watched object, of which the
    // test keeps the sole owning pointer.
    const auto hiscale = mc::make_hiscale(world.State(), 1, watched, 16.0f, 3.0f);
    world.Push(hiscale);
    const auto scale = [&] { return actor.puppet->implement().hscale; };
    struct case_t {
        float height;
        float scale;
    };
    // 1 + (3 - 1) x sqrt(h) / sqrt(16); below the floor counts as 0.
    for (const case_t c : {case_t{16.0f, 3.0f}, case_t{4.0f, 2.0f}, case_t{0.0f, 1.0f},
                           case_t{-52.5f, 1.0f}, case_t{36.0f, 4.0f}}) {
        actor.set_position(D3DXVECTOR3(-10.0f, c.height, 0.0f));
        world.Frame();
        // Height 4 gives 1 + 2 x 2 / 4 = 2. Height 36 gives 1 + 2 x 6 / 4 = 4, so the 3 given for
        // height 16 is not an upper limit.
        EXPECT_FLOAT_EQ(scale(), c.scale) << "height " << c.height;
    }
    // The actor is still at height 36 with scale 4, so the return to 1 below comes from the
    // release and not from the height.
    watched.reset();
    world.Frame();
    EXPECT_TRUE(hiscale->stopped());
    EXPECT_EQ(scale(), 1.0f);
    EXPECT_EQ(actor.base_scale, 1.0f);
}

}  // namespace composite_test
