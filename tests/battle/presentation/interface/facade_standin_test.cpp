// The battle test kit's stand-ins under the facade: the stand-in golden,
// worked out by hand from the node rules (a join ends at the first drive of
// its container after its leaves are gone, so a node chained by a node
// search starts one step after the commands it follows), and the kit's
// answers.

#include <memory>
#include <string>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor.h"
#include "facade_fixture.h"
#include "tools/battle_kit/recording/fake_actor.h"
#include "tools/battle_kit/recording/recording_actors.h"
#include "tools/battle_kit/scenarios/standin_scenario.h"

namespace facade_testing {
namespace {

using FacadeStandIn = FacadeFixture;

// What both runs build and start before the first step.
const char* const kStart =
    "build create_actor(5)\n"
    "t=0 create_actor(5)\n"
    "add_actor(5, (2, 3), 4, 1005)\n"
    "build create_actor(7)\n"
    "t=0 create_actor(7)\n"
    "add_actor(7, (4, 1), 4, 1007)\n"
    "build play_motion(5, 8, gone, null, false)\n"
    "t=0 play_motion(5, 8, gone, null, false)\n"
    "build hide_actor(7, gone, 0.5 s, default, 0, 0)\n"
    "t=0 hide_actor(7, gone, 0.5 s, default, 0, 0)\n"
    "build turn(7, 6, false, false)\n"
    "build turn(5, 2, false, false)\n";

// Steps of 0.125 s. The motion of unit 5 (READY, 0.5 s in the fixture table)
// and the hide of unit 7 (a fade, 0.5 s) start at their push and end in the
// fourth step (t = 0.5). Unit 7 has nothing in the sub container, so its
// search answers a node started at once, which ends at the first drive (t =
// 0.125), and the turn behind it runs then. The turn of unit 5 waits on a
// join after the motion, which ends at the first drive after the motion has
// gone: the fifth step (t = 0.625).
const char* const kStandInSteps =
    "t=0.125 turn(7, 6, false, false)\n"
    "t=0.125 busy 5 yes, 7 yes\n"
    "t=0.25 busy 5 yes, 7 yes\n"
    "t=0.375 busy 5 yes, 7 yes\n"
    "t=0.5 end play_motion(5, 8, gone, null, false)\n"
    "t=0.5 end hide_actor(7, gone, 0.5 s, default, 0, 0)\n"
    "t=0.5 busy 5 no, 7 no\n"
    "t=0.625 turn(5, 2, false, false)\n"
    "t=0.625 busy 5 no, 7 no\n"
    "t=0.75 busy 5 no, 7 no\n";

// The same with an odd on a token in the sub container, pushed before the
// searches. Unit 7's search finds only the odd and joins after it; unit 5's
// search finds the motion and, below the odd, unit 7's turn: its join waits
// for both. The motion ends in the fourth step and starts unit 5's join,
// which keeps waiting. The token goes before the seventh step and the odd
// ends in it (t = 0.875); at the next drive (t = 1) unit 5's join looks
// first and still sees unit 7's turn pending, then unit 7's join ends and
// its turn runs; unit 5's join ends at the drive after (t = 1.125).
const char* const kStandInOddSteps =
    "t=0.125 busy 5 yes, 7 yes\n"
    "t=0.25 busy 5 yes, 7 yes\n"
    "t=0.375 busy 5 yes, 7 yes\n"
    "t=0.5 end play_motion(5, 8, gone, null, false)\n"
    "t=0.5 end hide_actor(7, gone, 0.5 s, default, 0, 0)\n"
    "t=0.5 busy 5 no, 7 no\n"
    "t=0.625 busy 5 no, 7 no\n"
    "t=0.75 busy 5 no, 7 no\n"
    "release the token\n"
    "t=0.875 busy 5 no, 7 no\n"
    "t=1 turn(7, 6, false, false)\n"
    "t=1 busy 5 no, 7 no\n"
    "t=1.125 turn(5, 2, false, false)\n"
    "t=1.125 busy 5 no, 7 no\n";

TEST_F(FacadeStandIn, NodesChainAfterTheUnitsCommands) {
    EXPECT_EQ(battle_kit::run_standin({}), std::string(kStart) + kStandInSteps);
}

TEST_F(FacadeStandIn, AnOddDelaysEveryUnit) {
    battle_kit::standin_options_t options;
    options.odd = true;
    options.steps = 9;
    options.release_after = 6;
    EXPECT_EQ(battle_kit::run_standin(options), std::string(kStart) + kStandInOddSteps);
}

TEST_F(FacadeStandIn, TwoRunsAreByteIdentical) {
    battle_kit::standin_options_t options;
    options.odd = true;
    options.steps = 12;
    options.dt = 1.0 / 60.0;
    EXPECT_EQ(battle_kit::run_standin(options), battle_kit::run_standin(options));
}

TEST_F(FacadeStandIn, TheRegistryHoldsFakeActors) {
    auto init = std::make_shared<unit_actor_init_t>(5, 1005, 0, 1.0, true, grid_cell_t{2, 3});
    init->direction = 6;
    const auto actor = H().state().add_actor(init);
    ASSERT_NE(actor, nullptr);
    const auto* fake = dynamic_cast<const battle_kit::fake_actor_t*>(actor.get());
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->serial, 5);
    EXPECT_EQ(fake->cell, (grid_cell_t{2, 3}));
    EXPECT_EQ(fake->dir, 6);
    EXPECT_EQ(fake->record, init);
    EXPECT_EQ(H().state().find_actor(5), actor);
    auto* kit_actors = dynamic_cast<battle_kit::recording_actors_t*>(H().state().actors());
    ASSERT_NE(kit_actors, nullptr);
    EXPECT_TRUE(kit_actors->has_actor(5));
    EXPECT_EQ(H().state().add_actor(std::make_shared<actor_init_t>()), nullptr);
    EXPECT_EQ(H().state().add_actor(
                  std::make_shared<unit_actor_init_t>(0, 1, 0, 1.0, true, grid_cell_t{})),
              nullptr);

    F().container()->push(F().erase_actor(5));
    EXPECT_EQ(H().state().find_actor(5), nullptr);
    EXPECT_FALSE(kit_actors->has_actor(5));
    EXPECT_EQ(fake->serial, 5) << "a holder keeps the removed actor";
}

TEST_F(FacadeStandIn, TheKitsAnswers) {
    EXPECT_EQ(F().motion_time_of(5, 8), 0.0) << "no actor yet";
    H().state().add_actor(
        std::make_shared<unit_actor_init_t>(5, 1005, 0, 1.0, true, grid_cell_t{2, 3}));
    EXPECT_EQ(F().motion_time_of(5, 8), 0.5);
    EXPECT_EQ(F().motion_time_of(5, 111), 0.5);
    EXPECT_EQ(F().motion_time(5, tavrin::basic_string_t<char>("NO SUCH")), 0.0);
    EXPECT_EQ(F().actor_extent(5, 2.0f).width, 0.0f);
    EXPECT_EQ(F().actor_extent(5, 2.0f).height, 0.0f);
    EXPECT_TRUE(F().on_screen({1, 1}));
    EXPECT_EQ(H().state().make_arrow({}, {}, 1.0f), nullptr);
    EXPECT_FALSE(F().is_actor_busy(5));
    const node_ptr run = F().run(5, {6, 4}, 0.25);  // four cells, 1 s
    F().sub_container()->push(run);
    EXPECT_TRUE(F().is_actor_busy(5));
    H().steps(7, 0.125);
    EXPECT_TRUE(F().is_actor_busy(5));
    H().step(0.125);
    EXPECT_FALSE(F().is_actor_busy(5));
}

TEST_F(FacadeStandIn, TheLogLineCarriesItsActCounter) {
    F().container()->push(F().log(42, u"Hero attacks"));
    const std::string trace = H().recorder().text();
    EXPECT_EQ(trace, "build log(42, \"Hero attacks\")\nt=0 log(42, \"Hero attacks\")\n");
}

TEST_F(FacadeStandIn, AnEmptyWarpAnswersANodeThatEndsAtOnce) {
    bool ran = false;
    F().container()
        ->push(F().warp(5, nullptr, {}))
        ->push(node_ptr(make_callback(&H().state(), [&ran] { ran = true; })));
    H().step(0.125);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace facade_testing
